// The window's picture as a pure function: the 80x25 cells, the blink phase
// and the cursor go in, 640x200 pixels come out, drawn as the old machine's
// text screen drew them. Nothing here asks the system anything, so every
// attribute and phase is tested against the font table alone; the window
// only scales the picture up and presents it.
#pragma once

#include <cstdint>
#include <span>

#include "platform/video.h"

constexpr int rasterWidth = videoColumns * 8;  // 640
constexpr int rasterHeight = videoRows * 8;    // 200
constexpr int rasterPixels = rasterWidth * rasterHeight;

// Pixels as 0xRRGGBB: the text screen has two shades.
constexpr std::uint32_t rasterDark = 0x000000;
constexpr std::uint32_t rasterLight = 0xAAAAAA;

struct RasterFrame {
  const std::uint8_t* cells = nullptr;  // videoBytes: character and attribute, row after row
  bool blinkOn = true;                  // blinking cells show their characters
  bool cursorShown = false;             // the program shows the cursor ...
  bool cursorOn = true;                 // ... and it is in its lit phase
  int cursorRow = 0, cursorColumn = 0;
  std::uint16_t cursorShape = 0x0607;  // start scan line high, end scan line low
};

// Draws the whole frame.
void rasterDraw(const RasterFrame& frame, std::span<std::uint32_t, rasterPixels> pixels);

// The shades a cell's attribute gives, as a monochrome text mode (and the
// terminal's renderer) reads it: a background of 7 (bits 4-6 all set) is
// reverse video, dark on light; any other background is dark, with the
// foreground lit where any of bits 0-2 is. Bit 7 blinks the foreground (in
// the off phase it takes the background's shade).
struct CellShades {
  std::uint32_t foreground, background;
};
CellShades rasterShades(std::uint8_t attribute, bool blinkOn);

// The scan lines of a cell the cursor covers, one bit a line (bit 0 the top):
// from the start line to the end line, or, when the start lies below the end,
// from the top to the end and from the start to the bottom, as a text mode
// wraps it; lines past the cell's eighth show nothing. Bit 5 of the start line
// hides it.
std::uint8_t rasterCursorLines(std::uint16_t shape);

// The blink phases, counted in frames of a 60 Hz display from the window's
// start: blinking cells are on for 16 frames and off for 16, the cursor
// twice as fast. `milliseconds` counts from the start.
constexpr int blinkFramesPerPhase = 16;
constexpr int cursorFramesPerPhase = 8;
bool rasterPhaseOn(std::int64_t milliseconds, int framesPerPhase);
// The first millisecond after `milliseconds` at which that phase changes.
std::int64_t rasterNextPhaseChange(std::int64_t milliseconds, int framesPerPhase);

// Where the picture goes in a window: the largest whole-number scale that
// fits (at least 1), centred, the rest of the window dark.
struct Placement {
  int scale = 1;
  int x = 0, y = 0, width = rasterWidth, height = rasterHeight;
};
Placement rasterPlacement(int windowWidth, int windowHeight);
