// The files service over POSIX, failures turned into DOS error numbers, the
// name and reason of the last one kept for the report.
//
// Locks are the system's advisory record locks on byte ranges, taken on the
// open file description (Linux's OFD locks): closing any other descriptor of
// the same file never drops them. Where the system has no OFD locks they are
// the classic POSIX record locks of the process: then closing any handle of
// the file drops them all, and another handle of the same process is never
// kept out.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files.h"
#if __has_include(<sys/sysmacros.h>)
#include <sys/sysmacros.h>  // major and minor, where sys/types.h has none
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

#include "platform/file_steps.h"
#include "platform/process.h"

std::string fileMountTable = "/proc/self/mountinfo";

namespace {
// The names of the open handles, for the report of a failure on one.
std::unordered_map<int, std::string> handleNames;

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

// Records a failure of errno on the named file and gives its number.
int failed(std::string_view name, int otherwise) {
  const int error = errno;
  fileNoteFailure(name, std::strerror(error));
  return dosError(error, otherwise);
}

int failedOn(int handle, int otherwise) {
  return failed(fileNameOf(handle), otherwise);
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

flock lockRange(short type, FileOffset start, ByteCount length) {
  flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start.value;
  range.l_len = length.value;
  range.l_pid = 0;  // required for open file description locks
  return range;
}

short lockType(FileLock kind) {
  return kind == FileLock::shared ? F_RDLCK : F_WRLCK;
}

bool lockIsBusy(int error) {
  return error == EAGAIN || error == EACCES;
}

// Writes all the bytes; errno tells why when it cannot (ENOSPC when the
// system takes none). No signal is acted on here, so nothing ends the
// program while a temporary file stands.
bool writeAll(int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(handle, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The folder a name lies in, for flushing it after a rename.
std::string folderOf(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr) return ".";
  if (slash == name) return "/";
  return std::string(name, static_cast<std::size_t>(slash - name));
}

// Flushes the folder's list of names to disk. A file system that cannot
// flush a folder says so with EINVAL; there is nothing more to do then.
int flushFolderOf(const char* name) {
  const std::string folder = folderOf(name);
  const int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return failed(name, fileErrorAccessDenied);
  const bool flushed = ::fsync(handle) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(handle);
  errno = error;
  return flushed ? 0 : failed(name, fileErrorShortWrite);
}

// The file a name leads to through symbolic links (a player's folder whose
// velox.mem links to the class's): a whole file is written beside that one
// and renamed over it, so the link stays a link to the shared file. The
// name itself where it is no link; a link that leads nowhere leads to the
// name it gives.
std::string linkTarget(const char* name) {
  std::string path = name;
  for (int depth = 0; depth < 40; ++depth) {
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    char target[4096];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) break;
    std::string next(target, static_cast<std::size_t>(length));
    if (next[0] != '/' && path.find('/') != std::string::npos) {
      next = path.substr(0, path.rfind('/') + 1) + next;
    }
    path = next;
  }
  return path;
}

// The temporary file a whole-file write has standing, in room of its own, so
// that a handler that ends the process can remove it (fileRemoveUnfinished).
struct Unfinished {
  char name[4096] = {};
  volatile std::sig_atomic_t standing = 0;
};
Unfinished unfinished;

void noteUnfinished(const std::string& name) {
  if (name.size() >= sizeof unfinished.name) return;  // too long to note: left if killed
  unfinished.standing = 0;
  std::memcpy(unfinished.name, name.c_str(), name.size() + 1);
  unfinished.standing = 1;
}

void forgetUnfinished(const char* name) {
  if (unfinished.standing && std::strcmp(name, unfinished.name) == 0) unfinished.standing = 0;
}

// Whether the folder refused the last new file or rename (fileFolderRefused).
bool folderRefused = false;

bool refusesPermission(int error) {
  return error == EACCES || error == EPERM;
}

// A new file of its own beside `beside` (or beside the file a link `beside`
// leads to): the name and eight random hex digits, created only if no file
// has that name yet.
int createBeside(const char* beside, std::string& temporary, int& handle) {
  const std::string target = linkTarget(beside);
  struct stat status;
  const bool replacing = ::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode);
  for (int attempt = 0;; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(std::random_device{}()));
    temporary = target + suffix;
    handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle >= 0) break;
    if ((errno != EEXIST && errno != EINTR) || attempt >= 100) {
      folderRefused = refusesPermission(errno);
      return failed(beside, fileErrorAccessDenied);
    }
  }
  noteUnfinished(temporary);
  if (replacing) {
    // The class's group keeps its rights: the new file takes the old one's
    // group where the player belongs to it (a folder with the set-group-ID
    // bit gives it by itself), and whoever may read and write the old file
    // may do so with the new one.
    if (::fchown(handle, static_cast<uid_t>(-1), status.st_gid) != 0) {
      // Not one of the player's groups: the new file keeps the player's own.
    }
    ::fchmod(handle, status.st_mode & 0777);
  }
  return 0;
}
}  // namespace

