// The command line: velox [yourname] [options].
#pragma once

#include <string>
#include <vector>

constexpr std::size_t argumentLimit = 16;

// Reads the arguments into the session (soundOn, nameArgCount, enteredName).
// Returns false at the first option other than -s or /s (either case): the
// caller then shows the usage text and ends with 1; later arguments are not read.
bool readCommandLine(const std::vector<std::string>& arguments);

// The five usage lines, through the console stream (before the screen is set).
void showUsage();
