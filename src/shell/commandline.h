// The command line: velox [yourname] [options].
#pragma once

#include <string>
#include <string_view>
#include <vector>

constexpr std::size_t argumentLimit = 16;

// Reads the arguments into the session (soundOn, nameArgCount, enteredName).
// Each argument is split at blanks first, as the old command tail was, so a
// quoted "ann bob" is the two names ann and bob. Returns false at the first
// option other than -s or /s (either case): the caller then shows the usage
// text and ends with 1; later arguments are not read.
bool readCommandLine(const std::vector<std::string>& arguments);

// A name argument as the name prompt would have it: its bytes go through the
// keyboard decoder (UTF-8 to code page 437, a character with no such byte as
// the stand-in) and, as the prompt's line editor does, every control key and
// cursor or function key is dropped. So one person is one member, typed or
// given, and no control byte ever reaches a name.
std::string nameFromArgument(std::string_view argument);

// The five usage lines, through the console stream (before the screen is set).
void showUsage();
