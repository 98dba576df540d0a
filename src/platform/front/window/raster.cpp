// The window's picture from the cells (see raster.h).
#include "platform/front/window/raster.h"

#include <algorithm>

#include "platform/front/window/font.h"

namespace {

// Turns character cells into dark and light pixels, and works out blink timing and window
// placement. rasterDraw visits every cell, and drawCell merges the glyph's rows, the attribute's
// shades and the cursor's line mask. No state is kept between calls: time reaches the drawing only
// as the frame's phase flags, which rasterPhaseOn can supply, while rasterNextPhaseChange gives
// the moment they next flip.
constexpr std::int64_t framesPerSecond = 60;

// The frame of a 60 Hz display showing at `milliseconds`.
constexpr std::int64_t frameAt(std::int64_t milliseconds) {
  return milliseconds * framesPerSecond / 1000;
}

// The first millisecond that shows `frame`.
constexpr std::int64_t frameStart(std::int64_t frame) {
  // Rounds up, where frameAt rounds down, so the two agree: frame 16 starts at 267 ms, since 266
  // ms still gives frame 15. Rounding down here would wake a waiter before the phase had changed.
  return (frame * 1000 + framesPerSecond - 1) / framesPerSecond;
}

void drawCell(const RasterFrame& frame, int row, int column,
              std::span<std::uint32_t, rasterPixels> pixels) {
  const std::size_t at = videoCell(row, column) * 2;
  const auto glyph = glyphRows(frame.cells[at]);
  const CellShades shades = rasterShades(frame.cells[at + 1], frame.blinkOn);
  const bool cursorHere =
      frame.cursorShown && frame.cursorOn && frame.cursorRow == row && frame.cursorColumn == column;
  const std::uint8_t cursorLines = cursorHere ? rasterCursorLines(frame.cursorShape) : 0;
  for (int line = 0; line < glyphHeight; ++line) {
    // The cursor lights its whole scan line in the cell's foreground shade.
    const bool underCursor = (cursorLines >> line) & 1;
    const std::uint8_t bits = underCursor ? 0xFF : glyph[static_cast<std::size_t>(line)];
    // Pixels lie row by row across the whole picture, so a scan line of a cell starts rasterWidth
    // pixels after the one above it.
    std::uint32_t* out = &pixels[static_cast<std::size_t>((row * glyphHeight + line) * rasterWidth +
                                                          column * glyphWidth)];
    for (int x = 0; x < glyphWidth; ++x) {
      out[x] = (bits & (0x80 >> x)) ? shades.foreground : shades.background;
    }
  }
}

}  // namespace

CellShades rasterShades(std::uint8_t attribute, bool blinkOn) {
  const bool reverse = (attribute & 0x70) == 0x70;
  const std::uint32_t background = reverse ? rasterLight : rasterDark;
  std::uint32_t foreground = !reverse && (attribute & 0x07) ? rasterLight : rasterDark;
  // Comes after the reverse choice, so a reversed blinking cell turns solid light in its off
  // phase, not dark.
  if ((attribute & 0x80) && !blinkOn) foreground = background;
  return {foreground, background};
}

std::uint8_t rasterCursorLines(std::uint16_t shape) {
  if (shape & videoCursorHidden) return 0;
  const int start = (shape >> 8) & 0x1F;
  const int end = shape & 0x1F;
  std::uint8_t lines = 0;
  for (int line = 0; line < glyphHeight; ++line) {
    const bool covered = start <= end ? line >= start && line <= end : line <= end || line >= start;
    if (covered) lines = static_cast<std::uint8_t>(lines | (1 << line));
  }
  return lines;
}

bool rasterPhaseOn(std::int64_t milliseconds, int framesPerPhase) {
  return (frameAt(milliseconds) / framesPerPhase) % 2 == 0;
}

std::int64_t rasterNextPhaseChange(std::int64_t milliseconds, int framesPerPhase) {
  const std::int64_t phase = frameAt(milliseconds) / framesPerPhase;
  return frameStart((phase + 1) * framesPerPhase);
}

void rasterDraw(const RasterFrame& frame, std::span<std::uint32_t, rasterPixels> pixels) {
  for (int row = 0; row < videoRows; ++row) {
    for (int column = 0; column < videoColumns; ++column) drawCell(frame, row, column, pixels);
  }
}

Placement rasterPlacement(int windowWidth, int windowHeight) {
  Placement placement;
  // Whole division gives 0 for a window smaller than the picture; the floor of 1 then makes the
  // offsets negative, so a 600-wide window gets x = -20.
  placement.scale = std::max(1, std::min(windowWidth / rasterWidth, windowHeight / rasterHeight));
  placement.width = rasterWidth * placement.scale;
  placement.height = rasterHeight * placement.scale;
  placement.x = (windowWidth - placement.width) / 2;
  placement.y = (windowHeight - placement.height) / 2;
  return placement;
}
