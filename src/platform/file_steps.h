// What the two files services (system/posix/posix_files.cpp over POSIX,
// system/win32/windows_files.cpp over Win32) and file_steps.cpp, the part of
// the service that makes no system call of its own, give each other.
#pragma once

#include <string>
#include <string_view>

// A step's lock is let go on the handle (fileUnlock, fileClose): the signals
// its fileLock held back are acted on again. In file_steps.cpp.
void fileStepEnds(int handle);

// The name the handle was opened with, for the report of a failure on it
// ("file" for a handle that is not open). In each files service.
std::string fileNameOf(int handle);

// Records the system's last error on the named file for the report of the
// failure, and gives its DOS error number: `otherwise` for an error with
// none of its own. In each files service.
int fileFailed(std::string_view name, int otherwise);
// The same on an open handle, and the refusal of a name that is no plain
// file (a folder, a device). In file_steps.cpp.
int fileFailedOn(int handle, int otherwise);
int fileNotRegular(const char* name);

// Whether the last fileWriteTemporary or fileReplace failed because the
// folder refuses a new file or a rename there, where the file itself may
// still be written in place. In each files service.
bool fileFolderRefused();
