// The keys a front end has taken and the game has not read yet, in the
// bytes of the keyboard service: a 0 and the scan code after it are one key.
#pragma once

#include <string_view>

// Queues the keys in the order typed. `act`, when given, sees each whole
// key first: one it returns true for is acted on by the front end (the
// terminal's Ctrl-Z) and not queued.
void keyQueueAdd(std::string_view keys, bool (*act)(std::string_view key) = nullptr);
// Keys queued and not yet read.
bool keyQueueReady();
