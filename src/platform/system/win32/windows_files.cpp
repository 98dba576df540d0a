// The files service on Win32 handles: the same names, byte ranges and DOS
// error numbers as the POSIX one (platform/files.cpp), on the console
// platform and in the tests' simulation alike.
//
// Names are relative to the current folder, which may be a mapped network
// drive or a UNC path (\\server\share\class); a full path too long for the
// classic limit is given to the system in its long form (\\?\...).
//
// Locks are LockFileEx ranges, held per handle. Unlike POSIX locks they are
// mandatory: while another handle holds a range for writing, a read of it
// fails (ERROR_LOCK_VIOLATION, DOS error 33), so every read of velox.mem is
// made under a lock of the reader's own (members/memberfile.cpp does). A
// lock is released by exactly the range it was taken with, so each handle
// keeps the ranges it holds: fileUnlock releases those within its range, as
// a POSIX unlock of that range would, and fileClose releases the rest before
// the handle is closed (the system would, but only "eventually").
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/file_steps.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

struct HeldLock {
  std::int64_t start;
  std::int64_t length;
  FileLock kind;
};

struct FileSlot {
  HANDLE system = INVALID_HANDLE_VALUE;
  std::string name;  // for the report of a failure on it
  std::vector<HeldLock> locks;
  // Closed under the game by a replacement of its file (see fileReplace):
  // the game's own close of it still succeeds.
  bool detached = false;
};

// The open files; a handle the game holds is an index into this table.
std::vector<FileSlot> openFiles;

// --- Failures ---

// How a system error reads to the game: its DOS error number and the reason
// the report names, worded as the POSIX service words the same failure.
struct FailureKind {
  DWORD code;
  int dosError;
  const char* reason;
};

// ERROR_DISK_QUOTA_EXCEEDED, which mingw-w64's headers do not name.
constexpr DWORD errorDiskQuotaExceeded = 1295;

constexpr std::array failureKinds{
    FailureKind{ERROR_FILE_NOT_FOUND, fileErrorNotFound, "No such file or directory"},
    FailureKind{ERROR_PATH_NOT_FOUND, fileErrorPathNotFound, "No such file or directory"},
    FailureKind{ERROR_INVALID_NAME, fileErrorPathNotFound, "Invalid file name"},
    FailureKind{ERROR_FILENAME_EXCED_RANGE, fileErrorPathNotFound, "File name too long"},
    FailureKind{ERROR_BAD_NETPATH, fileErrorPathNotFound, "Network path not found"},
    FailureKind{ERROR_BAD_NET_NAME, fileErrorPathNotFound, "Network name not found"},
    FailureKind{ERROR_DIRECTORY, fileErrorPathNotFound, "Not a directory"},
    FailureKind{ERROR_TOO_MANY_OPEN_FILES, fileErrorTooManyOpen, "Too many open files"},
    FailureKind{ERROR_ACCESS_DENIED, fileErrorAccessDenied, "Permission denied"},
    FailureKind{ERROR_NETWORK_ACCESS_DENIED, fileErrorAccessDenied, "Permission denied"},
    FailureKind{ERROR_WRITE_PROTECT, fileErrorAccessDenied, "Read-only file system"},
    FailureKind{ERROR_SHARING_VIOLATION, fileErrorAccessDenied, "In use by another program"},
    FailureKind{ERROR_LOCK_VIOLATION, fileErrorLockViolation, "Locked by another player"},
    FailureKind{ERROR_HANDLE_DISK_FULL, fileErrorShortWrite, "No space left on device"},
    FailureKind{ERROR_DISK_FULL, fileErrorShortWrite, "No space left on device"},
    FailureKind{errorDiskQuotaExceeded, fileErrorShortWrite, "Disk quota exceeded"},
    FailureKind{ERROR_FILE_TOO_LARGE, fileErrorShortWrite, "File too large"},
};

