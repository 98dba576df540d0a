// How a cell of the palmtop's monochrome text screen looks, whatever front
// end draws it: which glyph, and whether it is light on dark or dark on
// light, bright and blinking. Each front end turns the look into its own
// terms (terminal attributes, console colours, pixels).
#pragma once

#include <cstdint>

struct CellLook {
  std::uint8_t character;  // the code page 437 glyph drawn
  bool reverse;            // a light background: dark on light
  bool bright;             // the foreground's intensity bit (08h)
  bool blink;              // the blink bit (80h)

  friend bool operator==(const CellLook&, const CellLook&) = default;
};

// Dark on dark shows nothing, as a plain blank does, and 00h is drawn as a
// blank: both look like a blank of plain light on dark. Any background but
// the light one (70h) is dark.
constexpr CellLook cellLook(std::uint8_t character, std::uint8_t attribute) {
  const bool reverse = (attribute & 0x70) == 0x70;
  const bool unseen = !reverse && (attribute & 0x07) == 0;
  if (unseen || character == 0) character = ' ';
  if (unseen) return {character, false, false, false};
  return {character, reverse, (attribute & 0x08) != 0, (attribute & 0x80) != 0};
}
