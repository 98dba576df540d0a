// The round engine's parts that others use: the set-up and the result share
// the typing area's texts, the banner and the score and time displays; the
// line builder and the key rule are here only so the tests can reach them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The speed scale on row 14, above "0    5    10   15 " on row 15.
inline constexpr std::string_view speedScale = "|----|----|----|-";
// Row 10 during bonus time: 9 spaces, the words, 9 spaces.
inline constexpr std::string_view bonusBanner = "         B O N U S  T I M E ! !         ";
inline constexpr int bannerWidth = 40;
// The round ends at this many misses.
inline constexpr int missLimit = 27;

// The engine's own rules, declared for its tests.
//
// Fills roundState.line with random pool entries below roundState.poolLimit,
// joined by single spaces, as many as fit into 39 characters.
void buildLine();
// True when the codes are equal with bit 5 set in both: letters match in
// either case, and codes 16 to 25 match the digits.
bool keyMatches(std::uint8_t key, std::uint8_t expected);

// Clears row 9 and writes the banner on row 10 (reverse video during bonus
// time), wiping the echo of the line before.
void showBanner(std::int16_t bonusGranted, std::string_view banner);

// The score's magnitude in big digits in the colour of its class: three
// digits at (34, 3), or in GP mode four with the decimal mark at (36, 3).
void showScore(std::int16_t score);
// The seconds left in three big digits at (15, 3) in their time colour.
void showSecondsLeft(std::int16_t seconds);
