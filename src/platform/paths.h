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

// Whether `path` is relative to the current folder of a drive: a drive letter
// and colon with no separator after them ("C:", "C:fotos").
bool isDriveRelative(std::string_view path);

// The extended-length form of `path` ("\\?\C:\fotos\aux.png",
// "\\?\UNC\host\share\x"), which the system takes as it is: it has no length
// limit, and a name such as "aux.png" or "con" stays a file in its folder
// instead of naming a device. The path is first made absolute as the system
// makes it (GetFullPathNameW, which cannot be used itself, since it turns
// "aux.png" into the device "\\.\aux"): a relative path goes from `base`, a
// rooted one ("\x") from the volume of `base`, and a drive-relative one
// ("C:x") from `base`, which must then be the current folder of that drive;
// "\" and "/" both separate; runs of separators, "." and ".." are resolved;
// an element that a separator follows loses one trailing "."; the last element
// loses its trailing dots and spaces, unless a separator follows it; no
// separator is left at the end, except after the root. `base` is an absolute
// path in either form. An empty path, a path already in that form or in the
// device namespace ("\\?\", "\\.\", "//?/" and the like), two separators with
// no share name behind them, and a path that a base which is not absolute
// leaves without a volume are given back unchanged.
std::string extendedLengthPath(std::string_view path, std::string_view base);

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
