// Drawing the cells on the terminal, from its own control strings
// (terminal_terminfo.cpp).
//
// Every cell byte is drawn as the UTF-8 of its code page 437 glyph, so
// nothing a cell holds ever reaches the terminal as a control character.
// This file keeps what the terminal shows, so only the cells that look
// different are sent, each reached by the shortest cursor motion the
// terminal has; the attributes in force and the cursor's place are kept
// too, so nothing is sent twice. Everything drawn goes out in one write.
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/terminal/terminal.h"
#include "platform/video.h"

namespace {

// The attributes a cell is drawn with.
enum Attribute : unsigned {
  attributeReverse = 1,
  attributeBlink = 2,
  attributeBold = 4,
  attributeInvisible = 8,
};
constexpr unsigned attributesUnknown = ~0u;
constexpr int attributeSets = 16;

// A cell as the terminal shows it: the byte whose glyph is drawn (00h drawn
// as a blank) and the attributes, in one number, so cells that look the same
// compare equal.
using CellLook = std::uint16_t;
constexpr CellLook blankLook = ' ';
constexpr std::uint8_t blankCell[2] = {' ', 0x07};

struct Glyph {
  std::array<char, 4> bytes;
  std::uint8_t length;
};

// One cell to draw, or, with clearsRow, the rest of its row to blank.
struct CellChange {
  std::uint8_t row;
  std::uint8_t column;
  CellLook look;
  bool clearsRow;
};

constexpr int mostChanges = videoRows * videoColumns;
// Up to this many changes are also tried in other orders (see drawChanges).
constexpr int mostReordered = 48;
constexpr std::size_t outputReserve = 16384;

struct TerminalDrawing {
  TerminalControls controls;
  std::array<Glyph, 256> glyphs{};
  int terminalRows = 0, terminalColumns = 0;     // the terminal's size
  int rows = 0, columns = 0;                     // the part of it the cells cover
  std::array<std::uint8_t, videoBytes> shown{};  // the cells as the terminal shows them
  const std::uint8_t* wanted = nullptr;          // the cells being drawn
  unsigned attributes = attributesUnknown;       // the attributes in force
  int atRow = -1, atColumn = -1;                 // the terminal's cursor; -1 when not known
  bool cursorKnown = false;  // false: the next draw sets the cursor whatever it was
  bool cursorShown = false;
  int cursorRow = 0, cursorColumn = 0;
  std::array<CellChange, mostChanges> changes{};
  int changeCount = 0;
  std::string out;  // what goes out at the next drawSend
  // Trying orders of drawing: the rows as shown before, the shortest so far.
  std::array<std::uint8_t, videoBytes> shownBefore{};
  std::string shortest;
};
TerminalDrawing drawing;

void learnGlyphs() {
  for (int byte = 0; byte < 256; ++byte) {
    std::string utf8;
    appendUtf8(utf8, cp437ToUnicode(static_cast<std::uint8_t>(byte)));
    Glyph& glyph = drawing.glyphs[byte];
    glyph.length = static_cast<std::uint8_t>(utf8.size());
    std::memcpy(glyph.bytes.data(), utf8.data(), utf8.size());
  }
}

// The five attributes the game uses, and a fair look for the rest: light
// background is reverse video, dark on dark is invisible, bright is bold,
// bit 7 blinks. An invisible cell on a terminal that cannot hide it is a
// plain blank, so it still shows nothing.
CellLook lookOf(const std::uint8_t* cell) {
  std::uint8_t character = cell[0];
  std::uint8_t attribute = cell[1];
  unsigned attributes = 0;
  int foreground = attribute & 0x07;
  int background = (attribute >> 4) & 0x07;
  if (background == 0x07) {
    attributes |= attributeReverse;
  } else if (foreground == 0) {
    attributes |= attributeInvisible;
  } else if (attribute & 0x08) {
    attributes |= attributeBold;
  }
  if (attribute & 0x80) attributes |= attributeBlink;
  if ((attributes & attributeInvisible) && drawing.controls.invisible.empty()) {
    character = ' ';
    attributes = 0;
  }
  if (character == 0) character = ' ';
  return static_cast<CellLook>(character | attributes << 8);
}

std::uint8_t glyphOf(CellLook look) {
  return static_cast<std::uint8_t>(look & 0xFF);
}

unsigned attributesOf(CellLook look) {
  return look >> 8;
}

std::size_t cellOffset(int row, int column) {
  return static_cast<std::size_t>(row * videoColumns + column) * 2;
}

CellLook shownLook(int row, int column) {
  return lookOf(&drawing.shown[cellOffset(row, column)]);
}

void appendGlyph(std::string& out, CellLook look) {
  const Glyph& glyph = drawing.glyphs[glyphOf(look)];
  out.append(glyph.bytes.data(), glyph.length);
}

// --- Attributes ---

// The strings that turn the attributes on, in a fixed order.
void appendAttributesOn(std::string& out, unsigned attributes) {
  const TerminalControls& controls = drawing.controls;
  if (attributes & attributeBold) out += controls.bold;
  if (attributes & attributeReverse) out += controls.reverse;
  if (attributes & attributeBlink) out += controls.blink;
  if (attributes & attributeInvisible) out += controls.invisible;
}

// What going from one set of attributes to another costs: only the new ones
// when none is to go, else all off first.
std::size_t attributeCost(unsigned from, unsigned to) {
  if (from == to) return 0;
  std::string text;
  if (from & ~to) {
    text = drawing.controls.normal;
    from = 0;
  }
  appendAttributesOn(text, to & ~from);
  return text.size();
}

void setAttributes(unsigned wanted) {
  if (wanted == drawing.attributes) return;
  if (drawing.attributes & ~wanted) {
    drawing.out += drawing.controls.normal;
    drawing.attributes = 0;
  }
  appendAttributesOn(drawing.out, wanted & ~drawing.attributes);
  drawing.attributes = wanted;
}

// --- Cursor motion ---

// A way of moving the cursor: a control string given some times, or the
// cells on the way drawn again (gapRow set); and how many bytes it takes.
struct Way {
  bool possible = false;
  std::size_t length = 0;
  std::string_view text;
  int times = 0;
  int gapRow = -1;
  int gapFrom = 0, gapTo = 0;
};

Way stayingWay() {
  Way way;
  way.possible = true;
  return way;
}

Way textWay(std::string_view text, int times = 1) {
  Way way;
  if (text.empty()) return way;
  way.possible = true;
  way.text = text;
  way.times = times;
  way.length = text.size() * static_cast<std::size_t>(times);
  return way;
}

// Going right along the row by drawing the cells in between again costs
// their glyphs, and is right only when they show the attributes in force.
Way gapWay(int row, int fromColumn, int toColumn) {
  constexpr int longestGap = 6;
  Way way;
  if (toColumn - fromColumn > longestGap) return way;
  for (int column = fromColumn; column < toColumn; ++column) {
    CellLook look = shownLook(row, column);
    if (attributesOf(look) != drawing.attributes) return way;
    way.length += drawing.glyphs[glyphOf(look)].length;
  }
  way.possible = true;
  way.gapRow = row;
  way.gapFrom = fromColumn;
  way.gapTo = toColumn;
  return way;
}

void keepShorter(Way& best, const Way& candidate) {
  if (candidate.possible && (!best.possible || candidate.length < best.length)) best = candidate;
}

void appendWay(const Way& way) {
  if (way.gapRow >= 0) {
    for (int column = way.gapFrom; column < way.gapTo; ++column) {
      appendGlyph(drawing.out, shownLook(way.gapRow, column));
    }
    return;
  }
  for (int i = 0; i < way.times; ++i) drawing.out += way.text;
}

// From one row to another, the column kept. Down one row at a time only
// from above the bottom row, so no step ever scrolls.
Way rowWay(int fromRow, int toRow) {
  constexpr int mostSteps = 4;
  Way best = textWay(terminfoMotion(TerminalMotion::toRow, toRow));
  if (toRow > fromRow && toRow - fromRow <= mostSteps) {
    keepShorter(best, textWay(drawing.controls.cursorDown, toRow - fromRow));
  }
  return best;
}

// Along the row from one column to another.
Way columnWay(int row, int fromColumn, int toColumn) {
  constexpr int mostSteps = 4;
  const TerminalControls& controls = drawing.controls;
  if (fromColumn == toColumn) return stayingWay();
  Way best;
  if (toColumn == 0) keepShorter(best, textWay(controls.carriageReturn));
  if (toColumn < fromColumn) {
    if (fromColumn - toColumn <= mostSteps) {
      keepShorter(best, textWay(controls.cursorLeft, fromColumn - toColumn));
    }
    keepShorter(best, textWay(terminfoMotion(TerminalMotion::left, fromColumn - toColumn)));
  } else {
    keepShorter(best, gapWay(row, fromColumn, toColumn));
    keepShorter(best, textWay(terminfoMotion(TerminalMotion::right, toColumn - fromColumn)));
  }
  keepShorter(best, textWay(terminfoMotion(TerminalMotion::toColumn, toColumn)));
  return best;
}

// The shortest way the terminal has from where its cursor is to the cell:
// by address, or from where it is now, row first, then along the row.
void moveTo(int row, int column) {
  if (row == drawing.atRow && column == drawing.atColumn) return;
  if (!drawing.controls.moveInAttributes && drawing.attributes != 0) setAttributes(0);
  Way address = textWay(terminfoMotion(TerminalMotion::address, row, column));
  bool relative = false;
  Way vertical, horizontal;
  if (drawing.atRow >= 0) {
    vertical = row == drawing.atRow ? stayingWay() : rowWay(drawing.atRow, row);
    horizontal = columnWay(row, drawing.atColumn, column);
    relative = vertical.possible && horizontal.possible &&
               (!address.possible || vertical.length + horizontal.length < address.length);
  }
  if (relative) {
    appendWay(vertical);
    appendWay(horizontal);
  } else {
    appendWay(address);
  }
  drawing.atRow = row;
  drawing.atColumn = column;
}

// After a character in the last column the terminal either waits to wrap or
// has wrapped already: the next motion goes by address.
void advanceCursor(int columns) {
  drawing.atColumn += columns;
  if (drawing.atColumn >= drawing.terminalColumns) drawing.atRow = drawing.atColumn = -1;
}

// --- The changes ---

// Blanking the rest of a row with one control string pays where the rest is
// to be blank and more than one of its cells is not yet.
bool clearingPays(int row, int column, const std::uint8_t* wantedRow) {
  if (drawing.controls.clearToEnd.empty()) return false;
  int changed = 0;
  for (int at = column; at < drawing.columns; ++at) {
    if (lookOf(wantedRow + at * 2) != blankLook) return false;
    if (shownLook(row, at) != blankLook) ++changed;
  }
  return static_cast<std::size_t>(changed) * 2 > drawing.controls.clearToEnd.size();
}

// A terminal that scrolls as soon as its last cell is written never gets
// that cell.
bool isUnwritableCorner(int row, int column) {
  return row == drawing.terminalRows - 1 && column == drawing.terminalColumns - 1 &&
         drawing.controls.autoMargins && !drawing.controls.wrapPending;
}

// The cells that look different from what the terminal shows, row by row.
void collectChanges(const std::uint8_t* cells) {
  drawing.changeCount = 0;
  for (int row = 0; row < drawing.rows; ++row) {
    const std::uint8_t* wantedRow = cells + cellOffset(row, 0);
    const std::uint8_t* shownRow = &drawing.shown[cellOffset(row, 0)];
    if (std::memcmp(wantedRow, shownRow, static_cast<std::size_t>(drawing.columns) * 2) == 0) {
      continue;
    }
    for (int column = 0; column < drawing.columns; ++column) {
      const std::uint8_t* cell = wantedRow + column * 2;
      const std::uint8_t* old = shownRow + column * 2;
      if (cell[0] == old[0] && cell[1] == old[1]) continue;
      CellLook look = lookOf(cell);
      if (look == lookOf(old) || isUnwritableCorner(row, column)) continue;
      bool clearsRow = look == blankLook && clearingPays(row, column, wantedRow);
      drawing.changes[drawing.changeCount++] = {static_cast<std::uint8_t>(row),
                                                static_cast<std::uint8_t>(column), look, clearsRow};
      if (clearsRow) break;
    }
  }
}

void drawChange(const CellChange& change) {
  moveTo(change.row, change.column);
  if (change.clearsRow) {
    setAttributes(0);
    drawing.out += drawing.controls.clearToEnd;
    for (int column = change.column; column < drawing.columns; ++column) {
      std::memcpy(&drawing.shown[cellOffset(change.row, column)], blankCell, 2);
    }
    return;
  }
  setAttributes(attributesOf(change.look));
  appendGlyph(drawing.out, change.look);
  std::size_t at = cellOffset(change.row, change.column);
  std::memcpy(&drawing.shown[at], drawing.wanted + at, 2);
  advanceCursor(1);
}

void drawRowByRow() {
  for (int i = 0; i < drawing.changeCount; ++i) drawChange(drawing.changes[i]);
}

void drawGroup(unsigned set) {
  for (int i = 0; i < drawing.changeCount; ++i) {
    if (attributesOf(drawing.changes[i].look) == set) drawChange(drawing.changes[i]);
  }
}

// The changes grouped by their attributes, each group row by row: the first
// group given, then each time the group that costs least to switch to (the
// earlier one when two cost the same).
void drawGroupedFrom(unsigned firstSet, unsigned setsLeft,
                     const std::array<int, attributeSets>& firstChange) {
  drawGroup(firstSet);
  setsLeft &= ~(1u << firstSet);
  while (setsLeft != 0) {
    unsigned next = attributeSets;
    std::size_t nextCost = 0;
    for (unsigned set = 0; set < attributeSets; ++set) {
      if (!(setsLeft & (1u << set))) continue;
      std::size_t cost = attributeCost(drawing.attributes, set);
      if (next == attributeSets || cost < nextCost ||
          (cost == nextCost && firstChange[set] < firstChange[next])) {
        next = set;
        nextCost = cost;
      }
    }
    drawGroup(next);
    setsLeft &= ~(1u << next);
  }
}

// Copies the rows the changes are on.
void copyChangedRows(std::uint8_t* to, const std::uint8_t* from) {
  int lastRow = -1;
  for (int i = 0; i < drawing.changeCount; ++i) {
    int row = drawing.changes[i].row;
    if (row == lastRow) continue;
    lastRow = row;
    std::memcpy(to + cellOffset(row, 0), from + cellOffset(row, 0), videoColumns * 2);
  }
}

// Row by row, or, when a few changes of different attributes are to be
// drawn (a key's echo, the cursor mark, the counters and the gauge), the
// shortest of that and the ways of grouping them by attributes, each group
// tried first in turn.
void drawChanges() {
  unsigned sets = 0;
  std::array<int, attributeSets> firstChange{};
  for (int i = drawing.changeCount - 1; i >= 0; --i) {
    unsigned set = attributesOf(drawing.changes[i].look);
    sets |= 1u << set;
    firstChange[set] = i;
  }
  if (drawing.changeCount > mostReordered || (sets & (sets - 1)) == 0) {
    drawRowByRow();
    return;
  }
  const std::size_t start = drawing.out.size();
  const unsigned attributesBefore = drawing.attributes;
  const int rowBefore = drawing.atRow, columnBefore = drawing.atColumn;
  unsigned attributesAfter = 0;
  int rowAfter = -1, columnAfter = -1;
  copyChangedRows(drawing.shownBefore.data(), drawing.shown.data());
  bool first = true;
  auto keepIfShortest = [&] {
    std::size_t length = drawing.out.size() - start;
    if (first || length < drawing.shortest.size()) {
      drawing.shortest.assign(drawing.out, start, length);
      attributesAfter = drawing.attributes;
      rowAfter = drawing.atRow;
      columnAfter = drawing.atColumn;
    }
    first = false;
    drawing.out.resize(start);
    drawing.attributes = attributesBefore;
    drawing.atRow = rowBefore;
    drawing.atColumn = columnBefore;
    copyChangedRows(drawing.shown.data(), drawing.shownBefore.data());
  };
  drawRowByRow();
  keepIfShortest();
  for (unsigned set = 0; set < attributeSets; ++set) {
    if (!(sets & (1u << set))) continue;
    drawGroupedFrom(set, sets, firstChange);
    keepIfShortest();
  }
  drawing.out += drawing.shortest;
  drawing.attributes = attributesAfter;
  drawing.atRow = rowAfter;
  drawing.atColumn = columnAfter;
}

}  // namespace

