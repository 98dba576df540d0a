// The renderer (see render.h): compares what the terminal shows with
// the cells wanted and writes the control strings and glyphs that make them
// equal, row by row, left to right.
//
// Cells are compared by their look, so a change the terminal cannot show
// (00h for a blank, a hidden character for another) sends nothing. Beside
// the drawing sit the choices: which attributes a cell is drawn with
// (chooseAttributes), when the cursor must be moved (moveTo), and when a
// clear pays (clearingRowPays, clearingScreenPays).
#include "platform/render.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/video.h"

namespace {

enum Attribute : unsigned {
  attributeBold = 1,
  attributeReverse = 2,
  attributeBlink = 4,
  attributeStandout = 8,
};

// A cell as the terminal shows it: the byte whose glyph is drawn and the
// attributes, in one number, so cells that look the same compare equal.
using CellLook = std::uint16_t;
constexpr CellLook blankLook = ' ';

// The terminal's cursor and modes while a frame is drawn.
struct Pen {
  int row = -1, column = -1;  // -1: not known
  unsigned attributes = 0;
  bool lineDrawing = false;
};

// What one cell sends: its glyph, and whether it is meant in the
// line-drawing set.
struct Glyph {
  std::string text;
  bool lineDrawing = false;
};

// The attributes an attribute byte is drawn with: a light background is
// reverse video, bright is bold. Blinking marks the player's own row and
// several fields, and many terminals show no blinking (some have none,
// others turn it off), so blinking cells are bold too, or in standout where
// the terminal has no bold. What the terminal cannot turn off again is never
// turned on.
unsigned chooseAttributes(const TerminalCapabilities& terminal, std::uint8_t attribute) {
  if (terminal.normal.empty()) return 0;
  unsigned chosen = 0;
  if ((attribute & 0x70) == 0x70) {
    chosen |= attributeReverse;
  } else if (attribute & 0x08) {
    chosen |= attributeBold;
  }
  if (attribute & 0x80) {
    chosen |= attributeBlink | (terminal.bold.empty() ? attributeStandout : attributeBold);
  }
  return chosen;
}

// Dark on dark shows nothing, as a plain blank does; 00h is drawn blank.
CellLook lookOf(const TerminalCapabilities& terminal, const std::uint8_t* cell) {
  std::uint8_t character = cell[0];
  std::uint8_t attribute = cell[1];
  bool invisible = (attribute & 0x07) == 0 && (attribute & 0x70) != 0x70;
  if (invisible || character == 0) character = ' ';
  unsigned attributes = invisible ? 0 : chooseAttributes(terminal, attribute);
  return static_cast<CellLook>(character | attributes << 8);
}

// The code page 437 glyph as UTF-8; without UTF-8, the terminal's line
// drawing or an ASCII stand-in, one column wide either way.
Glyph glyphOf(const TerminalCapabilities& terminal, CellLook look) {
  auto byte = static_cast<std::uint8_t>(look & 0xFF);
  Glyph glyph;
  if (terminal.utf8) {
    appendUtf8(glyph.text, cp437ToUnicode(byte));
    return glyph;
  }
  char vt100 = cp437LineDrawing(byte);
  char drawn =
      terminal.lineDrawingOn.empty() ? 0 : terminal.lineDrawing[static_cast<unsigned char>(vt100)];
  glyph.lineDrawing = drawn != 0;
  glyph.text = drawn != 0 ? drawn : cp437AsciiStandIn(byte);
  return glyph;
}

void setLineDrawing(std::string& out, Pen& pen, const TerminalCapabilities& terminal, bool on) {
  if (pen.lineDrawing == on) return;
  out += on ? terminal.lineDrawingOn : terminal.lineDrawingOff;
  pen.lineDrawing = on;
}

// Attributes are turned on one by one, and off only all together.
void setAttributes(std::string& out, Pen& pen, const TerminalCapabilities& terminal,
                   unsigned wanted) {
  if (wanted == pen.attributes) return;
  if (pen.attributes & ~wanted) {
    out += terminal.normal;
    pen.attributes = 0;
    // Some terminals leave line drawing with the attributes, some do not.
    if (pen.lineDrawing) out += terminal.lineDrawingOff;
    pen.lineDrawing = false;
  }
  unsigned adding = wanted & ~pen.attributes;
  if (adding & attributeBold) out += terminal.bold;
  if (adding & attributeReverse) out += terminal.reverse;
  if (adding & attributeBlink) out += terminal.blink;
  if (adding & attributeStandout) out += terminal.standout;
  pen.attributes = wanted;
}

// The cursor to the cell by its address, unless it stands there after the
// last cell drawn.
void moveTo(std::string& out, Pen& pen, const TerminalCapabilities& terminal, int row, int column) {
  if (pen.row == row && pen.column == column) return;
  if (!terminal.moveInAttributes) setAttributes(out, pen, terminal, 0);
  out += terminal.cellAddresses[videoCell(row, column)];
  pen.row = row;
  pen.column = column;
}

// After a character in the last column the terminal either waits to wrap or
// has wrapped already: the next motion goes by address.
void drawCell(std::string& out, Pen& pen, const TerminalCapabilities& terminal, CellLook look,
              TerminalSize size) {
  Glyph glyph = glyphOf(terminal, look);
  setAttributes(out, pen, terminal, look >> 8);
  setLineDrawing(out, pen, terminal, glyph.lineDrawing);
  out += glyph.text;
  if (++pen.column >= size.columns) pen.row = pen.column = -1;
}

// The looks of all cells, row after row.
using Looks = std::array<CellLook, videoRows * videoColumns>;

void lookAll(Looks& looks, const TerminalCapabilities& terminal, const std::uint8_t* cells) {
  for (std::size_t at = 0; at < looks.size(); ++at) looks[at] = lookOf(terminal, cells + at * 2);
}

// Blanking the rest of a row with one control string pays where all of it is
// to be blank and more of it is not yet than the string is long.
bool clearingRowPays(const TerminalCapabilities& terminal, const CellLook* shownRow,
                     const CellLook* wantedRow, int column, int columns) {
  if (terminal.clearToEnd.empty()) return false;
  int toBlank = 0;
  for (int at = column; at < columns; ++at) {
    if (wantedRow[at] != blankLook) return false;
    if (shownRow[at] != blankLook) ++toBlank;
  }
  return toBlank > static_cast<int>(terminal.clearToEnd.size());
}

// Clearing the screen first pays when fewer cells are to show something than
// are to change.
bool clearingScreenPays(const Looks& shown, const Looks& wanted, int rows, int columns) {
  int changing = 0, showing = 0;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::size_t at = videoCell(row, column);
      changing += shown[at] != wanted[at];
      showing += wanted[at] != blankLook;
    }
  }
  return showing < changing;
}

