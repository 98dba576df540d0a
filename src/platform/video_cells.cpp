// The cell memory, the hardware cursor and the console stream's teletype rule,
// shared by the terminal and the simulated platform: only showing the cells
// and switching the mode differ between them.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/console_stream.h"
#include "platform/video.h"

namespace {
constexpr std::uint16_t defaultCursorShape = 0x0607;
constexpr std::uint8_t blankAttribute = 0x07;

std::array<std::uint8_t, videoBytes> cells;
int cursorColumn = 0;
int cursorRow = 0;
std::uint16_t cursorShape = defaultCursorShape;

void fillBlank(std::uint8_t* from, std::uint8_t* to) {
  for (std::uint8_t* p = from; p < to; p += 2) {
    p[0] = 0x00;
    p[1] = blankAttribute;
  }
}

// Below the last row the teletype scrolls the screen up by one row.
void newLine() {
  if (++cursorRow < videoRows) return;
  cursorRow = videoRows - 1;
  constexpr int rowBytes = videoColumns * 2;
  std::memmove(cells.data(), cells.data() + rowBytes, videoBytes - rowBytes);
  fillBlank(cells.data() + videoBytes - rowBytes, cells.data() + videoBytes);
}

void putCharacter(std::uint8_t character) {
  cells[videoCell(cursorRow, cursorColumn) * 2] = character;
  if (++cursorColumn == videoColumns) {
    cursorColumn = 0;
    newLine();
  }
}

}  // namespace

std::uint8_t* videoMemory() {
  return cells.data();
}

void videoResetCells() {
  fillBlank(cells.data(), cells.data() + videoBytes);
  cursorColumn = 0;
  cursorRow = 0;
  cursorShape = defaultCursorShape;
}

void videoSetCursorPosition(int column, int row) {
  cursorColumn = std::clamp(column, 0, videoColumns - 1);
  cursorRow = std::clamp(row, 0, videoRows - 1);
}
int videoCursorColumn() {
  return cursorColumn;
}
int videoCursorRow() {
  return cursorRow;
}
std::uint16_t videoCursorShape() {
  return cursorShape;
}
void videoSetCursorShape(std::uint16_t shape) {
  cursorShape = shape;
}

void consoleStreamToCells(std::string_view text) {
  for (const char c : text) {
    const auto character = static_cast<std::uint8_t>(c);
    switch (character) {
      case '\r':
        cursorColumn = 0;
        break;
      case '\n':
        newLine();
        break;
      case '\b':
        if (cursorColumn > 0) --cursorColumn;
        break;
      case 0x07:  // the bell makes no mark
        break;
      default:
        putCharacter(character);
    }
  }
}

void consoleStreamWrite(std::string_view text) {
  if (videoScreenIsSet()) {
    consoleStreamToCells(text);
  } else {
    consoleStreamToOutput(text);
  }
}
