// Turning a player away: the lines that say why a member cannot play under
// that name, under the name prompt or at a round, and the end of the session
// when no other name can be tried. The sign-in and the round share them.
#pragma once

#include <string_view>

#include "members/memberfile.h"

// The lines that turn a player away, after the name and " : ". The name has
// eight characters and starts at column 10, so each line ends by column 40
// and the smallest screen shows it whole.
inline constexpr std::string_view playingElsewhereText = "playing elsewhere";
inline constexpr std::string_view memberFileFullText = "velox.mem is full";
inline constexpr std::string_view goneFromNewFileText = "not in the new file";
// On row 10, above the line, when velox.mem was replaced during the session.
inline constexpr std::string_view replacedText = "velox.mem replaced meanwhile";

// The line that says why the player cannot play under that name, under the
// name prompt.
void showRefusal(std::string_view why);
// The line, a key, and exit code 1: with the name from the command line, or
// at a round, there is no other name to try.
[[noreturn]] void turnAway(std::string_view why);

// After a round's update of the player's record (updateMember): returns when
// the record was written; otherwise velox.mem was replaced meanwhile and the
// member cannot go on in it: that is said, and the player turned away.
void goOnAfterUpdate(UpdateResult result);
