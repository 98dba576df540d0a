// The game's fixed scales: the miss penalty and the score it makes, rank
// titles by title score, the colour classes of the score and of the seconds
// left, and the length of the bonus time. Each is a pure function.
//
// Called by the round (set-up, engine, result) and the ranking report.
#pragma once

#include <cstdint>
#include <string_view>

// Each miss costs 50 points in Grand-Prix mode, 1 otherwise.
constexpr std::int32_t missPenalty(bool gp) {
  return gp ? 50 : 1;
}
// A round's score: hits less the penalty for each miss, as a 16-bit number.
constexpr std::int16_t roundScore(std::int32_t hits, std::int32_t misses, bool gp) {
  return static_cast<std::int16_t>(hits - missPenalty(gp) * misses);
}

// The score that picks a rank title and a fanfare: the score itself, or in
// Grand-Prix mode the score divided by 6, truncated toward zero.
std::int16_t titleScore(std::int16_t score, bool gp);

// "Cadet" to "Marshal of VELOX", at most 16 characters.
std::string_view rankTitle(std::int16_t titleScore);

// The ColourCode of the score's class (the raw score, also in Grand-Prix
// mode); console/textscreen.h's scoreColour sets it.
std::uint8_t scoreColourCode(std::int16_t score);

// The ColourCode of the seconds left.
std::uint8_t timeColour(std::int16_t seconds);

// Bonus seconds granted at the given score: 3, 5 or 10.
std::int16_t bonusSeconds(std::int16_t score);
