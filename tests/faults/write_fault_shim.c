// A preloaded library that makes one chosen call fail among the calls that
// write files inside one folder: the Nth open for writing, write, flush
// (fdatasync or fsync), close or rename there. Calls on other paths, reads,
// and the console pass untouched, so that the position of a call depends only
// on the files being written. It can also record those calls in order.
//
// Set by the environment (read once, when the library is loaded); every
// setting may be left out:
//   FAULT_DIR     paths that start with this text are inside the folder
//   FAULT_OP      open, write, partial, flush, close or rename; "partial"
//                 writes half of the Nth write's bytes and fails the next write
//                 on that file
//   FAULT_NTH     which call of that operation fails, from 1; 0 fails none
//   FAULT_ERRNO   the error number the failing call sets
//   FAULT_COUNTS  a file that receives, at exit, the number of calls of each
//                 operation inside the folder and whether the fault was injected
//   FAULT_DELAY_US  microseconds that every write and every rename inside the
//                 folder waits first, which holds each temporary file open,
//                 and then unrenamed, for a while
//   FAULT_TRACE   a file that receives one line per call, in the order of the
//                 calls: "open PATH", "write PATH", "flush PATH", "close PATH"
//                 and "rename FROM TO" for the files inside the folder,
//                 "flush PATH" for an fsync of any folder opened by its path,
//                 and "stdout TEXT" for each write to standard output (line
//                 feeds shown as "|")
//
// A failing close still closes the descriptor, as Linux does when close
// reports an error. Usage: LD_PRELOAD=libwrite_fault_shim.so PROGRAM ...
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum { kOpen, kWrite, kFlush, kClose, kRename, kOperations };
static const char* const kOperationNames[kOperations] = {"open", "write", "flush", "close",
                                                         "rename"};

#define MAX_TRACKED_FDS 65536

static int (*realOpen)(const char*, int, ...);
static int (*realOpenat)(int, const char*, int, ...);
static ssize_t (*realWrite)(int, const void*, size_t);
static int (*realClose)(int);
static int (*realRename)(const char*, const char*);
static int (*realFdatasync)(int);
static int (*realFsync)(int);

static const char* folder = NULL;
static size_t folderLength = 0;
static int faultOp = -1;
static int faultPartial = 0;
static long faultNth = 0;
static int faultErrno = EIO;
static const char* countsPath = NULL;
static useconds_t delayMicroseconds = 0;
static int traceFd = -1;

static long calls[kOperations];
static int injected = 0;
static int partialFd = -1;
static unsigned char tracked[MAX_TRACKED_FDS];
// The path each tracked file or folder was opened by, for the trace.
static char* openedPaths[MAX_TRACKED_FDS];

// Appends one line to the trace: `what`, then `first` and the `length` bytes
// of `second` where given, line feeds shown as "|". One write, so that lines
// of several threads never mix.
static void trace(const char* what, const char* first, const char* second, size_t length) {
  if (traceFd < 0) return;
  char line[8192];
  size_t used = 0;
  const char* parts[2] = {first, second};
  const size_t lengths[2] = {first != NULL ? strlen(first) : 0, length};
  used = (size_t)snprintf(line, sizeof line, "%s", what);
  for (int p = 0; p < 2; ++p) {
    if (parts[p] == NULL) continue;
    line[used++] = ' ';
    for (size_t i = 0; i < lengths[p] && used < sizeof line - 1; ++i) {
      line[used++] = parts[p][i] == '\n' ? '|' : parts[p][i];
    }
    if (used >= sizeof line - 2) break;
  }
  line[used++] = '\n';
  realWrite(traceFd, line, used);
}

static const char* openedPath(int fd) {
  return fd >= 0 && fd < MAX_TRACKED_FDS ? __atomic_load_n(&openedPaths[fd], __ATOMIC_ACQUIRE)
                                         : NULL;
}

static void setOpenedPath(int fd, const char* path) {
  if (fd < 0 || fd >= MAX_TRACKED_FDS) return;
  char* copy = path != NULL ? strdup(path) : NULL;
  free(__atomic_exchange_n(&openedPaths[fd], copy, __ATOMIC_ACQ_REL));
}

static int inside(const char* path) {
  return folder != NULL && path != NULL && strncmp(path, folder, folderLength) == 0;
}

static int opensForWriting(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0; }

static int isTracked(int fd) {
  return fd >= 0 && fd < MAX_TRACKED_FDS && __atomic_load_n(&tracked[fd], __ATOMIC_ACQUIRE);
}

static void setTracked(int fd, unsigned char value) {
  if (fd >= 0 && fd < MAX_TRACKED_FDS) __atomic_store_n(&tracked[fd], value, __ATOMIC_RELEASE);
}

// Counts one call of `op` and tells whether it is the one that must fail.
static int countAndChoose(int op) {
  const long position = __atomic_add_fetch(&calls[op], 1, __ATOMIC_ACQ_REL);
  if (op != faultOp || position != faultNth) return 0;
  __atomic_store_n(&injected, 1, __ATOMIC_RELEASE);
  return 1;
}

