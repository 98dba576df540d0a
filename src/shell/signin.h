// The sign-in: a name becomes a player.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Returns when a player is signed in; may end the program (Quit, the
// maintenance names).
void signIn();
void welcomeScreen();
// Letters a to z in capitals; every other character unchanged.
std::string upperName(std::string_view text);
// Eight characters, capitals, blank-filled; "GUEST   " and ".GUEST  " for
// an empty name and for "." alone.
std::string normaliseName(std::string_view text);
// "OK? (Yes/No/Quit)": true for Yes, false for No; Quit ends with 0.
bool confirmSignIn(std::uint8_t videoMode);

// Row 2 of the sign-in, on a share whose locks stay on this machine: two
// sessions on two machines could then play one member at once or lose a
// new member. With the name from the command line the sign-in holds it on
// the screen for a second or two before the round.
inline constexpr std::string_view othersUnseenText = "Players on other machines not seen here";
