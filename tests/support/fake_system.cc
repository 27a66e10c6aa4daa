/*
 * Keeps a file system and a console in memory for tests: one map from cleaned path to folder, file
 * or link node, beside logs of the calls made. The add calls and failOn set the scene. Reads
 * resolve a path to a node through follow and hand out an input that shares the node's content. A
 * write is staged first, and a failure found then is told only at commit, which puts a new node
 * into the map. One mutex guards all this state: the outward calls take it, while
 * makeFoldersAbove, follow, open, injected and commit rely on their caller holding it.
 */
#include "support/fake_system.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/input_bytes.h"
#include "platform/os_error.h"
#include "platform/paths.h"
#include "platform/whole_read.h"

namespace imgb64::testing {
namespace {

constexpr std::string_view kMissing = "no such file or directory";
constexpr std::string_view kFolder = "is a directory";
constexpr std::string_view kNoFolder = "not a directory";
// More links than this in a row count as a loop.
constexpr int kMostLinks = 40;

// Nodes and injected failures are both looked up by this cleaned form, so that different spellings
// of one path meet. Error messages and the call logs keep the path as the caller wrote it.
std::string keyOf(const std::string& path) { return platform::cleanPath(path); }

// Goes up by appending ".." and cleaning, so "a/b" gives "a" and "a" gives ".", the folder that
// the constructor provides.
std::string parentOf(const std::string& key) {
  return platform::cleanPath(platform::joinPath(key, ".."));
}

Error fileError(std::string_view op, const std::string& path, std::string_view description) {
  return platform::fileError(op, path, std::string(description));
}

// By FakeOp.
constexpr std::string_view kOpNames[] = {"open", "read", "write", "rename"};

// An input whose content stays as it was when it was opened, whatever a
// commit puts in its place meanwhile, as an open file's does.
class FakeInput : public platform::InputFile {
 public:
  FakeInput(std::string path, std::shared_ptr<const std::string> content, bool sized,
            std::optional<Error> failure)
      : path_(std::move(path)),
        content_(std::move(content)),
        sized_(sized),
        failure_(std::move(failure)) {}

  // An injected read failure comes before any content is touched. Otherwise the content is handed
  // out in pieces from a local offset, so each call starts again at the first byte.
  Result<std::vector<uint8_t>> readAll(const platform::MemoryTake& take) override {
    if (failure_) return *failure_;
    size_t offset = 0;
    const auto readSome = [&](uint8_t* buffer, size_t capacity) -> Result<size_t> {
      // With 10 bytes of content and a capacity of 4, successive calls give 4, 4, 2 and then 0,
      // which marks the end.
      const size_t count = std::min(capacity, content_->size() - offset);
      // At the end of the content nothing is copied, so memcpy never sees a buffer that might be
      // null.
      if (count > 0) std::memcpy(buffer, content_->data() + offset, count);
      offset += count;
      return count;
    };
    // An unsized file passes 0 as its size even though it has content, so the reader has to find
    // the end from readSome alone.
    return platform::readRegularFile(sized_ ? content_->size() : 0, readSome, take, failures());
  }

  Result<std::unique_ptr<platform::InputBytes>> openBytes(
      const platform::MemoryTake& take) override {
    if (failure_) return *failure_;
    // Reading in place needs a size known beforehand; without one, or with no content at all, the
    // bytes come through readAll instead.
    if (!sized_ || content_->empty()) return platform::holdWhole(readAll(take));
    const auto readAt = [this](uint64_t offset, std::span<uint8_t> into) -> Result<size_t> {
      // Answering 0 here also keeps the unsigned subtraction below from wrapping when the offset
      // lies past the end.
      if (offset >= content_->size()) return size_t{0};
      // Near the end fewer bytes are given than asked for: offset 8 of 10 with room for 4 copies
      // 2.
      const size_t count = std::min<uint64_t>(into.size(), content_->size() - offset);
      std::memcpy(into.data(), content_->data() + offset, count);
      return count;
    };
    return platform::readInPlace(content_->size(), readAt, take, failures());
  }

