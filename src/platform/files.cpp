// The files service over POSIX, failures turned into DOS error numbers, the
// name and reason of the last one kept for the report.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/process.h"

int fileLockWaitMilliseconds = 5000;

namespace {
// The names of the open handles, for the report of a failure on one.
std::unordered_map<int, std::string> handleNames;
std::string lastFailure;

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
    case ENOLCK:
      return fileErrorLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return fileErrorShortWrite;
    default:
      return otherwise;
  }
}

std::string nameOf(int handle) {
  auto found = handleNames.find(handle);
  return found != handleNames.end() ? found->second : "file";
}

// Records a failure of errno on the named file and gives its number.
int failed(std::string_view name, int otherwise) {
  const int error = errno;
  fileNoteFailure(name, std::strerror(error));
  return dosError(error, otherwise);
}

int failedOn(int handle, int otherwise) {
  return failed(nameOf(handle), otherwise);
}

int notRegular(const char* name) {
  fileNoteFailure(name, "Not a regular file");
  return fileErrorAccessDenied;
}

// Opens the name, its handle named for the reports of failures on it.
int openNamed(const char* name, int flags, int& handle) {
  do {
    handle = ::open(name, flags | O_CLOEXEC, 0666);
  } while (handle < 0 && errno == EINTR);
  if (handle < 0) return failed(name, fileErrorAccessDenied);
  handleNames[handle] = name;
  return 0;
}

// Opens only regular files: a device, a FIFO or a directory of that name is
// refused before it is opened (a device that never ends would be read
// forever), and once more after, in case the name changed in between. The
// open does not wait for a FIFO's other end.
int openWith(const char* name, int flags, int& handle) {
  struct stat status;
  if (::stat(name, &status) == 0 && !S_ISREG(status.st_mode)) return notRegular(name);
  if (int error = openNamed(name, flags | O_NONBLOCK, handle); error != 0) return error;
  const int modes = ::fcntl(handle, F_GETFL);
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) || modes < 0 ||
      ::fcntl(handle, F_SETFL, modes & ~O_NONBLOCK) != 0) {
    fileClose(handle);
    handle = -1;
    return notRegular(name);
  }
  return 0;
}

// Open file description locks (Linux) belong to the open of the file: only
// fileUnlock or closing that handle gives them up. Where there are none, the
// classic record locks take their place. Those belong to the process, with
// two traps:
// - closing ANY descriptor of the file drops every lock the process holds on
//   it. The member file keeps its session to one descriptor of velox.mem at
//   a time: a step takes the descriptor that holds the playing mark when
//   there is one, and other descriptors are closed only while no mark is
//   held (members/memberfile.cpp). The other files are never locked.
// - they never exclude between descriptors or threads of one process, and
//   F_GETLK shows only other processes' locks. Sessions are processes, so
//   that is all the game needs; a test plays the other session in a child.
#if VELOX_HAVE_OFD_LOCKS
constexpr int setLock = F_OFD_SETLK;
constexpr int getLock = F_OFD_GETLK;
#else
constexpr int setLock = F_SETLK;
constexpr int getLock = F_GETLK;
#endif

flock lockRange(short type, std::int64_t start, std::int64_t length) {
  flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  range.l_pid = 0;  // required for open file description locks
  return range;
}

short lockType(FileLock kind) {
  return kind == FileLock::shared ? F_RDLCK : F_WRLCK;
}

bool lockIsBusy(int error) {
  return error == EAGAIN || error == EACCES;
}

std::int64_t monotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1'000'000;
}

