// Files service: DOS file calls on names in the current directory.
//
// Each system implements it once (POSIX, Win32) for every front end on it and
// for the simulation, which runs over it in a temporary directory. Every
// failure is reported as the DOS error number the game speaks of: not found
// 2, path not found 3, too many open files 4, access denied 5 (read-only
// file, directory, anything that is not a regular file, permission), lock
// violation 33 (a lock held by another session for too long), short read
// 100, short write or full disk 101. 0 means success. The name and the
// system's reason of the last failure are kept for the run-time error
// report.
//
// Locks are the system's locks on byte ranges of a handle, and keep the other
// sessions out of them. A handle holds a range once however often it took
// it; fileUnlock releases the locks within its range, and closing the handle
// releases the rest. Between handles of one process they may or may not keep
// each other out, and closing one handle may drop the locks of the others
// (each system's files service says how its own locks behave), so a caller
// that must keep a lock keeps a single handle of that file. Another
// session's lock for writing may keep out reads of its range as well as
// locks, so a range others lock is read only under a lock of the reader's
// own.
// On a local disk they keep every session on the machine apart. On a network
// share they reach the other machines only where the share forwards them to
// its server (NFSv4; NFSv3 with its lock service; SMB with byte-range locks);
// sshfs and other FUSE shares, NFS mounted nolock or local_lock, and SMB
// mounted nobrl keep them on this machine, which fileLocksStayOnThisMachine
// tells where the mount shows it.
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
// A locked range's first byte and its length have a type each, so a call
// that gives them in the wrong order does not compile.
struct FileOffset {
  constexpr explicit FileOffset(std::int64_t at) : value(at) {}
  std::int64_t value;
};
struct ByteCount {
  constexpr explicit ByteCount(std::int64_t count) : value(count) {}
  std::int64_t value;
};
// Locks bytes start to start + length - 1, waiting for other holders.
int fileLock(int handle, FileLock kind, FileOffset start, ByteCount length);
// Takes the lock only if nobody else holds it now; taken tells which.
int fileTryLock(int handle, FileLock kind, FileOffset start, ByteCount length, bool& taken);
int fileUnlock(int handle, FileOffset start, ByteCount length);
// Whether another open of the file holds any lock within the range
// (length 0: from start to any end).
int fileRangeLocked(int handle, FileOffset start, ByteCount length, bool& locked);
// Whether the open file is still the one the name leads to (and not one
// that was renamed over it or removed since it was opened).
int fileIsAtName(int handle, const char* name, bool& same);

// "velox.mem: Permission denied": the file and the reason of the last failure.
std::string fileFailureText();
// Records a failure found by the caller (a record cut short, a bad number).
void fileNoteFailure(std::string_view name, std::string_view reason);

// Flushes what was written to the file to the disk (or the server).
int fileFlush(int handle);

// A file rebuilt beside the one it replaces: the bytes written whole under a
// new name of its own in the same folder (the name `beside` and a random
// suffix) and flushed to disk; `temporary` gets that name. It has the
// permissions of the file `beside`, if there is one, and its group where
// the player may give it that group. Where `beside` is a symbolic link
// (POSIX), the new file lies beside the file the link leads to. A failure
// is reported on the name `beside`, and nothing of the temporary file is
// left.
int fileWriteTemporary(const char* beside, std::string_view bytes, std::string& temporary);
// Puts the file `from` in place of `to` in one step (rename), then flushes
// the folder, so a reader sees the old file or the new one, whole, and the
// change outlives a crash. A symbolic link `to` stays: the file it leads to
// is replaced.
int fileReplace(const char* from, const char* to);
// As fileReplace, but only while there is no `to` at all; placed tells
// whether `from` took its place (when not, both are as they were).
int fileReplaceIfAbsent(const char* from, const char* to, bool& placed);
// The whole of the file `name` replaced by the bytes, through
// fileWriteTemporary and fileReplace: on any failure the old file is as it
// was and no other file is left. Where the folder refuses the new file or
// the rename (a shared folder where players may write the files but not
// make or rename any), the old file is written over in place instead,
// under an exclusive lock of the whole file; `held`, a handle of the file
// whose lock the caller holds already, is the one written through then.
int fileWriteWhole(const char* name, std::string_view bytes, int held = -1);
int fileRemove(const char* name);

// For what ends the process at once (a handler of a fatal signal, on POSIX):
// removes the temporary file a whole-file write has standing, if any, with
// nothing a signal handler may not do.
void fileRemoveUnfinished();

// The mount table read by fileLocksStayOnThisMachine, where the system has
// one (the form of /proc/self/mountinfo); tests point it at a table of their
// own.
extern std::string fileMountTable;
// True when the mount table shows that the current folder lies on a share
// whose locks other machines cannot see. False where it cannot tell.
bool fileLocksStayOnThisMachine();
// The same for one line of a mount table (the form of /proc/self/mountinfo)
// about a folder on the device major:minor: false for a line about another
// device.
bool mountKeepsLocksLocal(std::string_view mountLine, unsigned major, unsigned minor);
