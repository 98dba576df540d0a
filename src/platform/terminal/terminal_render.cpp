// The renderer (see terminal_render.h): compares what the terminal shows with
// the cells wanted and writes the control strings and glyphs that make them
// equal, row by row, left to right.
//
// Cells are compared by their look, so a change the terminal cannot show
// (00h for a blank, a hidden character for another) sends nothing. Two
// choices sit beside the drawing: how to reach the next cell (moveTo) and
// which attributes a cell is drawn with (chooseAttributes).
#include "platform/terminal/terminal_render.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// What one cell sends: its glyph's bytes and whether they are meant in the
// line-drawing set.
struct Glyph {
  char bytes[4];
  int length;
  bool lineDrawing;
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

unsigned attributesOf(CellLook look) {
  return look >> 8;
}

// The code page 437 glyph as UTF-8; without UTF-8, the terminal's line
// drawing or an ASCII stand-in, one column wide either way.
Glyph glyphOf(const TerminalCapabilities& terminal, CellLook look) {
  auto byte = static_cast<std::uint8_t>(look & 0xFF);
  Glyph glyph{};
  if (terminal.utf8) {
    std::string utf8;
    appendUtf8(utf8, cp437ToUnicode(byte));
    glyph.length = static_cast<int>(utf8.size());
    std::memcpy(glyph.bytes, utf8.data(), utf8.size());
    return glyph;
  }
  char vt100 = cp437LineDrawing(byte);
  char drawn = terminal.lineDrawingOn.empty() ? 0 : terminal.lineDrawing[vt100];
  glyph.lineDrawing = drawn != 0;
  glyph.bytes[0] = drawn != 0 ? drawn : cp437AsciiStandIn(byte);
  glyph.length = 1;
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

// Going right by drawing again the few cells in between: they are as wanted
// already, and right only when they show the pen's attributes.
bool redrawGap(std::string& gap, const Pen& pen, const TerminalCapabilities& terminal,
               const CellLook* wantedRow, int column) {
  constexpr int longestGap = 4;
  if (column <= pen.column || column - pen.column > longestGap) return false;
  for (int at = pen.column; at < column; ++at) {
    Glyph glyph = glyphOf(terminal, wantedRow[at]);
    if (attributesOf(wantedRow[at]) != pen.attributes || glyph.lineDrawing != pen.lineDrawing) {
      return false;
    }
    gap.append(glyph.bytes, static_cast<std::size_t>(glyph.length));
  }
  return true;
}

// The cursor to the cell, by the shortest of: its address, the column's
// address on the same row, a carriage return, or the cells in between drawn
// again.
void moveTo(std::string& out, Pen& pen, const TerminalCapabilities& terminal,
            const CellLook* wantedRow, int row, int column) {
  if (pen.row == row && pen.column == column) return;
  if (!terminal.moveInAttributes) setAttributes(out, pen, terminal, 0);
  std::string best = terminfoFill(terminal.address, row, column);
  if (pen.row == row && pen.column >= 0) {
    auto keepShorter = [&best](const std::string& other) {
      if (!other.empty() && other.size() < best.size()) best = other;
    };
    if (!terminal.columnAddress.empty()) keepShorter(terminfoFill(terminal.columnAddress, column));
    if (column == 0) keepShorter(terminal.carriageReturn);
    std::string gap;
    if (wantedRow != nullptr && redrawGap(gap, pen, terminal, wantedRow, column)) {
      keepShorter(gap);
    }
  }
  out += best;
  pen.row = row;
  pen.column = column;
}

// After a character in the last column the terminal either waits to wrap or
// has wrapped already: the next motion goes by address.
void drawCell(std::string& out, Pen& pen, const TerminalCapabilities& terminal, CellLook look,
              TerminalSize size) {
  Glyph glyph = glyphOf(terminal, look);
  setAttributes(out, pen, terminal, attributesOf(look));
  setLineDrawing(out, pen, terminal, glyph.lineDrawing);
  out.append(glyph.bytes, static_cast<std::size_t>(glyph.length));
  if (++pen.column >= size.columns) pen.row = pen.column = -1;
}

// The looks of the cells the terminal covers, row after row.
struct Looks {
  std::array<CellLook, videoRows * videoColumns> cells;
};

void lookAll(Looks& looks, const TerminalCapabilities& terminal, const std::uint8_t* cells) {
  for (int at = 0; at < videoRows * videoColumns; ++at) {
    looks.cells[at] = lookOf(terminal, cells + at * 2);
  }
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
      int at = row * videoColumns + column;
      changing += shown.cells[at] != wanted.cells[at];
      showing += wanted.cells[at] != blankLook;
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
      moveTo(out, pen, terminal, wantedRow, row, column);
      setAttributes(out, pen, terminal, 0);
      out += terminal.clearToEnd;
      return;
    }
    moveTo(out, pen, terminal, wantedRow, row, column);
    drawCell(out, pen, terminal, wantedRow[column], size);
  }
}

bool sameCursor(const ScreenImage& a, const ScreenImage& b) {
  return a.cursorShown == b.cursorShown &&
         (!a.cursorShown || (a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn));
}

}  // namespace