 private:
  // The callbacks capture this input, so they must not be called once it is gone.
  platform::ReadFailures failures() const {
    return {
        .tooLarge = [this] { return fileError("read", path_, "file too large"); },
        .grew = [this] { return fileError("read", path_, platform::kGrewWhileRead); },
        .noMemory = [this] { return fileError("read", path_, "cannot allocate memory"); },
    };
  }

  std::string path_;
  // Never changed after creation and owned jointly with the node, which is why reads need no lock.
  std::shared_ptr<const std::string> content_;
  bool sized_;
  std::optional<Error> failure_;
};

}  // namespace

// New content for a path, held until its commit.
class FakeSystem::Staged : public platform::StagedFile {
 public:
  Staged(FakeSystem& system, std::string path, std::string content, Status staged)
      : system_(system),
        path_(std::move(path)),
        content_(std::move(content)),
        staged_(std::move(staged)) {}

  // Takes the system's lock before handing on to FakeSystem::commit, which takes none itself. The
  // content is moved out only when that commit succeeds, so a staged file is good for one
  // successful commit.
  Status commit() override {
    std::lock_guard lock(system_.mutex_);
    return system_.commit(path_, std::move(content_), staged_);
  }

 private:
  // A plain reference: the system must outlive every file staged on it.
  FakeSystem& system_;
  std::string path_;
  std::string content_;
  Status staged_;
};

// The current folder has to exist from the start, or staging a file such as "a.png" would find no
// folder to put it in.
FakeSystem::FakeSystem() { nodes_["."] = Node{Kind::kFolder}; }

void FakeSystem::addFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  const std::string key = keyOf(path);
  makeFoldersAbove(key);
  nodes_[key] = Node{Kind::kFolder};
}

void FakeSystem::addFile(const std::string& path, std::string content) {
  std::lock_guard lock(mutex_);
  const std::string key = keyOf(path);
  makeFoldersAbove(key);
  nodes_[key] = Node{Kind::kFile, std::make_shared<const std::string>(std::move(content))};
}

void FakeSystem::addUnsizedFile(const std::string& path, std::string content) {
  std::lock_guard lock(mutex_);
  const std::string key = keyOf(path);
  makeFoldersAbove(key);
  nodes_[key] =
      Node{Kind::kFile, std::make_shared<const std::string>(std::move(content)), {}, false};
}

// The target is kept as written and resolved only when followed, so it may be missing or be added
// later.
void FakeSystem::addLink(const std::string& path, std::string target) {
  std::lock_guard lock(mutex_);
  const std::string key = keyOf(path);
  makeFoldersAbove(key);
  nodes_[key] = Node{Kind::kLink, nullptr, std::move(target)};
}

// The failure belongs to this path alone: reaching the same file through a link of another name
// does not trigger it. A second call for the same operation and path replaces the description.
void FakeSystem::failOn(FakeOp op, const std::string& path, std::string description) {
  std::lock_guard lock(mutex_);
  failures_[{op, keyOf(path)}] = std::move(description);
}

std::vector<ConsoleWrite> FakeSystem::console() const {
  std::lock_guard lock(mutex_);
  return console_;
}

std::string FakeSystem::out() const {
  std::lock_guard lock(mutex_);
  std::string text;
  for (const ConsoleWrite& write : console_) {
    if (!write.toStderr) text += write.text;
  }
  return text;
}

std::string FakeSystem::err() const {
  std::lock_guard lock(mutex_);
  std::string text;
  for (const ConsoleWrite& write : console_) {
    if (write.toStderr) text += write.text;
  }
  return text;
}

// Looks at the node itself without following links, so a link gives nullopt even when it leads to
// a file.
std::optional<std::string> FakeSystem::file(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = nodes_.find(keyOf(path));
  if (found == nodes_.end() || found->second.kind != Kind::kFile) return std::nullopt;
  return *found->second.content;
}