bool drawLoad() {
  if (!terminfoLoad(drawing.controls)) return false;
  // Attributes the terminal cannot turn off again are never turned on.
  if (drawing.controls.normal.empty()) {
    drawing.controls.reverse.clear();
    drawing.controls.blink.clear();
    drawing.controls.bold.clear();
    drawing.controls.invisible.clear();
  }
  learnGlyphs();
  drawing.out.reserve(outputReserve);
  drawing.shortest.reserve(outputReserve);
  return true;
}

int drawEntryRows() {
  return drawing.controls.rows;
}

int drawEntryColumns() {
  return drawing.controls.columns;
}

void drawSetSize(int rows, int columns) {
  drawing.terminalRows = rows;
  drawing.terminalColumns = columns;
  drawing.rows = rows < videoRows ? rows : videoRows;
  drawing.columns = columns < videoColumns ? columns : videoColumns;
}

void drawEnterScreen() {
  drawing.out += drawing.controls.enterScreen;
  drawing.out += drawing.controls.hideCursor;
  drawing.attributes = attributesUnknown;
  drawing.atRow = drawing.atColumn = -1;
  drawing.cursorKnown = true;
  drawing.cursorShown = false;
}

void drawClear() {
  setAttributes(0);
  drawing.out += drawing.controls.clearScreen;
  for (std::size_t at = 0; at < videoBytes; at += 2) std::memcpy(&drawing.shown[at], blankCell, 2);
  drawing.atRow = drawing.atColumn = 0;
}