std::string renderFrame(const TerminalCapabilities& terminal, const ScreenImage& shown,
                        const ScreenImage& wantedImage, TerminalSize size) {
  const int rows = std::min(size.rows, videoRows);
  const int columns = std::min(size.columns, videoColumns);
  ScreenImage wanted = wantedImage;
  wanted.cursorShown = wanted.cursorShown && wanted.cursorRow >= 0 && wanted.cursorRow < rows &&
                       wanted.cursorColumn >= 0 && wanted.cursorColumn < columns;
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
      shownLooks.cells.fill(blankLook);
      pen.row = pen.column = 0;
    }
    for (int row = 0; row < rows; ++row) {
      drawRow(out, pen, terminal, &shownLooks.cells[row * videoColumns],
              &wantedLooks.cells[row * videoColumns], row, columns, size);
    }
    setAttributes(out, pen, terminal, 0);
    setLineDrawing(out, pen, terminal, false);
  }
  if (wanted.cursorShown) {
    moveTo(out, pen, terminal, nullptr, wanted.cursorRow, wanted.cursorColumn);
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
  return out + renderFrame(terminal, ScreenImage{blank.data()}, wanted, size);
}

std::string renderTake(const TerminalCapabilities& terminal) {
  std::string out = terminal.enterScreen;
  if (!terminal.utf8) out += terminal.lineDrawingEnable;
  return out;
}

std::string renderGiveBack(const TerminalCapabilities& terminal, TerminalSize size) {
  std::string out = terminal.normal;
  if (!terminal.utf8) out += terminal.lineDrawingOff;
  out += terminfoFill(terminal.address, std::max(size.rows - 1, 0), 0);
  out += terminal.showCursor;
  out += terminal.leaveScreen;
  out += terminal.carriageReturn;
  return out;
}

// --- Parameters ---

namespace {

// Where a skipped part of a conditional ends: after the %e of its own level
// (when elseToo) or after its %;.
std::size_t skipConditional(std::string_view pattern, std::size_t at, bool elseToo) {
  int depth = 0;
  for (; at + 1 < pattern.size(); ++at) {
    if (pattern[at] != '%') continue;
    char code = pattern[++at];
    if (code == '?') {
      ++depth;
    } else if (code == ';') {
      if (depth-- == 0) return at;
    } else if (code == 'e' && depth == 0 && elseToo) {
      return at;
    }
  }
  return pattern.size();
}

int applyOperator(char code, int a, int b) {
  switch (code) {
    case '+':
      return a + b;
    case '-':
      return a - b;
    case '*':
      return a * b;
    case '/':
      return b != 0 ? a / b : 0;
    case 'm':
      return b != 0 ? a % b : 0;
    case '&':
      return a & b;
    case '|':
      return a | b;
    case '^':
      return a ^ b;
    case '=':
      return a == b;
    case '<':
      return a < b;
    case '>':
      return a > b;
    case 'A':
      return a && b;
    case 'O':
      return a || b;
    default:
      return 0;
  }
}

}  // namespace

std::string terminfoFill(std::string_view pattern, int first, int second) {
  std::array<int, 9> parameters{first, second};
  std::array<int, 52> variables{};  // a to z, then A to Z
  std::array<int, 16> stack{};
  int depth = 0;
  auto push = [&](int value) {
    if (depth < static_cast<int>(stack.size())) stack[depth++] = value;
  };
  auto pop = [&] { return depth > 0 ? stack[--depth] : 0; };
  std::size_t at = 0;
  auto next = [&] { return ++at < pattern.size() ? pattern[at] : '\0'; };
  auto variable = [&](char name) -> int& {
    if (name >= 'a' && name <= 'z') return variables[name - 'a'];
    return variables[name >= 'A' && name <= 'Z' ? name - 'A' + 26 : 0];
  };
  std::string out;
  for (; at < pattern.size(); ++at) {
    if (pattern[at] != '%' || at + 1 >= pattern.size()) {
      out += pattern[at];
      continue;
    }
    char code = pattern[++at];
    switch (code) {
      case '%':
        out += '%';
        break;
      case 'i':
        ++parameters[0], ++parameters[1];
        break;
      case 'p': {
        int index = next() - '1';
        push(index >= 0 && index < 9 ? parameters[index] : 0);
        break;
      }
      case 'P':
        variable(next()) = pop();
        break;
      case 'g':
        push(variable(next()));
        break;
      case '\'':
        push(static_cast<unsigned char>(next()));
        next();  // the closing quote
        break;
      case '{': {
        int value = 0;
        while (++at < pattern.size() && pattern[at] != '}') value = value * 10 + pattern[at] - '0';
        push(value);
        break;
      }
      case 'c': {
        // A NUL cannot be sent in a string: 80h, which a 7-bit terminal takes for it.
        int character = pop();
        out += character != 0 ? static_cast<char>(character) : '\x80';
        break;
      }
      case '!':
        push(!pop());
        break;
      case '~':
        push(~pop());
        break;
      case '?':
      case ';':
        break;
      case 't':
        if (pop() == 0) at = skipConditional(pattern, at + 1, true);
        break;
      case 'e':
        at = skipConditional(pattern, at + 1, false);
        break;
      default:
        if (std::strchr("+-*/m&|^=<>AO", code) != nullptr) {
          int b = pop();
          push(applyOperator(code, pop(), b));
          break;
        }
        // %[:flags][width][.precision]d, o, x or X
        std::size_t start = at;
        if (pattern[at] == ':') ++at;
        while (at < pattern.size() && std::strchr("-+# 0123456789.", pattern[at])) ++at;
        if (at < pattern.size() && std::strchr("doxX", pattern[at])) {
          std::string format = "%" + std::string(pattern.substr(start, at + 1 - start));
          if (format[1] == ':') format.erase(1, 1);
          char number[32];
          std::snprintf(number, sizeof number, format.c_str(), pop());
          out += number;
        }
        break;
    }
  }
  return out;
}