std::map<std::string, std::string> FakeSystem::filesIn(const std::string& folder) const {
  std::lock_guard lock(mutex_);
  const std::string key = keyOf(folder);
  std::map<std::string, std::string> files;
  for (const auto& [path, node] : nodes_) {
    if (node.kind == Kind::kFile && path != key && parentOf(path) == key) {
      files[platform::lastElement(path)] = *node.content;
    }
  }
  return files;
}

std::vector<std::string> FakeSystem::commits() const {
  std::lock_guard lock(mutex_);
  return commits_;
}

std::vector<std::string> FakeSystem::hinted() const {
  std::lock_guard lock(mutex_);
  return hinted_;
}

std::vector<std::string> FakeSystem::synced() const {
  std::lock_guard lock(mutex_);
  return synced_;
}

void FakeSystem::writeOut(std::string_view text) {
  std::lock_guard lock(mutex_);
  console_.push_back({false, std::string(text)});
}

void FakeSystem::writeErr(std::string_view text) {
  std::lock_guard lock(mutex_);
  console_.push_back({true, std::string(text)});
}

// A link that leads nowhere, or round in a loop, counts as missing. Injected failures play no part
// here.
platform::PathProbe FakeSystem::probe(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::string key = keyOf(path);
  return follow(key) == nullptr ? platform::PathProbe::kMissing : platform::PathProbe::kPresent;
}

Result<std::vector<platform::DirEntry>> FakeSystem::listFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::string key;
  const Result<const Node*> folder = open(path, key);
  if (!folder) return folder.error();
  if ((*folder)->kind != Kind::kFolder) return fileError("readdir", path, kNoFolder);
  std::vector<platform::DirEntry> entries;
  for (const auto& [child, node] : nodes_) {
    // The children are sought under the resolved key, so listing a link to a folder gives that
    // folder's entries. The first test keeps the root, its own parent, out of its own listing.
    if (child != key && parentOf(child) == key) {
      entries.push_back(
          {platform::lastElement(child), node.kind == Kind::kFolder, node.kind == Kind::kLink});
    }
  }
  std::sort(
      entries.begin(), entries.end(),
      [](const platform::DirEntry& a, const platform::DirEntry& b) { return a.name < b.name; });
  return entries;
}

Result<std::unique_ptr<platform::InputFile>> FakeSystem::openInput(const std::string& path) {
  std::lock_guard lock(mutex_);
  std::string key;
  const Result<const Node*> node = open(path, key);
  if (!node) return node.error();
  if ((*node)->kind == Kind::kFolder) return fileError("open", path, kFolder);
  // The injected read failure is looked up now and travels with the input; a later failOn does not
  // reach inputs already open.
  return std::unique_ptr<platform::InputFile>(std::make_unique<FakeInput>(
      path, (*node)->content, (*node)->sized, injected(FakeOp::kRead, path)));
}

platform::FileHead FakeSystem::headHint(const std::string& path, size_t maxBytes) {
  std::lock_guard lock(mutex_);
  // Logged before the lookup, so hints for missing paths are recorded too.
  hinted_.push_back(path);
  std::string key = keyOf(path);
  const Node* node = follow(key);
  if (node == nullptr || node->kind != Kind::kFile) return {};
  const std::string& content = *node->content;
  const size_t count = std::min(maxBytes, content.size());
  // The size is that of the whole content, even where maxBytes cuts the head short.
  return {content.size(), std::vector<uint8_t>(content.begin(), content.begin() + count)};
}

