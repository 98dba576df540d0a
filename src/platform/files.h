// Files service: DOS file calls on names in the current directory.
//
// POSIX underneath, the same for the terminal and the simulated platform (the
// simulation runs in a temporary directory). Every failure is reported as the
// DOS error number the game speaks of: not found 2, path not found 3, too
// many open files 4, access denied 5 (read-only file, directory, permission),
// short read 100, short write or full disk 101. 0 means success.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int fileErrorNotFound = 2;
constexpr int fileErrorPathNotFound = 3;
constexpr int fileErrorTooManyOpen = 4;
constexpr int fileErrorAccessDenied = 5;
constexpr int fileErrorShortRead = 100;
constexpr int fileErrorShortWrite = 101;

// True when a plain file (not a directory or anything else) of that name exists.
bool fileIsPlain(const char* name);

// Opens an existing file for reading and writing.
int fileOpen(const char* name, int& handle);
// Opens an existing file for reading only.
int fileOpenRead(const char* name, int& handle);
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

// Puts the file `from` in place of `to` in one step (rename). Used where a
// file is rebuilt beside the one it replaces, so a failure loses nothing.
int fileReplace(const char* from, const char* to);
int fileRemove(const char* name);