void sleepMilliseconds(int milliseconds) {
  timespec pause{0, milliseconds * 1'000'000L};
  nanosleep(&pause, nullptr);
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
int fileOpenOrCreate(const char* name, int& handle) {
  return openWith(name, O_RDWR | O_CREAT, handle);
}

int fileCreate(const char* name, int& handle) {
  return openNamed(name, O_RDWR | O_CREAT | O_TRUNC, handle);
}

int fileRead(int handle, void* buffer, std::size_t count, std::size_t& got) {
  processPollSignals();
  got = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (got < count) {
    const ssize_t n = ::read(handle, bytes + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failedOn(handle, fileErrorShortRead);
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
    if (n < 0) return failedOn(handle, fileErrorShortWrite);
    if (n == 0) {
      fileNoteFailure(nameOf(handle), "Nothing could be written");
      return fileErrorShortWrite;
    }
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

int fileSeek(int handle, std::int64_t position) {
  return ::lseek(handle, position, SEEK_SET) < 0 ? failedOn(handle, fileErrorAccessDenied) : 0;
}

int fileSize(int handle, std::int64_t& size) {
  struct stat status;
  if (::fstat(handle, &status) != 0) return failedOn(handle, fileErrorAccessDenied);
  size = status.st_size;
  return 0;
}

int fileClose(int handle) {
  const std::string name = nameOf(handle);
  handleNames.erase(handle);
  // A close interrupted by a signal has still released the handle on Linux.
  if (::close(handle) != 0 && errno != EINTR) return failed(name, fileErrorShortWrite);
  return 0;
}

int fileTruncate(int handle, std::int64_t size) {
  int result;
  do {
    result = ::ftruncate(handle, size);
  } while (result != 0 && errno == EINTR);
  return result != 0 ? failedOn(handle, fileErrorShortWrite) : 0;
}

int fileLock(int handle, FileLock kind, std::int64_t start, std::int64_t length) {
  // Other holders keep their locks for one short step; a short sleep between
  // tries keeps the wait cheap, and a deadline keeps a stuck holder from
  // hanging the game.
  const std::int64_t deadline = monotonicMilliseconds() + fileLockWaitMilliseconds;
  int pause = 1;
  for (;;) {
    processPollSignals();  // a break while waiting ends the game at once
    bool taken = false;
    if (int error = fileTryLock(handle, kind, start, length, taken); error != 0) return error;
    if (taken) return 0;
    if (monotonicMilliseconds() >= deadline) {
      fileNoteFailure(nameOf(handle), "Locked by another player for too long");
      return fileErrorLockViolation;
    }
    sleepMilliseconds(pause);
    if (pause < 16) pause *= 2;
  }
}

int fileTryLock(int handle, FileLock kind, std::int64_t start, std::int64_t length, bool& taken) {
  flock range = lockRange(lockType(kind), start, length);
  taken = false;
  for (;;) {
    if (::fcntl(handle, setLock, &range) == 0) {
      taken = true;
      return 0;
    }
    if (errno == EINTR) continue;
    if (lockIsBusy(errno)) return 0;
    return failedOn(handle, fileErrorLockViolation);
  }
}

int fileUnlock(int handle, std::int64_t start, std::int64_t length) {
  flock range = lockRange(F_UNLCK, start, length);
  return ::fcntl(handle, setLock, &range) != 0 ? failedOn(handle, fileErrorLockViolation) : 0;
}

int fileRangeLocked(int handle, std::int64_t start, std::int64_t length, bool& locked) {
  flock range = lockRange(F_WRLCK, start, length);
  if (::fcntl(handle, getLock, &range) != 0) return failedOn(handle, fileErrorLockViolation);
  locked = range.l_type != F_UNLCK;
  return 0;
}

int fileIsAtName(int handle, const char* name, bool& same) {
  struct stat opened, named;
  if (::fstat(handle, &opened) != 0) return failedOn(handle, fileErrorAccessDenied);
  if (::stat(name, &named) != 0) return failed(name, fileErrorAccessDenied);
  same = opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  return 0;
}

int fileReplace(const char* from, const char* to) {
  return std::rename(from, to) != 0 ? failed(to, fileErrorAccessDenied) : 0;
}

int fileRemove(const char* name) {
  return ::unlink(name) != 0 ? failed(name, fileErrorAccessDenied) : 0;
}

std::string fileFailureText() {
  return lastFailure;
}

void fileNoteFailure(std::string_view name, std::string_view reason) {
  lastFailure = std::string(name) + ": " + std::string(reason);
}
