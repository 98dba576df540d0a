// The ranking report at the end of a session.
#pragma once

// Ranks the members of the mode played on the screen and in the report file,
// waits for a key and ends the program.
[[noreturn]] void showRanking();
