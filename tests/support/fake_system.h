// A System held in memory for the tests of the runs: folders, files and
// symbolic links, the console's writes in order, and failures injected where a
// test wants them. It behaves alike on every platform, so that the tests built
// on it run on Linux and on Windows the same.
//
// Paths are taken as the tool names them and compared once cleaned
// (platform::cleanPath); relative ones start from the current folder ".",
// which always exists. Where it differs from the real systems, on purpose:
// - the descriptions in its error texts are the POSIX ones ("no such file or
//   directory", "is a directory", "not a directory", "cannot allocate memory",
//   "file too large") on every platform;
// - a link is followed only as the last element of a path, its target read
//   from the link's folder; ".." is resolved on the text, as if no link stood
//   in the way; a loop of links counts as a missing file;
// - a folder opened as an input fails at "open" with "is a directory", as on
//   Windows (POSIX fails the read);
// - staged content waits in memory, none of it is in the folder before the
//   commit, and syncFolder is only recorded;
// - there are no rights, modes, owners, attributes, times, nor limits on
//   names, paths or open files.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "platform/system.h"

namespace imgb64::testing {

// The operations whose failure a test may inject, each reported as
// "OP PATH: description" with OP "open", "read", "write" or "rename".
enum class FakeOp {
  kOpen,    // openInput and listFolder, and the commit's check of its target
  kRead,    // readAll or openBytes of an input opened at the path
  kWrite,   // the staging of new content for the path, told by its commit
  kRename,  // the commit that puts new content in the path's place
};

// One write to the console.
struct ConsoleWrite {
  bool toStderr = false;
  std::string text;

  bool operator==(const ConsoleWrite&) const = default;
};

class FakeSystem : public platform::System {
 public:
  FakeSystem();

  // Setting up: the folders above the path are made as needed, and whatever
  // stood at the path is replaced. A link's target is taken from the link's
  // folder each time the link is followed.
  void addFolder(const std::string& path);
  void addFile(const std::string& path, std::string content);
  // A regular file that tells a size of 0 whatever it holds, as those of /proc
  // do: an input read whole.
  void addUnsizedFile(const std::string& path, std::string content);
  void addLink(const std::string& path, std::string target);

  // From now on, `op` on `path` fails with "OP PATH: description", PATH as the
  // caller names it.
  void failOn(FakeOp op, const std::string& path, std::string description);

  // What happened.
  std::vector<ConsoleWrite> console() const;
  std::string out() const;  // what was written to standard output, joined
  std::string err() const;
  // The content of the regular file at `path`, a link not being followed.
  std::optional<std::string> file(const std::string& path) const;
  // The regular files directly in `folder`, by name.
  std::map<std::string, std::string> filesIn(const std::string& folder) const;
  // The paths given to commits, failed ones too, in the order of the calls.
  std::vector<std::string> commits() const;
  // The paths given to headHint and syncFolder, in the order of the calls.
  std::vector<std::string> hinted() const;
  std::vector<std::string> synced() const;

  void writeOut(std::string_view text) override;
  void writeErr(std::string_view text) override;
  platform::PathProbe probe(const std::string& path) override;
  Result<std::vector<platform::DirEntry>> listFolder(const std::string& path) override;
  Result<std::unique_ptr<platform::InputFile>> openInput(const std::string& path) override;
  platform::FileHead headHint(const std::string& path, size_t maxBytes) override;
  std::unique_ptr<platform::StagedFile> stageFile(const std::string& path,
                                                  std::string_view content) override;
  void syncFolder(const std::string& path) override;

 private:
  class Staged;

  enum class Kind { kFolder, kFile, kLink };
  struct Node {
    Kind kind = Kind::kFolder;
    std::shared_ptr<const std::string> content = {};  // a file's
    std::string target = {};                          // a link's
    bool sized = true;                                // whether a file tells its size
  };

  // Each takes the mutex held.
  void makeFoldersAbove(const std::string& key);
  const Node* follow(std::string& key) const;
  Result<const Node*> open(const std::string& path, std::string& key) const;
  std::optional<Error> injected(FakeOp op, const std::string& path) const;
  Status commit(const std::string& path, std::string&& content, const Status& staged);

  mutable std::mutex mutex_;
  std::map<std::string, Node> nodes_;  // by cleaned path
  std::map<std::pair<FakeOp, std::string>, std::string> failures_;
  std::vector<ConsoleWrite> console_;
  std::vector<std::string> commits_;
  std::vector<std::string> hinted_;
  std::vector<std::string> synced_;
};

}  // namespace imgb64::testing