// Always returns a staged file, even when staging failed; the caller learns of the failure from
// commit. An injected write failure takes precedence over a missing folder or a parent that is not
// a folder.
std::unique_ptr<platform::StagedFile> FakeSystem::stageFile(const std::string& path,
                                                            std::string_view content) {
  std::lock_guard lock(mutex_);
  // As on the real systems, the temporary file is made in the target's folder.
  std::string folderKey = parentOf(keyOf(path));
  const Node* folder = follow(folderKey);
  Status staged;
  if (std::optional<Error> failure = injected(FakeOp::kWrite, path)) {
    staged = *failure;
  } else if (folder == nullptr) {
    staged = fileError("open", path, kMissing);
  } else if (folder->kind != Kind::kFolder) {
    staged = fileError("open", path, kNoFolder);
  }
  // The content is copied, since the caller's view may be gone by the time of the commit.
  return std::make_unique<Staged>(*this, path, std::string(content), std::move(staged));
}

void FakeSystem::syncFolder(const std::string& path) {
  std::lock_guard lock(mutex_);
  synced_.push_back(path);
}

void FakeSystem::makeFoldersAbove(const std::string& key) {
  const std::string parent = parentOf(key);
  // The root is its own parent, and ".." grows above a relative path.
  if (nodes_.count(parent) != 0 || parent == key || parent.size() > key.size()) return;
  // Works upwards first, then adds the parent. For "../x" the call for ".." stops at once because
  // "../.." is longer, and ".." is then added as a folder.
  makeFoldersAbove(parent);
  nodes_[parent] = Node{Kind::kFolder};
}

// Follows links at `key`, which becomes the path of what they lead to; that
// node, or nullptr when nothing is there.
const FakeSystem::Node* FakeSystem::follow(std::string& key) const {
  // A chain of 40 links still reaches its end, as the last round looks up what the fortieth leads
  // to; a forty-first link gives nullptr.
  for (int links = 0; links <= kMostLinks; ++links) {
    const auto found = nodes_.find(key);
    if (found == nodes_.end()) return nullptr;
    if (found->second.kind != Kind::kLink) return &found->second;
    // A relative target counts from the link's own folder: "d/a" pointing to "b" leads to "d/b".
    key = keyOf(platform::joinPath(parentOf(key), found->second.target));
  }
  return nullptr;
}

// What an "open" of `path` finds once links are followed, `key` becoming its
// path: the node, or the failure of a missing path or an injected one.
Result<const FakeSystem::Node*> FakeSystem::open(const std::string& path, std::string& key) const {
  // Checked before the lookup, so an injected failure shows even for a path that does not exist.
  if (std::optional<Error> failure = injected(FakeOp::kOpen, path)) return *failure;
  key = keyOf(path);
  const Node* node = follow(key);
  if (node == nullptr) return fileError("open", path, kMissing);
  return node;
}

std::optional<Error> FakeSystem::injected(FakeOp op, const std::string& path) const {
  const auto found = failures_.find({op, keyOf(path)});
  if (found == failures_.end()) return std::nullopt;
  // The operation's value is the index into kOpNames, so the names must stay in the order of the
  // FakeOp enumerators.
  return fileError(kOpNames[static_cast<size_t>(op)], path, found->second);
}

// The target is checked as it is now, before the staging's outcome is told: a
// folder there, or an injected failure to open it, refuses the commit. A link
// at the path is replaced, never written through.
Status FakeSystem::commit(const std::string& path, std::string&& content, const Status& staged) {
  // Recorded ahead of the checks, so refused commits appear in the log as well.
  commits_.push_back(path);
  const std::string key = keyOf(path);
  const auto found = nodes_.find(key);
  if (found != nodes_.end() && found->second.kind == Kind::kFolder) {
    return fileError("open", path, kFolder);
  }
  if (std::optional<Error> failure = injected(FakeOp::kOpen, path)) return *failure;
  if (!staged) return staged;
  if (std::optional<Error> failure = injected(FakeOp::kRename, path)) return *failure;
  // Inputs already open hold their own share of the former content, so putting a new node here
  // leaves what they read unchanged.
  nodes_[key] = Node{Kind::kFile, std::make_shared<const std::string>(std::move(content))};
  return Status::success();
}

}  // namespace imgb64::testing
