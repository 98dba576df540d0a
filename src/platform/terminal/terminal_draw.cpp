// Drawing on the terminal named by TERM: keeps what the terminal shows and
// hands it to the renderer (terminal_render.cpp) with the cells wanted, so
// only what changed is sent. Everything drawn waits for drawSend, which
// sends it in one write.
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_render.h"
#include "platform/video.h"

namespace {

struct TerminalDrawing {
  TerminalCapabilities capabilities;
  TerminalSize size;
  std::array<std::uint8_t, videoBytes> shownCells{};
  ScreenImage shown{shownCells.data()};
  std::string out;  // what goes out at the next drawSend
};
TerminalDrawing drawing;

ScreenImage imageOf(const std::uint8_t* cells, bool cursorShown, int cursorRow, int cursorColumn) {
  return ScreenImage{cells, cursorShown, cursorRow, cursorColumn};
}

// What was drawn is what the terminal shows now, cells it cannot show
// included.
void takeAsShown(const ScreenImage& wanted) {
  std::memcpy(drawing.shownCells.data(), wanted.cells, videoBytes);
  drawing.shown = shownAs(wanted, drawing.size);
  drawing.shown.cells = drawing.shownCells.data();
}

}  // namespace

bool drawLoad() {
  const char* type = std::getenv("TERM");
  drawing.capabilities.utf8 = terminalLocaleIsUtf8();
  return type != nullptr && *type != '\0' && terminfoRead(type, drawing.capabilities);
}

int drawEntryRows() {
  return drawing.capabilities.rows;
}

int drawEntryColumns() {
  return drawing.capabilities.columns;
}

void drawSetSize(int rows, int columns) {
  drawing.size = {rows, columns};
}

void drawTake() {
  drawing.out += renderTake(drawing.capabilities);
}

void drawWhole(const std::uint8_t* cells, bool cursorShown, int cursorRow, int cursorColumn) {
  ScreenImage wanted = imageOf(cells, cursorShown, cursorRow, cursorColumn);
  drawing.out += renderWhole(drawing.capabilities, wanted, drawing.size);
  takeAsShown(wanted);
}

void drawCells(const std::uint8_t* cells, bool cursorShown, int cursorRow, int cursorColumn) {
  ScreenImage wanted = imageOf(cells, cursorShown, cursorRow, cursorColumn);
  drawing.out += renderFrame(drawing.capabilities, drawing.shown, wanted, drawing.size);
  takeAsShown(wanted);
}

std::string drawGiveBack() {
  return renderGiveBack(drawing.capabilities, drawing.size);
}

void drawSend() {
  terminalWriteAll(drawing.out);
  drawing.out.clear();
}