// The system's own words for an error no entry above names.
std::string systemReason(DWORD code) {
  char text[256] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, text, sizeof text, nullptr);
  std::string reason(text, length);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  return reason.empty() ? "System error " + std::to_string(code) : reason;
}

// Records the failure `code` on the named file and gives its DOS number;
// `otherwise` for an error with none of its own.
int failedWith(DWORD code, std::string_view name, int otherwise) {
  for (const FailureKind& kind : failureKinds) {
    if (kind.code == code) {
      fileNoteFailure(name, kind.reason);
      return kind.dosError;
    }
  }
  fileNoteFailure(name, systemReason(code));
  return otherwise;
}

int failed(std::string_view name, int otherwise) {
  return failedWith(GetLastError(), name, otherwise);
}

FileSlot* slotOf(int handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= openFiles.size()) return nullptr;
  FileSlot& file = openFiles[static_cast<std::size_t>(handle)];
  return file.system != INVALID_HANDLE_VALUE ? &file : nullptr;
}

HANDLE systemHandle(int handle) {
  const FileSlot* file = slotOf(handle);
  return file != nullptr ? file->system : INVALID_HANDLE_VALUE;
}

int failedOn(int handle, int otherwise) {
  return failed(fileNameOf(handle), otherwise);
}

int notRegular(const char* name) {
  fileNoteFailure(name, "Not a regular file");
  return fileErrorAccessDenied;
}

// --- Names ---

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length);
  return result;
}