static int parseOperation(const char* name) {
  if (name == NULL) return -1;
  if (strcmp(name, "partial") == 0) {
    faultPartial = 1;
    return kWrite;
  }
  for (int op = 0; op < kOperations; ++op) {
    if (strcmp(name, kOperationNames[op]) == 0) return op;
  }
  return -1;
}

__attribute__((constructor)) static void loadSettings(void) {
  realOpen = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  realOpenat = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
  realWrite = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  realClose = (int (*)(int))dlsym(RTLD_NEXT, "close");
  realRename = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  realFdatasync = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  realFsync = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  folder = getenv("FAULT_DIR");
  if (folder != NULL) folderLength = strlen(folder);
  faultOp = parseOperation(getenv("FAULT_OP"));
  const char* nth = getenv("FAULT_NTH");
  if (nth != NULL) faultNth = strtol(nth, NULL, 10);
  const char* err = getenv("FAULT_ERRNO");
  if (err != NULL) faultErrno = (int)strtol(err, NULL, 10);
  countsPath = getenv("FAULT_COUNTS");
  const char* delay = getenv("FAULT_DELAY_US");
  if (delay != NULL) delayMicroseconds = (useconds_t)strtol(delay, NULL, 10);
  const char* tracePath = getenv("FAULT_TRACE");
  if (tracePath != NULL) {
    traceFd = realOpen(tracePath, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
  }
}

__attribute__((destructor)) static void reportCounts(void) {
  if (countsPath == NULL) return;
  const int fd = realOpen(countsPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char text[256];
  const int length =
      snprintf(text, sizeof text,
               "open %ld\nwrite %ld\nflush %ld\nclose %ld\nrename %ld\ninjected %d\n",
               calls[kOpen], calls[kWrite], calls[kFlush], calls[kClose], calls[kRename],
               injected);
  if (length > 0) realWrite(fd, text, (size_t)length);
  realClose(fd);
}

static int openTracked(int fd, const char* path, int flags, mode_t mode) {
  if (!inside(path) || !opensForWriting(flags)) {
    const int opened =
        fd == AT_FDCWD ? realOpen(path, flags, mode) : realOpenat(fd, path, flags, mode);
    if (traceFd >= 0 && (flags & O_DIRECTORY) != 0) setOpenedPath(opened, path);
    return opened;
  }
  trace("open", path, NULL, 0);
  if (countAndChoose(kOpen)) {
    errno = faultErrno;
    return -1;
  }
  const int opened =
      fd == AT_FDCWD ? realOpen(path, flags, mode) : realOpenat(fd, path, flags, mode);
  if (traceFd >= 0) setOpenedPath(opened, path);
  setTracked(opened, 1);
  return opened;
}

static mode_t modeArgument(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openTracked(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openTracked(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openTracked(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = modeArgument(flags, args);
  va_end(args);
  return openTracked(dirfd, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
  if (fd == STDOUT_FILENO) trace("stdout", NULL, data, size);
  if (!isTracked(fd)) return realWrite(fd, data, size);
  trace("write", openedPath(fd), NULL, 0);
  if (delayMicroseconds > 0) usleep(delayMicroseconds);
  if (__atomic_load_n(&partialFd, __ATOMIC_ACQUIRE) == fd) {
    __atomic_store_n(&partialFd, -1, __ATOMIC_RELEASE);
    errno = faultErrno;
    return -1;
  }
  if (!countAndChoose(kWrite)) return realWrite(fd, data, size);
  if (faultPartial && size > 1) {
    __atomic_store_n(&partialFd, fd, __ATOMIC_RELEASE);
    return realWrite(fd, data, size / 2);
  }
  errno = faultErrno;
  return -1;
}

// Flushes of the files written inside the folder count and may fail; flushes
// of a folder are only traced.
static int flushTracked(int fd, int (*realFlush)(int)) {
  if (!isTracked(fd)) {
    if (openedPath(fd) != NULL) trace("flush", openedPath(fd), NULL, 0);
    return realFlush(fd);
  }
  trace("flush", openedPath(fd), NULL, 0);
  if (countAndChoose(kFlush)) {
    errno = faultErrno;
    return -1;
  }
  return realFlush(fd);
}

int fdatasync(int fd) { return flushTracked(fd, realFdatasync); }

int fsync(int fd) { return flushTracked(fd, realFsync); }

int close(int fd) {
  if (openedPath(fd) != NULL && !isTracked(fd)) setOpenedPath(fd, NULL);
  if (!isTracked(fd)) return realClose(fd);
  trace("close", openedPath(fd), NULL, 0);
  setOpenedPath(fd, NULL);
  setTracked(fd, 0);
  int expected = fd;
  __atomic_compare_exchange_n(&partialFd, &expected, -1, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE);
  const int failing = countAndChoose(kClose);
  const int closed = realClose(fd);
  if (!failing) return closed;
  errno = faultErrno;
  return -1;
}

int rename(const char* from, const char* to) {
  if (!inside(to)) return realRename(from, to);
  trace("rename", from, to, strlen(to));
  if (delayMicroseconds > 0) usleep(delayMicroseconds);
  if (countAndChoose(kRename)) {
    errno = faultErrno;
    return -1;
  }
  return realRename(from, to);
}
