#include "platform/posix/files/access_list.h"

#include <sys/types.h>
#include <sys/xattr.h>

#include <cerrno>
#include <new>

namespace imgb64::platform {

#ifdef __EMSCRIPTEN__
// Node.js reaches no extended attributes: every file is taken for one without
// a list, as on a file system that keeps none, and a new file keeps what the
// default list of its folder, if any, gives it.
int readAccessList(const std::string&, AccessList& list) {
  list.clear();
  return 0;
}

int giveAccessList(int, const AccessList&) { return 0; }
#else
namespace {

constexpr const char* kAccessListAttribute = "system.posix_acl_access";

// Whether a failure only tells that there is no list: none on the file, or no
// extended attributes on its file system.
bool meansNoList(int err) { return err == ENODATA || err == ENOTSUP || err == EOPNOTSUPP; }

}  // namespace

int readAccessList(const std::string& path, AccessList& list) {
  list.clear();
  for (;;) {
    const ssize_t size = ::lgetxattr(path.c_str(), kAccessListAttribute, nullptr, 0);
    if (size < 0) return meansNoList(errno) ? 0 : errno;
    try {
      list.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      return ENOMEM;
    }
    const ssize_t read = ::lgetxattr(path.c_str(), kAccessListAttribute, list.data(), list.size());
    if (read >= 0) {
      list.resize(static_cast<size_t>(read));
      return 0;
    }
    // A list that grew since its size was asked is read again.
    const int err = errno;
    list.clear();
    if (err != ERANGE) return meansNoList(err) ? 0 : err;
  }
}

int giveAccessList(int fd, const AccessList& list) {
  if (list.empty()) {
    return ::fremovexattr(fd, kAccessListAttribute) == 0 || meansNoList(errno) ? 0 : errno;
  }
  return ::fsetxattr(fd, kAccessListAttribute, list.data(), list.size(), 0) == 0 ? 0 : errno;
}
#endif

}  // namespace imgb64::platform
