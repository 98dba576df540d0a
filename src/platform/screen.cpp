// The shown screen shared by the terminal and the Windows console (see
// screen.h): the cells as the program set them or the too-small notice, drawn
// through the renderer against the copy of what the screen shows.
#include "platform/screen.h"

#include <cstring>
#include <string_view>

namespace {

// The notice, as cells of its own at the top left; the cursor hidden.
ScreenImage noticeImage(TerminalSize size) {
  static std::array<std::uint8_t, videoBytes> cells;
  std::string now = "(now " + std::to_string(size.columns) + "x" + std::to_string(size.rows) + ").";
  const std::array<std::string_view, 5> lines = {"Terminal too small:", "VELOX needs at least",
                                                 "41 columns, 16 rows", now,
                                                 "Please make it larger."};
  cells.fill(0);  // invisible, as blank as a blank
  for (std::size_t row = 0; row < lines.size(); ++row) {
    for (std::size_t column = 0; column < lines[row].size(); ++column) {
      std::size_t at = (row * videoColumns + column) * 2;
      cells[at] = static_cast<std::uint8_t>(lines[row][column]);
      cells[at + 1] = 0x07;
    }
  }
  return ScreenImage{cells.data()};
}

// The cells and the cursor as the program set them.
ScreenImage programImage() {
  int column = videoCursorColumn(), row = videoCursorRow();
  bool cursorShown = !(videoCursorShape() & videoCursorHidden) && column >= 0 && row >= 0;
  return ScreenImage{videoMemory(), cursorShown, row, column};
}

ScreenImage shownImage(const ShownScreen& screen) {
  return ScreenImage{screen.cells.data(), screen.cursorShown, screen.cursorRow,
                     screen.cursorColumn};
}

// Appends what turns the screen into the image (whole, or only what
// changed); the image is then what it shows.
std::string draw(ShownScreen& screen, std::string out, const ScreenImage& wanted, bool whole) {
  out += whole ? renderWhole(screen.capabilities, wanted, screen.size)
               : renderFrame(screen.capabilities, ShownImage{shownImage(screen)},
                             WantedImage{wanted}, screen.size);
  screenNoteShown(screen, wanted);
  return out;
}

}  // namespace

ScreenImage screenWanted(const ShownScreen& screen, bool cursorAllowed) {
  ScreenImage wanted = screen.tooSmall ? noticeImage(screen.size) : programImage();
  wanted.cursorShown = wanted.cursorShown && cursorAllowed;
  return wanted;
}

void screenNoteShown(ShownScreen& screen, const ScreenImage& image) {
  std::memcpy(screen.cells.data(), image.cells, videoBytes);
  ScreenImage shown = shownAs(image, screen.size);
  screen.cursorShown = shown.cursorShown;
  screen.cursorRow = shown.cursorRow;
  screen.cursorColumn = shown.cursorColumn;
}

void screenResize(ShownScreen& screen, TerminalSize size) {
  screen.size = size;
  screen.tooSmall = size.columns < screenMinimumColumns || size.rows < screenMinimumRows;
}

std::string screenDrawWhole(ShownScreen& screen, std::string out, bool cursorAllowed) {
  return draw(screen, std::move(out), screenWanted(screen, cursorAllowed), true);
}

std::string screenDrawChanges(ShownScreen& screen) {
  if (screen.tooSmall) return {};
  return draw(screen, {}, programImage(), false);
}
