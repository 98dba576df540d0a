// The files service over POSIX, failures turned into DOS error numbers.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/process.h"

namespace {
int dosError(int error, int otherwise) {
  switch (error) {
    case ENOENT:
      return fileErrorNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
      return fileErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return fileErrorTooManyOpen;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return fileErrorAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return fileErrorShortWrite;
    default:
      return otherwise;
  }
}

int openWith(const char* name, int flags, int& handle) {
  do {
    handle = ::open(name, flags | O_CLOEXEC, 0666);
  } while (handle < 0 && errno == EINTR);
  return handle < 0 ? dosError(errno, fileErrorAccessDenied) : 0;
}
}  // namespace

bool fileIsPlain(const char* name) {
  struct stat status;
  return ::stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

int fileOpen(const char* name, int& handle) {
  return openWith(name, O_RDWR, handle);
}
int fileOpenRead(const char* name, int& handle) {
  return openWith(name, O_RDONLY, handle);
}
int fileCreate(const char* name, int& handle) {
  return openWith(name, O_RDWR | O_CREAT | O_TRUNC, handle);
}

int fileRead(int handle, void* buffer, std::size_t count, std::size_t& got) {
  processPollSignals();
  got = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (got < count) {
    const ssize_t n = ::read(handle, bytes + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dosError(errno, fileErrorShortRead);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return 0;
}

int fileWrite(int handle, const void* buffer, std::size_t count) {
  processPollSignals();
  std::size_t written = 0;
  const auto* bytes = static_cast<const char*>(buffer);
  while (written < count) {
    const ssize_t n = ::write(handle, bytes + written, count - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return dosError(errno, fileErrorShortWrite);
    if (n == 0) return fileErrorShortWrite;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int fileSeek(int handle, std::int64_t position) {
  return ::lseek(handle, position, SEEK_SET) < 0 ? dosError(errno, fileErrorAccessDenied) : 0;
}

int fileSize(int handle, std::int64_t& size) {
  struct stat status;
  if (::fstat(handle, &status) != 0) return dosError(errno, fileErrorAccessDenied);
  size = status.st_size;
  return 0;
}

int fileClose(int handle) {
  // A close interrupted by a signal has still released the handle on Linux.
  if (::close(handle) != 0 && errno != EINTR) return dosError(errno, fileErrorShortWrite);
  return 0;
}

int fileReplace(const char* from, const char* to) {
  return std::rename(from, to) != 0 ? dosError(errno, fileErrorAccessDenied) : 0;
}

int fileRemove(const char* name) {
  return ::unlink(name) != 0 ? dosError(errno, fileErrorAccessDenied) : 0;
}
