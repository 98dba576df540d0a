// What the two files services (files.cpp over POSIX, windows/windows_files.cpp
// over Win32) and file_steps.cpp, the part of the service that makes no
// system call of its own, give each other.
#pragma once

#include <string>

// A step's lock is let go on the handle (fileUnlock, fileClose): the signals
// its fileLock held back are acted on again. In file_steps.cpp.
void fileStepEnds(int handle);

// The name the handle was opened with, for the report of a failure on it
// ("file" for a handle that is not open). In each files service.
std::string fileNameOf(int handle);

// Whether the last fileWriteTemporary or fileReplace failed because the
// folder refuses a new file or a rename there, where the file itself may
// still be written in place. In each files service.
bool fileFolderRefused();
