// Lexical path operations: joining a folder with a name, cleaning a path and
// taking its last element. Both flavours are pure functions on text and never
// touch the file system, so each can be used and tested on any platform.
#pragma once

#include <string>
#include <string_view>

namespace imgb64::platform {

namespace windows {

// Appends `name` to `dir` directly when `dir` ends with "\", "/" or ":" (so a
// bare drive stays drive-relative), otherwise with a "\" between them, and
// cleans the result. An empty `dir` gives the cleaned `name`.
std::string joinPath(std::string_view dir, std::string_view name);

// Keeps a leading volume name in front; "\" and "/" are both separators and
// every run of them becomes one "\"; "." elements go; ".." removes the element
// before it, is dropped right after a root and stays in a relative path with
// nothing left before it to remove; no trailing separator; an empty result
// becomes ".". Every "/" comes out as "\". A relative path whose cleaned form
// would start with a drive letter and colon gets ".\" in front, so that it
// stays relative and cleaning it again changes nothing.
std::string cleanPath(std::string_view path);

// Drops trailing separators, then a leading volume name, then everything up to
// and including the last separator. Gives "\" when nothing is left and "." for
// an empty path.
std::string lastElement(std::string_view path);

// The leading volume name of `path`: a drive letter and its colon ("C:"), or
// two separators, a server name, one separator and a share name
// ("\\host\share"); empty when there is none. A view into `path`.
std::string_view volumeName(std::string_view path);

}  // namespace windows

namespace posix {

// Joins with "/", none being added when `dir` already ends with "/", and
// cleans the result. An empty `dir` gives the cleaned `name`.
std::string joinPath(std::string_view dir, std::string_view name);

// Runs of "/" become one; "." elements go; ".." removes the element before it,
// is dropped right after the root and stays at the start of a relative path;
// no trailing "/"; an empty result becomes ".". A backslash is an ordinary
// character.
std::string cleanPath(std::string_view path);

// What follows the last "/" once trailing "/" are dropped; "/" when nothing is
// left and "." for an empty path.
std::string lastElement(std::string_view path);

}  // namespace posix

// The flavour of the platform the tool is built for.
std::string joinPath(std::string_view dir, std::string_view name);
std::string cleanPath(std::string_view path);
std::string lastElement(std::string_view path);

}  // namespace imgb64::platform
