// The entry point of the game, shared by the real binary and the tests.
#pragma once

#include <string>
#include <vector>

// Start-up in order: streams, random seed, defaults, command line, screen,
// session. Never returns normally: every end goes through the process service.
[[noreturn]] void runProgram(const std::vector<std::string>& arguments);

// runProgram with main's arguments, as the platform reads them in UTF-8.
[[noreturn]] void runProgramFromCommandLine(int argc, char** argv);

// Every record of the game back to its start value: the session, the text
// screen, the tick timer, the round and the member file (a file left open is
// closed). Called by start-up and by the test fixtures, so a new record needs
// one line here and nowhere else. The random generator is not a record: every
// run seeds it.
void resetGameState();

// The session: sign-in, rounds while the player answers Y, then the ranking.
// Never returns.
[[noreturn]] void runSession();
