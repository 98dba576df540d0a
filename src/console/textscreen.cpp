// The text screen over the platform's cell memory: the write position, the
// current attribute and the two routes to the screen.
#include "console/textscreen.h"

#include <array>

#include "core/titles.h"
#include "platform/console_stream.h"
#include "platform/video.h"

// Screen text takes one of two routes. putText stores characters and attributes straight into the
// cells at the position and colour kept in this record, so gotoXY and setColour come before it.
// consoleWrite ignores the record and writes at the hardware cursor. Only gotoXY brings the two
// positions together, since putText and stepWritePosition leave the cursor behind.
TextScreen textScreen;

void resetTextScreen() {
  textScreen = {};
}

namespace {
struct ColourRange {
  std::uint8_t lowestCode;
  std::uint8_t attribute;
};
// Each range runs from its lowest code up to the next range's lowest minus 1.
constexpr std::array colourRanges{
    ColourRange{0, 0x00},   // invisible
    ColourRange{1, 0x07},   // normal
    ColourRange{8, 0x70},   // reverse video
    ColourRange{16, 0x87},  // normal, blinking
    ColourRange{24, 0xF0},  // reverse video, blinking
};

constexpr int cellCount = videoColumns * videoRows;

// Has no bounds check: callers must keep first and count inside the cells.
void blankCells(int first, int count) {
  std::uint8_t* cells = videoMemory();
  for (int i = first; i < first + count; ++i) {
    cells[i * 2] = 0x00;
    cells[i * 2 + 1] = 0x07;
  }
}
}  // namespace

std::uint8_t colourAttribute(std::uint8_t code) {
  std::uint8_t attribute = colourRanges[0].attribute;
  for (const ColourRange& range : colourRanges) {
    // No break: the last range reached wins, so the table must stay ascending. Code 20 passes 0,
    // 1, 8 and 16 but not 24, giving 0x87.
    if (code >= range.lowestCode) attribute = range.attribute;
  }
  return attribute;
}

std::uint8_t getVideoMode() {
  return videoGetMode();
}
void setVideoMode(std::uint8_t mode) {
  videoSetMode(mode);
}

void showCursor(bool show) {
  const std::uint16_t shape = videoCursorShape();
  videoSetCursorShape(show ? shape & ~videoCursorHidden : shape | videoCursorHidden);
}

void gotoXY(std::int16_t x, std::int16_t y) {
  textScreen.writeX = x;
  textScreen.writeY = y;
  videoSetCursorPosition(x - 1, y - 1);
}

void stepWritePosition(int dx, int dy) {
  textScreen.writeX = static_cast<std::int16_t>(textScreen.writeX + dx);
  textScreen.writeY = static_cast<std::int16_t>(textScreen.writeY + dy);
}

void setColour(std::uint8_t code) {
  textScreen.attribute = colourAttribute(code);
}

void scoreColour(std::int16_t score) {
  setColour(scoreColourCode(score));
}

void putText(std::string_view text) {
  std::uint8_t* cells = videoMemory();
  // Turns the 1-based position into a 0-based cell: column 79 of row 2 gives 80 + 78 = 158.
  const int first = (textScreen.writeY - 1) * videoColumns + (textScreen.writeX - 1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int cell = first + static_cast<int>(i);
    // Skips instead of stopping, so a text that starts before the first cell still shows its later
    // characters.
    if (cell < 0 || cell >= cellCount) continue;
    cells[cell * 2] = static_cast<std::uint8_t>(text[i]);
    cells[cell * 2 + 1] = textScreen.attribute;
  }
  // Counts dropped characters too, and writeY stays: column 81 of row 1 is the first cell of row
  // 2.
  textScreen.writeX = static_cast<std::int16_t>(textScreen.writeX + static_cast<int>(text.size()));
}

void putTextAt(int x, int y, std::uint8_t colour, std::string_view text) {
  gotoXY(static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  setColour(colour);
  putText(text);
}

void clearScreen() {
  blankCells(0, cellCount);
  textScreen.attribute = 0x07;
  gotoXY(1, 1);
}

void clearRow(std::uint8_t y) {
  // Row 0 would otherwise start blanking at cell -80.
  if (y < 1 || y > videoRows) return;
  blankCells((y - 1) * videoColumns, videoColumns);
}

void consoleWrite(std::string_view text) {
  consoleStreamWrite(text);
}

void consoleWriteLine(std::string_view text) {
  consoleStreamWrite(text);
  consoleStreamWrite("\r\n");
}
