// The POSIX access control list of a file, of which the mode shows only a part:
// what a replaced file keeps of its rights beyond the mode bits. It is kept as
// the extended attribute that holds it, copied byte for byte.
#pragma once

#include <string>
#include <vector>

namespace imgb64::platform {

// A file's access control list as its extended attribute holds it; empty for a
// file that has none beyond its mode, or whose file system keeps none.
using AccessList = std::vector<char>;

// Reads the access control list of the file at `path`, without following a
// symbolic link there, into `list`: 0, or the errno of a read that failed.
int readAccessList(const std::string& path, AccessList& list);

// Gives the file open at `fd` the access control list `list`, or none when it
// is empty, taking away the one that the folder's default may have given it:
// 0, or the errno of the failure. A list given sets the mode's group bits to
// its mask.
int giveAccessList(int fd, const AccessList& list);

}  // namespace imgb64::platform
