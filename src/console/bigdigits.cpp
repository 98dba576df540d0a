// Big digits: each glyph row is one of four patterns of full blocks (DBh) and
// spaces; the spaces are written too, so a digit overwrites its whole box.
#include "console/bigdigits.h"

#include <array>
#include <string_view>

#include "console/textscreen.h"

namespace {
constexpr std::string_view full = "\xDB\xDB\xDB";
constexpr std::string_view sides = "\xDB \xDB";
constexpr std::string_view right = "  \xDB";
constexpr std::string_view left = "\xDB  ";

using Glyph = std::array<std::string_view, 5>;
// Rows run from top to bottom, each exactly three characters wide; bigDigit's steps back rely on
// that width.
constexpr std::array<Glyph, 10> glyphs{{
    {full, sides, sides, sides, full},    // 0
    {right, right, right, right, right},  // 1
    {full, right, full, left, full},      // 2
    {full, right, full, right, full},     // 3
    {sides, sides, full, right, right},   // 4
    {full, left, full, right, full},      // 5
    {full, left, full, sides, full},      // 6
    {full, right, right, right, right},   // 7
    {full, sides, full, sides, full},     // 8
    {full, sides, full, right, right},    // 9
}};

constexpr std::string_view decimalMark = "\x02";

// Takes digits off the low end: 507 with count 3 draws 7, then 0, then 5, each further left. Once
// n reaches 0 the remaining places draw as zeros, and digits above count are dropped.
void drawDigits(std::int16_t n, int count) {
  for (int i = 0; i < count; ++i) {
    bigDigit(static_cast<std::int16_t>(n % 10));
    n = static_cast<std::int16_t>(n / 10);
  }
}
}  // namespace

void bigDigit(std::int16_t d) {
  if (d < 0 || d > 9) return;
  const Glyph& glyph = glyphs[static_cast<std::size_t>(d)];
  for (std::size_t row = 0; row < glyph.size(); ++row) {
    putText(glyph[row]);
    // putText has moved three columns right, so this returns to the glyph's left edge, one row
    // down.
    if (row + 1 < glyph.size()) stepWritePosition(-3, 1);
  }
  // From (x + 3, y + 4) after the last row to (x - 4, y), leaving one blank column between digits.
  stepWritePosition(-7, -4);
}

void bigNumber3(std::int16_t n) {
  drawDigits(n, 3);
}

void bigNumber4(std::int16_t n) {
  stepWritePosition(-1, 5);
  putText(decimalMark);
  // putText already moved the one column back, so only the row needs restoring.
  stepWritePosition(0, -5);
  drawDigits(n, 4);
}
