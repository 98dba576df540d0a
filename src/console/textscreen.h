// The text screen: the program's write position and attribute over the
// 80x25 cells, the ColourCode mapping, the video mode and hardware cursor,
// and the console stream route that keeps the cells' attributes.
#pragma once

#include <cstdint>
#include <string_view>

struct TextScreen {
  std::int16_t writeX;     // 1-based column of the next putText; may pass 80
  std::int16_t writeY;     // 1-based row of the next putText
  std::uint8_t attribute;  // attribute byte that putText writes
};
extern TextScreen textScreen;
void resetTextScreen();

// Attribute of a ColourCode: 0 -> 00h, 1-7 -> 07h, 8-15 -> 70h, 16-23 -> 87h,
// 24-255 -> F0h.
std::uint8_t colourAttribute(std::uint8_t code);

std::uint8_t getVideoMode();
void setVideoMode(std::uint8_t mode);
// Sets or clears bit 5 of the cursor's start scan line; the shape is kept.
void showCursor(bool show);
void gotoXY(std::int16_t x, std::int16_t y);
void setColour(std::uint8_t code);
// Characters into the cells from the write position with the current
// attribute; writeX grows by the length. Past column 80 the text runs on into
// the next row, as the cells are one row-major array; past the last cell it
// is dropped.
void putText(std::string_view text);
void clearScreen();
void clearRow(std::uint8_t y);
// Through the standard output stream: at the hardware cursor, attributes kept.
void consoleWrite(std::string_view text);
void consoleWriteLine(std::string_view text = {});