void drawTakeAsShown(const std::uint8_t* cells) {
  std::memcpy(drawing.shown.data(), cells, videoBytes);
}

void drawCells(const std::uint8_t* cells, bool cursorShown, int cursorRow, int cursorColumn) {
  cursorShown = cursorShown && cursorRow < drawing.rows && cursorColumn < drawing.columns;
  bool visibilityChanged = !drawing.cursorKnown || cursorShown != drawing.cursorShown;
  bool cursorMoved =
      cursorShown && (cursorRow != drawing.cursorRow || cursorColumn != drawing.cursorColumn);
  bool cellsChanged = std::memcmp(cells, drawing.shown.data(), videoBytes) != 0;
  if (!cellsChanged && !visibilityChanged && !cursorMoved) return;

  if (visibilityChanged && !cursorShown) drawing.out += drawing.controls.hideCursor;
  if (cellsChanged) {
    drawing.wanted = cells;
    collectChanges(cells);
    drawChanges();
    // Cells the terminal cannot show are taken as shown.
    std::memcpy(drawing.shown.data(), cells, videoBytes);
  }
  if (cursorShown) moveTo(cursorRow, cursorColumn);
  if (visibilityChanged && cursorShown) drawing.out += drawing.controls.showCursor;
  drawing.cursorKnown = true;
  drawing.cursorShown = cursorShown;
  drawing.cursorRow = cursorRow;
  drawing.cursorColumn = cursorColumn;
}

void drawLine(int row, std::string_view text) {
  if (row >= drawing.terminalRows) return;
  if (static_cast<int>(text.size()) > drawing.terminalColumns) {
    text = text.substr(0, static_cast<std::size_t>(drawing.terminalColumns));
  }
  moveTo(row, 0);
  setAttributes(0);
  drawing.out += text;
  advanceCursor(static_cast<int>(text.size()));
}

void drawHideCursor() {
  drawing.out += drawing.controls.hideCursor;
  drawing.cursorKnown = false;
}

void drawLeaveScreen() {
  setAttributes(0);
  drawing.atRow = -1;
  moveTo(drawing.terminalRows - 1, 0);
  if (!drawing.cursorKnown || !drawing.cursorShown) drawing.out += drawing.controls.showCursor;
  drawing.out += drawing.controls.leaveScreen;
  drawing.out += drawing.controls.carriageReturn;
  drawing.cursorKnown = false;
}

void drawSend() {
  terminalWriteAll(drawing.out);
  drawing.out.clear();
}
