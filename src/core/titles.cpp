// Rank titles, score and time colour classes and bonus time as tables of
// (lower bound, value) rows in ascending order of bound: a number takes the
// value of the last row whose bound it reaches. The first row of each table
// starts at the smallest 16-bit number, so every number has a row.
#include "core/titles.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

namespace {

template <typename Value>
struct ScaleRow {
  std::int16_t from;
  Value value;
};

constexpr std::int16_t lowest = std::numeric_limits<std::int16_t>::min();

constexpr std::array<ScaleRow<std::string_view>, 12> titleRows{{
    {lowest, "Cadet"},
    {100, "Pilot Officer"},
    {120, "Flying Officer"},
    {140, "Lieutenant"},
    {160, "Squadron Leader"},
    {180, "Wing Commander"},
    {200, "Captain"},
    {220, "Commodore"},
    {240, "Vice Marshal"},
    {260, "Marshal"},
    {280, "Chief Marshal"},
    {300, "Marshal of VELOX"},
}};

constexpr std::array<ScaleRow<std::uint8_t>, 8> scoreColourRows{{
    {lowest, 20},
    {0, 1},
    {100, 3},
    {150, 2},
    {200, 6},
    {250, 5},
    {300, 4},
    {400, 7},
}};

constexpr std::array<ScaleRow<std::uint8_t>, 4> timeColourRows{{
    {lowest, 20},
    {6, 4},
    {11, 3},
    {31, 2},
}};

constexpr std::array<ScaleRow<std::int16_t>, 3> bonusRows{{
    {lowest, 3},
    {200, 5},
    {250, 10},
}};

template <typename Value, std::size_t count>
constexpr Value lookUp(const std::array<ScaleRow<Value>, count>& rows, std::int16_t number) {
  Value value = rows.front().value;
  for (const ScaleRow<Value>& row : rows) {
    if (number < row.from) break;
    value = row.value;
  }
  return value;
}

}  // namespace

std::int16_t titleScore(std::int16_t score, bool gp) {
  return gp ? static_cast<std::int16_t>(score / 6) : score;
}

std::string_view rankTitle(std::int16_t titleScore) {
  return lookUp(titleRows, titleScore);
}

std::uint8_t scoreColourCode(std::int16_t score) {
  return lookUp(scoreColourRows, score);
}

std::uint8_t timeColour(std::int16_t seconds) {
  return lookUp(timeColourRows, seconds);
}

std::int16_t bonusSeconds(std::int16_t score) {
  return lookUp(bonusRows, score);
}
