// Another session on the same folder, for the tests of the shared member
// file: its own open of a file and the byte-range locks it takes there, made
// with the system's own calls rather than the files service under test.
// POSIX: an open file description's locks (as the game's); Windows: a handle
// and LockFileEx ranges, which are mandatory (while this session holds a
// range for writing, nobody else can read it either).
#pragma once

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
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
  // Closes the file: every lock is gone.
  void release();

 private:
  void open(const char* name);
#ifdef _WIN32
  HANDLE file = INVALID_HANDLE_VALUE;
#else
  int fd = -1;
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
  fd = ::open(name, O_RDWR | O_CLOEXEC);
}

namespace other_session {
inline bool setLock(int fd, short type, std::int64_t start, std::int64_t length) {
  flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(start);
  range.l_len = static_cast<off_t>(length);
  return ::fcntl(fd, F_OFD_SETLK, &range) == 0;
}
}  // namespace other_session

inline bool OtherSession::lock(OtherLock kind, std::int64_t start, std::int64_t length) {
  return other_session::setLock(fd, kind == OtherLock::exclusive ? F_WRLCK : F_RDLCK, start,
                                length);
}

inline bool OtherSession::unlock(std::int64_t start, std::int64_t length) {
  return other_session::setLock(fd, F_UNLCK, start, length);
}

inline void OtherSession::release() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

inline bool replaceOpenFile(const char* from, const char* to) {
  return std::rename(from, to) == 0;
}

#endif