std::string fileNameOf(int handle) {
  auto found = handleNames.find(handle);
  return found != handleNames.end() ? found->second : "file";
}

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
  const std::string_view bytes(static_cast<const char*>(buffer), count);
  return writeAll(handle, bytes) ? 0 : failedOn(handle, fileErrorShortWrite);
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
  const std::string name = fileNameOf(handle);
  handleNames.erase(handle);
  // A close interrupted by a signal has still released the handle on Linux.
  const bool closed = ::close(handle) == 0 || errno == EINTR;
  const int error = closed ? 0 : failed(name, fileErrorShortWrite);
  fileStepEnds(handle);
  return error;
}

int fileTruncate(int handle, std::int64_t size) {
  int result;
  do {
    result = ::ftruncate(handle, size);
  } while (result != 0 && errno == EINTR);
  return result != 0 ? failedOn(handle, fileErrorShortWrite) : 0;
}

int fileTryLock(int handle, FileLock kind, FileOffset start, ByteCount length, bool& taken) {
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

int fileUnlock(int handle, FileOffset start, ByteCount length) {
  flock range = lockRange(F_UNLCK, start, length);
  const int error =
      ::fcntl(handle, setLock, &range) != 0 ? failedOn(handle, fileErrorLockViolation) : 0;
  fileStepEnds(handle);
  return error;
}

int fileRangeLocked(int handle, FileOffset start, ByteCount length, bool& locked) {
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

int fileFlush(int handle) {
  return ::fsync(handle) != 0 ? failedOn(handle, fileErrorShortWrite) : 0;
}

bool fileFolderRefused() {
  return folderRefused;
}

void fileRemoveUnfinished() {
  if (!unfinished.standing) return;
  unfinished.standing = 0;
  ::unlink(unfinished.name);
}

int fileWriteTemporary(const char* beside, std::string_view bytes, std::string& temporary) {
  folderRefused = false;
  int handle = -1;
  if (int error = createBeside(beside, temporary, handle); error != 0) return error;
  int result = 0;
  if (!writeAll(handle, bytes)) result = failed(beside, fileErrorShortWrite);
  if (result == 0 && ::fsync(handle) != 0) result = failed(beside, fileErrorShortWrite);
  if (::close(handle) != 0 && result == 0 && errno != EINTR)
    result = failed(beside, fileErrorShortWrite);
  if (result != 0) {
    ::unlink(temporary.c_str());
    forgetUnfinished(temporary.c_str());
  }
  return result;
}

int fileReplace(const char* from, const char* to) {
  folderRefused = false;
  const std::string target = linkTarget(to);
  if (std::rename(from, target.c_str()) != 0) {
    folderRefused = refusesPermission(errno);
    return failed(to, fileErrorAccessDenied);
  }
  forgetUnfinished(from);
  return flushFolderOf(target.c_str());
}

int fileReplaceIfAbsent(const char* from, const char* to, bool& placed) {
  placed = false;
  const std::string target = linkTarget(to);
#ifdef RENAME_NOREPLACE
  const bool renamed = ::renameat2(AT_FDCWD, from, AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
  if (!renamed && errno == EEXIST) return 0;
  if (!renamed && errno != EINVAL && errno != ENOSYS) return failed(to, fileErrorAccessDenied);
#else
  const bool renamed = false;
#endif
  if (!renamed) {
    // Without a rename that keeps an existing file (the system or the file
    // system has none), a second name does the same: it is refused where a
    // file of that name exists.
    if (::link(from, target.c_str()) != 0) {
      return errno == EEXIST ? 0 : failed(to, fileErrorAccessDenied);
    }
    ::unlink(from);
  }
  forgetUnfinished(from);
  placed = true;
  return flushFolderOf(target.c_str());
}

int fileRemove(const char* name) {
  const int error = ::unlink(name) != 0 ? failed(name, fileErrorAccessDenied) : 0;
  forgetUnfinished(name);
  return error;
}

namespace {

// The fields of a mount table line (/proc/self/mountinfo): ID, parent ID,
// major:minor, root, mount point, options, optional fields, "-", type,
// source, the file system's own options.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = std::min(line.find(' ', at), line.size());
    if (end > at) fields.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}

bool hasOption(std::string_view options, std::string_view wanted) {
  std::size_t at = 0;
  while (at <= options.size()) {
    const std::size_t end = std::min(options.find(',', at), options.size());
    if (options.substr(at, end - at) == wanted) return true;
    at = end + 1;
  }
  return false;
}

// FUSE file systems that hand locks on to their servers.
constexpr std::string_view fuseWithLocks[] = {"glusterfs", "ceph",     "ceph-fuse", "moosefs",
                                              "mfs",       "lizardfs", "beegfs"};

// A FUSE share keeps locks in the kernel of this machine unless the file
// system forwards them. Only a source that names another machine
// (host:path, user@host:path, remote:path, scheme://...) is a share at all;
// FUSE over a local folder or disk reaches no other machine.
bool fuseKeepsLocksLocal(std::string_view type, std::string_view source) {
  if (type != "fuse" && type.substr(0, 5) != "fuse.") return false;
  const std::string_view kind = type.size() > 5 ? type.substr(5) : std::string_view{};
  for (std::string_view forwarding : fuseWithLocks) {
    if (kind == forwarding) return false;
  }
  return kind == "sshfs" || (source.find(':') != std::string_view::npos && source[0] != '/');
}

}  // namespace

bool mountKeepsLocksLocal(std::string_view mountLine, unsigned major, unsigned minor) {
  const std::vector<std::string_view> fields = fieldsOf(mountLine);
  std::size_t dash = 6;
  while (dash < fields.size() && fields[dash] != "-") ++dash;
  if (fields.size() < 7 || dash + 2 >= fields.size()) return false;
  char device[32];
  std::snprintf(device, sizeof device, "%u:%u", major, minor);
  if (fields[2] != device) return false;
  const std::string_view type = fields[dash + 1];
  const std::string_view source = fields[dash + 2];
  const std::string_view mountOptions = fields[5];
  const std::string_view ownOptions = dash + 3 < fields.size() ? fields[dash + 3] : "";
  auto option = [&](std::string_view wanted) {
    return hasOption(mountOptions, wanted) || hasOption(ownOptions, wanted);
  };
  if (type == "nfs" || type == "nfs4") {
    return option("nolock") || option("local_lock=all") || option("local_lock=posix");
  }
  if (type == "cifs" || type == "smb3") return option("nobrl");
  return fuseKeepsLocksLocal(type, source);
}

namespace {
// The whole of a small text file, read with the system's plain calls; empty
// when it cannot be read.
std::string readSmallFile(const char* name) {
  std::string text;
  const int handle = ::open(name, O_RDONLY | O_CLOEXEC);
  if (handle < 0) return text;
  char chunk[4096];
  for (;;) {
    const ssize_t n = ::read(handle, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  ::close(handle);
  return text;
}
}  // namespace

bool fileLocksStayOnThisMachine() {
  struct stat folder;
  if (::stat(".", &folder) != 0) return false;
  const std::string table = readSmallFile(fileMountTable.c_str());
  const std::string_view lines(table);
  // Every mount of one device shares the file system's own options.
  for (std::size_t at = 0; at < lines.size();) {
    const std::size_t end = std::min(lines.find('\n', at), lines.size());
    if (mountKeepsLocksLocal(lines.substr(at, end - at), ::major(folder.st_dev),
                             ::minor(folder.st_dev))) {
      return true;
    }
    at = end + 1;
  }
  return false;
}