// The name as the system takes it: as it stands while its full path is
// short, in the long form (\\?\C:\... or \\?\UNC\server\share\...) when the
// current folder is so deep that the full path passes MAX_PATH.
std::wstring systemName(const char* name) {
  const std::wstring relative = wide(name);
  const DWORD needed = GetFullPathNameW(relative.c_str(), 0, nullptr, nullptr);
  if (needed < MAX_PATH) return relative;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(relative.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return relative;
  full.resize(length);
  if (full.rfind(L"\\\\?\\", 0) == 0) return full;
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

bool isDirectory(const char* name) {
  const DWORD attributes = GetFileAttributesW(systemName(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// --- Opening ---

// Every open lets other sessions read, write, rename and delete the file: the
// byte-range locks, not the sharing mode, keep the sessions apart, and an
// import may put a new file at the name while others hold the old one open.
constexpr DWORD shareWithEveryone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

int keepOpen(HANDLE system, const char* name, int& handle) {
  auto free = std::find_if(openFiles.begin(), openFiles.end(), [](const FileSlot& file) {
    return file.system == INVALID_HANDLE_VALUE && !file.detached;
  });
  if (free == openFiles.end()) free = openFiles.insert(openFiles.end(), FileSlot{});
  free->system = system;
  free->name = name;
  free->locks.clear();
  handle = static_cast<int>(free - openFiles.begin());
  return 0;
}

// Opens the name as `disposition` says. Only files on a disk are taken: a
// directory is refused before it is opened and a device or a pipe of that
// name after, so nothing that never ends is read.
int openNamed(const char* name, DWORD access, DWORD disposition, int& handle) {
  handle = -1;
  if (isDirectory(name)) return notRegular(name);
  const HANDLE system = CreateFileW(systemName(name).c_str(), access, shareWithEveryone, nullptr,
                                    disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (system == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED && isDirectory(name)) {
      fileNoteFailure(name, "Is a directory");
      return fileErrorAccessDenied;
    }
    return failedWith(error, name, fileErrorAccessDenied);
  }
  if (GetFileType(system) != FILE_TYPE_DISK) {
    CloseHandle(system);
    return notRegular(name);
  }
  return keepOpen(system, name, handle);
}

// --- Writing ---

// Writes all the bytes; GetLastError tells why when it cannot
// (ERROR_DISK_FULL when the system takes none).
bool writeAll(HANDLE system, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD n = 0;
    if (!WriteFile(system, bytes.data(), ask, &n, nullptr)) return false;
    if (n == 0) {
      SetLastError(ERROR_DISK_FULL);
      return false;
    }
    bytes.remove_prefix(n);
  }
  return true;
}

// --- Locks ---

// A lock of length 0 reaches from its start to any end, as a POSIX one does.
std::uint64_t lockLength(std::int64_t start, std::int64_t length) {
  if (length > 0) return static_cast<std::uint64_t>(length);
  return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - start);
}

OVERLAPPED at(std::int64_t start) {
  const auto offset = static_cast<std::uint64_t>(start);
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

DWORD lowPart(std::uint64_t value) {
  return static_cast<DWORD>(value & 0xFFFFFFFFu);
}
DWORD highPart(std::uint64_t value) {
  return static_cast<DWORD>(value >> 32);
}

bool systemLock(HANDLE system, FileLock kind, std::int64_t start, std::int64_t length) {
  const std::uint64_t bytes = lockLength(start, length);
  OVERLAPPED where = at(start);
  const DWORD flags =
      LOCKFILE_FAIL_IMMEDIATELY | (kind == FileLock::exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return LockFileEx(system, flags, 0, lowPart(bytes), highPart(bytes), &where) != 0;
}

bool systemUnlock(HANDLE system, std::int64_t start, std::int64_t length) {
  const std::uint64_t bytes = lockLength(start, length);
  OVERLAPPED where = at(start);
  return UnlockFileEx(system, 0, lowPart(bytes), highPart(bytes), &where) != 0;
}

// Whether `inner` lies wholly within start .. start + length - 1 (length 0:
// to any end).
bool within(const HeldLock& inner, std::int64_t start, std::int64_t length) {
  if (inner.start < start) return false;
  if (length == 0) return true;
  return inner.length != 0 && inner.start + inner.length <= start + length;
}

// Another holder's lock refuses a new one with a lock violation; anything
// else is a failure of its own.
bool lockIsBusy(DWORD error) {
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
}

std::uint64_t millisecondsNow() {
  return GetTickCount64();
}

// --- Replacing and flushing ---

// FileRenameInfoEx, which mingw-w64's headers name only for later targets.
constexpr auto fileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The rename of POSIX: `from` takes the name `to` even while other handles
// hold `to` open (they keep the old file), as NTFS does from Windows 10 1809
// on. False where the file system cannot (FAT, many SMB servers, wine).
bool renameLikePosix(const char* from, const char* to) {
  const HANDLE file = CreateFileW(systemName(from).c_str(), DELETE | GENERIC_WRITE,
                                  shareWithEveryone, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::wstring target = systemName(to);
  std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(target.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, target.data(), info->FileNameLength);
  const bool renamed = SetFileInformationByHandle(file, fileRenameInfoEx, info,
                                                  static_cast<DWORD>(buffer.size())) != 0;
  if (renamed) FlushFileBuffers(file);  // the new name written through
  CloseHandle(file);
  return renamed;
}

bool moveOver(const char* from, const char* to) {
  return MoveFileExW(systemName(from).c_str(), systemName(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// The file at `name` is open somewhere, which is why it cannot be replaced.
bool heldOpen(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION;
}

// This process's own handles of the file `name`, closed with their locks.
// The game holds velox.mem locked while it replaces it; where the file
// system has no POSIX rename, the open file cannot be replaced, so its
// handles are given up just before (the game closes them next anyway).
void detachHandlesOf(const char* name) {
  for (FileSlot& file : openFiles) {
    if (file.system == INVALID_HANDLE_VALUE || file.name != name) continue;
    for (const HeldLock& lock : file.locks) systemUnlock(file.system, lock.start, lock.length);
    CloseHandle(file.system);
    file.system = INVALID_HANDLE_VALUE;
    file.locks.clear();
    file.detached = true;
  }
}

// Puts `from` in place of `to` in one step, written through, so the new
// name is on the disk (or the server) when it returns. Where the file system
// has no POSIX rename and `to` is open, this process's own handles of it are
// given up and the move is tried again while other sessions finish their
// short steps on it, for as long as a lock is waited for.
bool renameOver(const char* from, const char* to) {
  if (renameLikePosix(from, to) || moveOver(from, to)) return true;
  if (!heldOpen(GetLastError())) return false;
  detachHandlesOf(to);
  const std::uint64_t deadline =
      millisecondsNow() + static_cast<std::uint64_t>(std::max(fileLockWaitMilliseconds, 0));
  for (;;) {
    if (moveOver(from, to)) return true;
    const DWORD error = GetLastError();
    if (!heldOpen(error) || millisecondsNow() >= deadline) {
      SetLastError(error);
      return false;
    }
    Sleep(5);
  }
}

// The identity of a file, whatever name led to it: the volume and the file's
// id on it (128 bits where the file system has them, as ReFS and recent SMB
// servers do; the 64-bit index elsewhere).
struct FileIdentity {
  std::uint64_t volume = 0;
  std::array<unsigned char, 16> id{};
  bool operator==(const FileIdentity&) const = default;
};

bool identityOf(HANDLE system, FileIdentity& identity) {
  FILE_ID_INFO info{};
  if (GetFileInformationByHandleEx(system, FileIdInfo, &info, sizeof info)) {
    identity.volume = info.VolumeSerialNumber;
    std::memcpy(identity.id.data(), info.FileId.Identifier, identity.id.size());
    return true;
  }
  BY_HANDLE_FILE_INFORMATION classic{};
  if (!GetFileInformationByHandle(system, &classic)) return false;
  identity.volume = classic.dwVolumeSerialNumber;
  const std::uint64_t index = (std::uint64_t{classic.nFileIndexHigh} << 32) | classic.nFileIndexLow;
  std::memcpy(identity.id.data(), &index, sizeof index);
  return true;
}

}  // namespace

std::string fileNameOf(int handle) {
  const FileSlot* file = slotOf(handle);
  return file != nullptr ? file->name : "file";
}

bool fileIsPlain(const char* name) {
  const DWORD attributes = GetFileAttributesW(systemName(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

int fileOpen(const char* name, int& handle) {
  return openNamed(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, handle);
}
int fileOpenRead(const char* name, int& handle) {
  return openNamed(name, GENERIC_READ, OPEN_EXISTING, handle);
}
int fileOpenOrCreate(const char* name, int& handle) {
  return openNamed(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, handle);
}

int fileRead(int handle, void* buffer, std::size_t count, std::size_t& got) {
  processPollSignals();
  got = 0;
  auto* bytes = static_cast<char*>(buffer);
  while (got < count) {
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(count - got, 1u << 30));
    DWORD n = 0;
    if (!ReadFile(systemHandle(handle), bytes + got, ask, &n, nullptr)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return failedOn(handle, fileErrorShortRead);
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
}

int fileWrite(int handle, const void* buffer, std::size_t count) {
  processPollSignals();
  const std::string_view bytes(static_cast<const char*>(buffer), count);
  return writeAll(systemHandle(handle), bytes) ? 0 : failedOn(handle, fileErrorShortWrite);
}

int fileSeek(int handle, std::int64_t position) {
  LARGE_INTEGER to{};
  to.QuadPart = position;
  return SetFilePointerEx(systemHandle(handle), to, nullptr, FILE_BEGIN)
             ? 0
             : failedOn(handle, fileErrorAccessDenied);
}

int fileSize(int handle, std::int64_t& size) {
  LARGE_INTEGER bytes{};
  if (!GetFileSizeEx(systemHandle(handle), &bytes)) return failedOn(handle, fileErrorAccessDenied);
  size = bytes.QuadPart;
  return 0;
}

int fileClose(int handle) {
  fileStepEnds(handle);
  if (handle >= 0 && static_cast<std::size_t>(handle) < openFiles.size() &&
      openFiles[static_cast<std::size_t>(handle)].detached) {
    openFiles[static_cast<std::size_t>(handle)] = FileSlot{};
    return 0;
  }
  FileSlot* file = slotOf(handle);
  if (file == nullptr) {
    fileNoteFailure("file", "Not an open file");
    return fileErrorAccessDenied;
  }
  for (const HeldLock& lock : file->locks) systemUnlock(file->system, lock.start, lock.length);
  const HANDLE system = file->system;
  const std::string name = file->name;
  *file = FileSlot{};
  return CloseHandle(system) ? 0 : failed(name, fileErrorShortWrite);
}

// Cuts the file back (or extends it) to `size` and leaves the file position
// where it was, as ftruncate does.
int fileTruncate(int handle, std::int64_t size) {
  const HANDLE system = systemHandle(handle);
  LARGE_INTEGER here{};
  LARGE_INTEGER end{};
  end.QuadPart = size;
  const LARGE_INTEGER none{};
  if (!SetFilePointerEx(system, none, &here, FILE_CURRENT) ||
      !SetFilePointerEx(system, end, nullptr, FILE_BEGIN) || !SetEndOfFile(system)) {
    const DWORD error = GetLastError();
    SetFilePointerEx(system, here, nullptr, FILE_BEGIN);
    return failedWith(error, fileNameOf(handle), fileErrorShortWrite);
  }
  return SetFilePointerEx(system, here, nullptr, FILE_BEGIN)
             ? 0
             : failedOn(handle, fileErrorShortWrite);
}

// --- The lock calls, on plain offsets and lengths ---

namespace {

int lockNow(int handle, FileLock kind, std::int64_t start, std::int64_t length, bool& taken) {
  taken = false;
  FileSlot* file = slotOf(handle);
  if (file == nullptr) return failedWith(ERROR_INVALID_HANDLE, "file", fileErrorLockViolation);
  // A range this handle holds already is held, as a POSIX lock taken again
  // on the same open file is (Windows would refuse the second one).
  for (const HeldLock& lock : file->locks) {
    if (lock.start == start && lock.length == length && lock.kind == kind) {
      taken = true;
      return 0;
    }
  }
  if (!systemLock(file->system, kind, start, length)) {
    const DWORD error = GetLastError();
    return lockIsBusy(error) ? 0 : failedWith(error, file->name, fileErrorLockViolation);
  }
  file->locks.push_back({start, length, kind});
  taken = true;
  return 0;
}

int unlockWithin(int handle, std::int64_t start, std::int64_t length) {
  FileSlot* file = slotOf(handle);
  if (file == nullptr) return failedWith(ERROR_INVALID_HANDLE, "file", fileErrorLockViolation);
  int result = 0;
  std::erase_if(file->locks, [&](const HeldLock& lock) {
    if (!within(lock, start, length)) return false;
    if (!systemUnlock(file->system, lock.start, lock.length) && result == 0) {
      result = failed(file->name, fileErrorLockViolation);
    }
    return true;
  });
  return result;
}

// Tried with a lock of its own over the range: it is refused while another
// handle holds any lock there. (A lock of this handle within the range
// refuses it too; the game asks only about ranges it does not hold.)
int lockedByOthers(int handle, std::int64_t start, std::int64_t length, bool& locked) {
  const HANDLE system = systemHandle(handle);
  locked = false;
  if (systemLock(system, FileLock::exclusive, start, length)) {
    return systemUnlock(system, start, length) ? 0 : failedOn(handle, fileErrorLockViolation);
  }
  const DWORD error = GetLastError();
  if (!lockIsBusy(error)) return failedWith(error, fileNameOf(handle), fileErrorLockViolation);
  locked = true;
  return 0;
}

}  // namespace

int fileTryLock(int handle, FileLock kind, FileOffset start, ByteCount length, bool& taken) {
  return lockNow(handle, kind, start.value, length.value, taken);
}
int fileUnlock(int handle, FileOffset start, ByteCount length) {
  const int error = unlockWithin(handle, start.value, length.value);
  fileStepEnds(handle);
  return error;
}
int fileRangeLocked(int handle, FileOffset start, ByteCount length, bool& locked) {
  return lockedByOthers(handle, start.value, length.value, locked);
}

int fileIsAtName(int handle, const char* name, bool& same) {
  FileIdentity opened;
  if (!identityOf(systemHandle(handle), opened)) return failedOn(handle, fileErrorAccessDenied);
  // Opened for no access at all: only to ask which file the name leads to.
  const HANDLE named = CreateFileW(systemName(name).c_str(), 0, shareWithEveryone, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (named == INVALID_HANDLE_VALUE) return failed(name, fileErrorAccessDenied);
  FileIdentity atName;
  const bool known = identityOf(named, atName);
  const DWORD error = GetLastError();
  CloseHandle(named);
  if (!known) return failedWith(error, name, fileErrorAccessDenied);
  same = opened == atName;
  return 0;
}

int fileReplace(const char* from, const char* to) {
  if (renameOver(from, to)) return 0;
  const DWORD error = GetLastError();
  if (isDirectory(to)) {
    fileNoteFailure(to, "Is a directory");
    return fileErrorAccessDenied;
  }
  return failedWith(error, to, fileErrorAccessDenied);
}

// --- Whole files written beside the one they replace ---

// A new file beside `beside` (its name and eight random hex digits), the
// bytes written whole and flushed to the disk or the server. It takes the
// permissions every new file of that folder takes, which are the ones the
// file it replaces was given. A failure is reported on `beside`, and
// nothing of the new file is left.
namespace {
// The folder refused the last new file: players may write the files there
// but not create any (fileFolderRefused).
bool folderRefused = false;
}  // namespace

bool fileFolderRefused() {
  return folderRefused;
}

int fileFlush(int handle) {
  return FlushFileBuffers(systemHandle(handle)) ? 0 : failedOn(handle, fileErrorShortWrite);
}

int fileWriteTemporary(const char* beside, std::string_view bytes, std::string& temporary) {
  folderRefused = false;
  HANDLE file = INVALID_HANDLE_VALUE;
  for (int attempt = 0; file == INVALID_HANDLE_VALUE; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x", static_cast<unsigned>(std::random_device{}()));
    temporary = std::string(beside) + suffix;
    file = CreateFileW(systemName(temporary.c_str()).c_str(), GENERIC_WRITE, shareWithEveryone,
                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && (GetLastError() != ERROR_FILE_EXISTS || attempt >= 100)) {
      folderRefused = GetLastError() == ERROR_ACCESS_DENIED;
      return failed(beside, fileErrorAccessDenied);
    }
  }
  const bool written = writeAll(file, bytes) && FlushFileBuffers(file);
  const DWORD error = written ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (written) return 0;
  DeleteFileW(systemName(temporary.c_str()).c_str());
  return failedWith(error == ERROR_SUCCESS ? ERROR_DISK_FULL : error, beside, fileErrorShortWrite);
}

// `from` takes the name `to` only while there is no `to`: a move that may
// not replace is refused where a file of that name exists.
int fileReplaceIfAbsent(const char* from, const char* to, bool& placed) {
  placed =
      MoveFileExW(systemName(from).c_str(), systemName(to).c_str(), MOVEFILE_WRITE_THROUGH) != 0;
  if (placed) return 0;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return 0;
  return failedWith(error, to, fileErrorAccessDenied);
}

// Windows' own client hands byte-range locks to the SMB server of a share,
// and nothing tells a program where a share keeps them to itself: as far as
// the game can know, they reach every machine.
std::string fileMountTable;
bool fileLocksStayOnThisMachine() {
  return false;
}

int fileRemove(const char* name) {
  return DeleteFileW(systemName(name).c_str()) ? 0 : failed(name, fileErrorAccessDenied);
}
