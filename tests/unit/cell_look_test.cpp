// The one look of a cell every front end draws: the attribute bytes the game
// writes, and the ones that must not show what they hold.
#include "platform/cell_look.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct LookCase {
  std::uint8_t character, attribute;
  CellLook look;
  const char* what;
};

constexpr bool R = true, _ = false;

constexpr LookCase lookCases[] = {
    {'A', 0x07, {'A', _, _, _}, "light on dark"},
    {'A', 0x0F, {'A', _, R, _}, "bright"},
    {'A', 0x70, {'A', R, _, _}, "dark on light"},
    {'A', 0x78, {'A', R, R, _}, "bright, dark on light"},
    {'A', 0x87, {'A', _, _, R}, "blinking"},
    {'A', 0xF0, {'A', R, _, R}, "blinking, dark on light"},
    {'A', 0x17, {'A', _, _, _}, "a dark background other than black is dark"},
    {'A', 0x00, {' ', _, _, _}, "dark on dark hides the glyph"},
    {'A', 0x08, {' ', _, _, _}, "the intensity alone shows nothing"},
    {'A', 0x88, {' ', _, _, _}, "nor does blinking dark on dark"},
    {'A', 0x10, {' ', _, _, _}, "dark on another dark background"},
    {0x00, 0x07, {' ', _, _, _}, "00h is a blank"},
    {0x00, 0x70, {' ', R, _, _}, "a 00h of a light bar stays light"},
    {0xDB, 0x07, {0xDB, _, _, _}, "a block glyph is kept"},
};

TEST(CellLook, EachAttributeLooksAsThePalmtopShowedIt) {
  for (const LookCase& c : lookCases) {
    EXPECT_EQ(cellLook(c.character, c.attribute), c.look) << c.what;
  }
}

}  // namespace
