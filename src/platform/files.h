// Files service: DOS file calls on names in the current directory.
//
// POSIX underneath, the same for the terminal and the simulated platform (the
// simulation runs in a temporary directory). Every failure is reported as the
// DOS error number the game speaks of: not found 2, path not found 3, too
// many open files 4, access denied 5 (read-only file, directory, anything
// that is not a regular file, permission), lock violation 33 (a lock held by
// another session for too long), short read 100, short write or full disk
// 101. 0 means success. The name and the system's reason of the last failure
// are kept for the run-time error report.
//
// Locks are the system's advisory record locks on byte ranges, taken on the
// open file description (Linux's OFD locks): closing any other descriptor of
// the same file never drops them, and they work on network shares. They are
// released by fileUnlock or when the handle is closed. Where the system has
// no OFD locks they are the classic POSIX record locks of the process: then
// closing any handle of the file drops them all, so a caller that must keep
// a lock keeps a single handle of that file, and another handle of the same
// process is never kept out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int fileErrorNotFound = 2;
constexpr int fileErrorPathNotFound = 3;
constexpr int fileErrorTooManyOpen = 4;
constexpr int fileErrorAccessDenied = 5;
constexpr int fileErrorLockViolation = 33;
constexpr int fileErrorShortRead = 100;
constexpr int fileErrorShortWrite = 101;

// True when a plain file (not a directory or anything else) of that name exists.
bool fileIsPlain(const char* name);

// Opens an existing regular file for reading and writing.
int fileOpen(const char* name, int& handle);
// Opens an existing regular file for reading only.
int fileOpenRead(const char* name, int& handle);
// Opens the regular file for reading and writing, creating it empty when
// there is none; an existing file is never cut short.
int fileOpenOrCreate(const char* name, int& handle);
// Creates the file empty (replacing one that exists), open for reading and writing.
int fileCreate(const char* name, int& handle);

// Reads up to count bytes; got tells how many came (0 at the end). A read
// that fails outright gives its error number; a short read is not an error
// here, callers decide.
int fileRead(int handle, void* buffer, std::size_t count, std::size_t& got);
// Writes all count bytes, or gives 101.
int fileWrite(int handle, const void* buffer, std::size_t count);
int fileSeek(int handle, std::int64_t position);
int fileSize(int handle, std::int64_t& size);
int fileClose(int handle);
// Cuts the file back (or extends it with zeros) to size bytes.
int fileTruncate(int handle, std::int64_t size);

// The lock waits at most this long for another holder before giving 33.
extern int fileLockWaitMilliseconds;
enum class FileLock { shared, exclusive };
// Locks bytes start to start + length - 1, waiting for other holders.
int fileLock(int handle, FileLock kind, std::int64_t start, std::int64_t length);
// Takes the lock only if nobody else holds it now; taken tells which.
int fileTryLock(int handle, FileLock kind, std::int64_t start, std::int64_t length, bool& taken);
int fileUnlock(int handle, std::int64_t start, std::int64_t length);
// Whether another open of the file holds any lock within the range
// (length 0: from start to any end).
int fileRangeLocked(int handle, std::int64_t start, std::int64_t length, bool& locked);
// Whether the open file is still the one the name leads to (and not one
// that was renamed over it or removed since it was opened).
int fileIsAtName(int handle, const char* name, bool& same);

// "velox.mem: Permission denied": the file and the reason of the last failure.
std::string fileFailureText();
// Records a failure found by the caller (a record cut short, a bad number).
void fileNoteFailure(std::string_view name, std::string_view reason);

// Puts the file `from` in place of `to` in one step (rename). Used where a
// file is rebuilt beside the one it replaces, so a failure loses nothing.
int fileReplace(const char* from, const char* to);
int fileRemove(const char* name);
