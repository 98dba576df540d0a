// Who may play under a name: the lines that turn a player away, and a new
// member's entry into the member file.
#pragma once

#include <string_view>

// The lines that turn a player away, after the name and " : ".
inline constexpr std::string_view playingElsewhereText = "already playing in another session";
inline constexpr std::string_view memberFileFullText = "velox.mem is full, no new member";

// The line that says why the player cannot play under that name, under the
// name prompt.
void showRefusal(std::string_view why);
// The line, a key, and exit code 1: with the name from the command line, or
// at a new member's first round, there is no other name to try.
[[noreturn]] void turnAway(std::string_view why);

// At a new member's first round: appends the record (true), or finds that
// another session added the same name meanwhile; then the record is the
// player's (false), unless that session still plays: the player is turned
// away with the line and exit code 1, as when the file is full.
bool enterNewMember();