// A terminal that moves on as soon as its last cell is written would scroll:
// that cell is never drawn.
bool isUnwritableCorner(const TerminalCapabilities& terminal, TerminalSize size, int row,
                        int column) {
  return terminal.autoMargins && !terminal.wrapPending && row == size.rows - 1 &&
         column == size.columns - 1;
}

void drawRow(std::string& out, Pen& pen, const TerminalCapabilities& terminal,
             const CellLook* shownRow, const CellLook* wantedRow, int row, int columns,
             TerminalSize size) {
  for (int column = 0; column < columns; ++column) {
    if (wantedRow[column] == shownRow[column]) continue;
    if (isUnwritableCorner(terminal, size, row, column)) continue;
    if (clearingRowPays(terminal, shownRow, wantedRow, column, columns)) {
      moveTo(out, pen, terminal, row, column);
      setAttributes(out, pen, terminal, 0);
      out += terminal.clearToEnd;
      return;
    }
    moveTo(out, pen, terminal, row, column);
    drawCell(out, pen, terminal, wantedRow[column], size);
  }
}

bool sameCursor(const ScreenImage& a, const ScreenImage& b) {
  return a.cursorShown == b.cursorShown &&
         (!a.cursorShown || (a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn));
}

}  // namespace

ScreenImage shownAs(ScreenImage image, TerminalSize size) {
  image.cursorShown = image.cursorShown && image.cursorRow >= 0 &&
                      image.cursorRow < std::min(size.rows, videoRows) && image.cursorColumn >= 0 &&
                      image.cursorColumn < std::min(size.columns, videoColumns);
  return image;
}

