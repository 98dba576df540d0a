// Console stream service: DOS standard output (file handle 1).
//
// While mode 7 owns the screen, text goes into the cells by the teletype
// rule: each character into the cell under the hardware cursor keeping that
// cell's attribute, the cursor one column on; CR to column 1, LF one row down.
// Before the screen is set (the usage text) and after it is restored (the
// run-time error report), the bytes go to the real standard output.
#pragma once

#include <string_view>

// Called by consoleWrite / consoleWriteLine and the keyboard echo.
void consoleStreamWrite(std::string_view text);

// The stream when no screen is set: the real standard output, or the
// simulation's capture.
void consoleStreamToOutput(std::string_view text);
