#include "platform/paths.h"

#include <algorithm>
#include <vector>

namespace imgb64::platform {
namespace {

#ifdef _WIN32
namespace native = windows;
#else
namespace native = posix;
#endif

constexpr std::string_view kWindowsSeparators = "\\/";

bool isWindowsSeparator(char c) { return kWindowsSeparators.find(c) != std::string_view::npos; }

bool isAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The elements of `body` (split on `separator`) that remain once empty and "."
// elements are gone and every ".." has been resolved against what precedes it.
std::vector<std::string_view> resolvedElements(std::string_view body, char separator, bool rooted) {
  std::vector<std::string_view> kept;
  for (size_t start = 0; start <= body.size();) {
    const size_t end = std::min(body.find(separator, start), body.size());
    const std::string_view element = body.substr(start, end - start);
    start = end + 1;
    if (element.empty() || element == ".") continue;
    if (element != "..") {
      kept.push_back(element);
    } else if (!kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (!rooted) {
      kept.push_back(element);
    }
  }
  return kept;
}

// Cleans a path without volume name whose only separator is `separator`. The
// root, when the path has one, stays; an empty result stays empty.
std::string cleanBody(std::string_view body, char separator) {
  const bool rooted = !body.empty() && body.front() == separator;
  std::string cleaned = rooted ? std::string(1, separator) : std::string();
  const std::vector<std::string_view> elements = resolvedElements(body, separator, rooted);
  for (size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) cleaned += separator;
    cleaned += elements[i];
  }
  return cleaned;
}

// `path` without the separators at its end.
std::string_view trimTrailing(std::string_view path, std::string_view separators) {
  const size_t last = path.find_last_not_of(separators);
  return last == std::string_view::npos ? std::string_view() : path.substr(0, last + 1);
}

// What follows the last separator of `path`, or the whole of it when it has none.
std::string_view afterLastSeparator(std::string_view path, std::string_view separators) {
  const size_t last = path.find_last_of(separators);
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

// "\\server\share" at the start of `path`, either separator allowed anywhere.
std::string_view uncPrefix(std::string_view path) {
  if (path.size() < 2 || !isWindowsSeparator(path[0]) || !isWindowsSeparator(path[1])) return {};
  const size_t serverEnd = path.find_first_of(kWindowsSeparators, 2);
  if (serverEnd == 2 || serverEnd == std::string_view::npos) return {};
  const size_t shareStart = serverEnd + 1;
  if (shareStart == path.size() || isWindowsSeparator(path[shareStart])) return {};
  return path.substr(0, path.find_first_of(kWindowsSeparators, shareStart));
}

// The start of a path in the extended-length form, for a drive and for a share.
constexpr std::string_view kExtendedPrefix = "\\\\?\\";
constexpr std::string_view kExtendedSharePrefix = "\\\\?\\UNC\\";

// "\\?\", "\\.\" and the like with either separator: a path in the device
// namespace, which the system does not make absolute.
bool isDeviceNamespacePath(std::string_view path) {
  return path.size() >= 4 && isWindowsSeparator(path[0]) && isWindowsSeparator(path[1]) &&
         (path[2] == '?' || path[2] == '.') && isWindowsSeparator(path[3]);
}

// An absolute path in the ordinary form, whichever form it is given in.
std::string ordinaryForm(std::string_view path) {
  if (path.starts_with(kExtendedSharePrefix)) {
    return "\\\\" + std::string(path.substr(kExtendedSharePrefix.size()));
  }
  if (path.starts_with(kExtendedPrefix)) return std::string(path.substr(kExtendedPrefix.size()));
  return std::string(path);
}

// `path` put after what it is relative to, not yet cleaned.
std::string joinedToBase(std::string_view path, const std::string& base) {
  if (windows::isDriveRelative(path)) return base + '\\' + std::string(path.substr(2));
  if (!windows::volumeName(path).empty()) return std::string(path);
  if (isWindowsSeparator(path.front()))
    return std::string(windows::volumeName(base)) + std::string(path);
  return base + '\\' + std::string(path);
}

// The rooted part of a cleaned full path, without what the system drops from
// its elements: one trailing "." of each element that a separator follows, and
// every trailing "." and " " of the last one when no separator follows it.
std::string withoutDroppedEnds(std::string_view rooted, bool separatorFollowsLast) {
  std::string kept;
  for (size_t start = 1; start < rooted.size();) {
    const size_t end = std::min(rooted.find('\\', start), rooted.size());
    std::string_view element = rooted.substr(start, end - start);
    start = end + 1;
    if (end < rooted.size() || separatorFollowsLast) {
      if (element.ends_with('.')) element.remove_suffix(1);
    } else {
      element = trimTrailing(element, ". ");
    }
    if (!element.empty()) kept.append(1, '\\').append(element);
  }
  return kept.empty() ? "\\" : kept;
}

}  // namespace

namespace windows {

std::string joinPath(std::string_view dir, std::string_view name) {
  std::string joined(dir);
  if (!dir.empty() && !isWindowsSeparator(dir.back()) && dir.back() != ':') joined += '\\';
  joined += name;
  return cleanPath(joined);
}

std::string cleanPath(std::string_view path) {
  std::string normalized(path);
  std::replace(normalized.begin(), normalized.end(), '/', '\\');
  const std::string_view whole = normalized;
  const std::string_view volume = volumeName(whole);
  std::string cleaned(volume);
  cleaned += cleanBody(whole.substr(volume.size()), '\\');
  // A relative path whose first element was left reading like a drive ("a\..\C:x"
  // becomes "C:x") keeps a ".\" in front, so that it stays relative.
  if (volume.empty() && !volumeName(cleaned).empty()) cleaned.insert(0, ".\\");
  return cleaned.empty() ? "." : cleaned;
}

std::string lastElement(std::string_view path) {
  if (path.empty()) return ".";
  const std::string_view trimmed = trimTrailing(path, kWindowsSeparators);
  const std::string_view last =
      afterLastSeparator(trimmed.substr(volumeName(trimmed).size()), kWindowsSeparators);
  return last.empty() ? "\\" : std::string(last);
}

std::string_view volumeName(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && isAsciiLetter(path[0])) return path.substr(0, 2);
  return uncPrefix(path);
}

bool isDriveRelative(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && isAsciiLetter(path[0]) &&
         (path.size() == 2 || !isWindowsSeparator(path[2]));
}

std::string extendedLengthPath(std::string_view path, std::string_view base) {
  const bool shareless = path.size() >= 2 && isWindowsSeparator(path[0]) &&
                         isWindowsSeparator(path[1]) && uncPrefix(path).empty();
  if (path.empty() || isDeviceNamespacePath(path) || shareless) return std::string(path);
  const std::string joined = joinedToBase(path, ordinaryForm(base));
  const std::string cleaned = cleanPath(joined);
  const std::string_view volume = volumeName(cleaned);
  if (volume.empty()) return std::string(path);
  const std::string rooted = withoutDroppedEnds(std::string_view(cleaned).substr(volume.size()),
                                                isWindowsSeparator(joined.back()));
  if (volume.size() == 2) return std::string(kExtendedPrefix).append(volume).append(rooted);
  return std::string(kExtendedSharePrefix).append(volume.substr(2)).append(rooted);
}

}  // namespace windows

namespace posix {

std::string joinPath(std::string_view dir, std::string_view name) {
  std::string joined(dir);
  if (!dir.empty() && dir.back() != '/') joined += '/';
  joined += name;
  return cleanPath(joined);
}

std::string cleanPath(std::string_view path) {
  const std::string cleaned = cleanBody(path, '/');
  return cleaned.empty() ? "." : cleaned;
}

std::string lastElement(std::string_view path) {
  if (path.empty()) return ".";
  const std::string_view trimmed = trimTrailing(path, "/");
  if (trimmed.empty()) return "/";
  return std::string(afterLastSeparator(trimmed, "/"));
}

}  // namespace posix

std::string joinPath(std::string_view dir, std::string_view name) {
  return native::joinPath(dir, name);
}

std::string cleanPath(std::string_view path) { return native::cleanPath(path); }

std::string lastElement(std::string_view path) { return native::lastElement(path); }

}  // namespace imgb64::platform
