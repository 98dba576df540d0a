// Another session on the same folder, for the tests of the shared member
// file: its own open of a file and the byte-range locks it takes there, made
// with the system's own calls rather than the files service under test.
//
// POSIX: a child process with its own open of the file, which takes and gives
// back locks when this process asks. It has to be another process: where the
// system has no open file description locks, record locks belong to the
// process and never keep out another open of the same process. The child
// takes classic record locks, which meet both kinds the game may take.
//
// Windows: a handle of this process and LockFileEx ranges, which keep out
// every other handle and are mandatory (while this session holds a range for
// writing, nobody else can read it either).
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "members/memberfile.h"

enum class OtherLock { shared, exclusive };

// What another session's import does to a file this one holds open: `from`
// takes the name `to`, the open handles keep the old file. On Windows, as a
// rename with POSIX semantics does on NTFS: the old file moved aside (the
// handles all share delete), the new one moved in, the old name deleted.
inline bool replaceOpenFile(const char* from, const char* to);

class OtherSession {
 public:
  explicit OtherSession(const char* name = memberFileName) { open(name); }
  ~OtherSession() { release(); }
  OtherSession(const OtherSession&) = delete;
  OtherSession& operator=(const OtherSession&) = delete;

  // Locks bytes start .. start + length - 1 (length 0: to any end) without
  // waiting; false when another holder refuses it.
  bool lock(OtherLock kind, std::int64_t start, std::int64_t length);
  // Releases a range taken by lock, exactly as it was taken.
  bool unlock(std::int64_t start, std::int64_t length);
  // The mark a session playing member `index` holds.
  bool markPlaying(std::int64_t index) {
    return lock(OtherLock::exclusive, playingMarkOffset + index, 1);
  }
  // The session ends: its open of the file and every lock on it are gone.
  void release();

 private:
  void open(const char* name);
#ifdef _WIN32
  HANDLE file = INVALID_HANDLE_VALUE;
#else
  struct Request {
    short type;
    off_t start, length;
  };
  pid_t child = -1;
  int requests = -1;
  int replies = -1;

  bool setLock(short type, std::int64_t start, std::int64_t length);
  bool answer();
  [[noreturn]] static void serve(const char* name, int requests, int replies);
#endif
};

#ifdef _WIN32

inline void OtherSession::open(const char* name) {
  file = CreateFileA(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

namespace other_session {
inline std::uint64_t bytesOf(std::int64_t start, std::int64_t length) {
  return static_cast<std::uint64_t>(length > 0 ? length
                                               : std::numeric_limits<std::int64_t>::max() - start);
}
inline OVERLAPPED at(std::int64_t start) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(start) & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(start) >> 32);
  return where;
}
}  // namespace other_session

inline bool OtherSession::lock(OtherLock kind, std::int64_t start, std::int64_t length) {
  const std::uint64_t bytes = other_session::bytesOf(start, length);
  OVERLAPPED where = other_session::at(start);
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (kind == OtherLock::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(file, flags, 0, static_cast<DWORD>(bytes & 0xFFFFFFFFu),
                    static_cast<DWORD>(bytes >> 32), &where) != 0;
}

inline bool OtherSession::unlock(std::int64_t start, std::int64_t length) {
  const std::uint64_t bytes = other_session::bytesOf(start, length);
  OVERLAPPED where = other_session::at(start);
  return UnlockFileEx(file, 0, static_cast<DWORD>(bytes & 0xFFFFFFFFu),
                      static_cast<DWORD>(bytes >> 32), &where) != 0;
}

inline void OtherSession::release() {
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  file = INVALID_HANDLE_VALUE;
}

inline bool replaceOpenFile(const char* from, const char* to) {
  const std::string aside = std::string(to) + ".old";
  return MoveFileExA(to, aside.c_str(), MOVEFILE_REPLACE_EXISTING) &&
         MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) && DeleteFileA(aside.c_str());
}

#else

inline void OtherSession::open(const char* name) {
  int toChild[2];
  int toParent[2];
  if (pipe(toChild) != 0) return;
  if (pipe(toParent) != 0) {
    ::close(toChild[0]);
    ::close(toChild[1]);
    return;
  }
  child = fork();
  if (child == 0) serve(name, toChild[0], toParent[1]);
  ::close(toChild[0]);
  ::close(toParent[1]);
  requests = toChild[1];
  replies = toParent[0];
  if (child < 0 || !answer()) release();
}

inline bool OtherSession::setLock(short type, std::int64_t start, std::int64_t length) {
  const Request request{type, static_cast<off_t>(start), static_cast<off_t>(length)};
  return child > 0 && write(requests, &request, sizeof request) == sizeof request && answer();
}

inline bool OtherSession::lock(OtherLock kind, std::int64_t start, std::int64_t length) {
  return setLock(kind == OtherLock::exclusive ? F_WRLCK : F_RDLCK, start, length);
}

inline bool OtherSession::unlock(std::int64_t start, std::int64_t length) {
  return setLock(F_UNLCK, start, length);
}

inline void OtherSession::release() {
  if (requests >= 0) ::close(requests);
  if (replies >= 0) ::close(replies);
  requests = replies = -1;
  if (child > 0) waitpid(child, nullptr, 0);
  child = -1;
}

inline bool OtherSession::answer() {
  char taken = 0;
  return read(replies, &taken, 1) == 1 && taken == 1;
}

// The child keeps no descriptor of this process's: a copy of one of its
// opens would keep that open's locks alive after this process closes it.
inline void OtherSession::serve(const char* name, int requests, int replies) {
  for (int fd = 3; fd < 1024; ++fd) {
    if (fd != requests && fd != replies) ::close(fd);
  }
  const int file = ::open(name, O_RDWR);
  char ready = file >= 0 ? 1 : 0;
  if (write(replies, &ready, 1) != 1) _exit(1);
  Request request{};
  while (read(requests, &request, sizeof request) == sizeof request) {
    flock range{};
    range.l_type = request.type;
    range.l_whence = SEEK_SET;
    range.l_start = request.start;
    range.l_len = request.length;
    char taken = fcntl(file, F_SETLK, &range) == 0 ? 1 : 0;
    if (write(replies, &taken, 1) != 1) break;
  }
  _exit(0);
}

inline bool replaceOpenFile(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}

#endif