std::string renderFrame(const TerminalCapabilities& terminal, const ShownImage& shownImage,
                        const WantedImage& wantedImage, TerminalSize size) {
  const int rows = std::min(size.rows, videoRows);
  const int columns = std::min(size.columns, videoColumns);
  const ScreenImage& shown = shownImage.image;
  const ScreenImage wanted = shownAs(wantedImage.image, size);
  bool cellsSame = std::memcmp(shown.cells, wanted.cells, videoBytes) == 0;
  if (cellsSame && sameCursor(shown, wanted)) return {};

  std::string out;
  Pen pen;
  if (shown.cursorShown && !wanted.cursorShown) out += terminal.hideCursor;
  if (!cellsSame) {
    Looks shownLooks, wantedLooks;
    lookAll(shownLooks, terminal, shown.cells);
    lookAll(wantedLooks, terminal, wanted.cells);
    if (!terminal.clearScreen.empty() &&
        clearingScreenPays(shownLooks, wantedLooks, rows, columns)) {
      out += terminal.normal;
      out += terminal.clearScreen;
      shownLooks.fill(blankLook);
      pen.row = pen.column = 0;
    }
    for (int row = 0; row < rows; ++row) {
      drawRow(out, pen, terminal, &shownLooks[videoCell(row, 0)], &wantedLooks[videoCell(row, 0)],
              row, columns, size);
    }
    setAttributes(out, pen, terminal, 0);
    setLineDrawing(out, pen, terminal, false);
  }
  if (wanted.cursorShown) {
    moveTo(out, pen, terminal, wanted.cursorRow, wanted.cursorColumn);
    if (!shown.cursorShown) out += terminal.showCursor;
  }
  return out;
}

std::string renderWhole(const TerminalCapabilities& terminal, const ScreenImage& wanted,
                        TerminalSize size) {
  static const std::array<std::uint8_t, videoBytes> blank = [] {
    std::array<std::uint8_t, videoBytes> cells{};
    for (std::size_t at = 0; at < cells.size(); at += 2) cells[at + 1] = 0x07;
    return cells;
  }();
  std::string out = terminal.hideCursor + terminal.normal + terminal.clearScreen;
  if (!terminal.utf8) out += terminal.lineDrawingOff;
  return out +
         renderFrame(terminal, ShownImage{ScreenImage{blank.data()}}, WantedImage{wanted}, size);
}

std::string renderTake(const TerminalCapabilities& terminal) {
  std::string out = terminal.enterScreen;
  if (!terminal.utf8) out += terminal.lineDrawingEnable;
  return out;
}

std::string renderGiveBack(const TerminalCapabilities& terminal, TerminalSize size) {
  std::string out = terminal.normal;
  if (!terminal.utf8) out += terminal.lineDrawingOff;
  int bottomRow = std::clamp(size.rows, 1, videoRows) - 1;
  out += terminal.cellAddresses[videoCell(bottomRow, 0)];
  out += terminal.showCursor;
  out += terminal.leaveScreen;
  out += terminal.carriageReturn;
  return out;
}

// Written from the console's documentation of its virtual terminal
// sequences. It waits to wrap only with DISABLE_NEWLINE_AUTO_RETURN, which
// older consoles refuse, so the record does not count on it: the bottom right
// cell is left alone on a console exactly as small as the cells.
// Each text is moved in as a string, not assigned from its literal: GCC 12
// at -O3 sees an overlapping copy in std::string's assignment from a short
// literal that cannot happen (GCC bug 105651).
TerminalCapabilities virtualTerminalConsole() {
  using namespace std::string_literals;
  TerminalCapabilities console;
  console.enterScreen = "\x1b[?1049h"s;
  console.leaveScreen = "\x1b[?1049l"s;
  console.clearScreen = "\x1b[H\x1b[2J"s;
  console.clearToEnd = "\x1b[K"s;
  console.hideCursor = "\x1b[?25l"s;
  console.showCursor = "\x1b[?25h"s;
  console.carriageReturn = "\r"s;
  console.normal = "\x1b[0m"s;
  console.bold = "\x1b[1m"s;
  console.reverse = "\x1b[7m"s;
  for (int row = 0; row < videoRows; ++row) {
    for (int column = 0; column < videoColumns; ++column) {
      console.cellAddresses[videoCell(row, column)] =
          "\x1b[" + std::to_string(row + 1) + ';' + std::to_string(column + 1) + 'H';
    }
  }
  console.autoMargins = true;
  console.moveInAttributes = true;
  console.utf8 = true;
  return console;
}
