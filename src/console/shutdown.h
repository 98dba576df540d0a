// The ways out: the orderly end and the run-time error stop.
#pragma once

#include <cstdint>
#include <string_view>

// Sets the video mode back, shows the cursor and ends with the exit code.
[[noreturn]] void shutdown(std::uint8_t videoMode, std::int16_t exitCode);

// "Runtime error NNN at <place>." and the error number as exit code; with a
// detail (the file and the system's reason) "Runtime error 005 at
// openMemberFile (velox.mem: Permission denied).". The terminal is restored
// before the report is printed, so it stays readable.
[[noreturn]] void runtimeError(std::int16_t errorNumber, std::string_view place = {},
                               std::string_view detail = {});

// Every file call is checked at once: a failed one (its DOS error number, 0
// for success) ends the program with the run-time error report, naming the
// file and the system's reason. Called by the member file, the export and
// import, and the ranking report.
void checkFile(int error, std::string_view place);
