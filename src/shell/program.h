// The entry point of the game, shared by the real binary and the tests.
#pragma once

#include <string>
#include <vector>

// Start-up in order: streams, random seed, defaults, command line, screen,
// session. Never returns normally: every end goes through the process service.
[[noreturn]] void runProgram(const std::vector<std::string>& arguments);
