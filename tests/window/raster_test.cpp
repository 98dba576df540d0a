// The window's picture: attributes, blink and cursor phases and the glyphs,
// pixel by pixel, and where the picture goes in a window.
#include "platform/front/window/raster.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/front/window/font.h"

namespace {

constexpr std::uint32_t dark = 0x000000;
constexpr std::uint32_t light = 0xAAAAAA;

struct Picture {
  std::array<std::uint8_t, videoBytes> cells{};
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(rasterPixels, 0x123456);
  RasterFrame frame;

  Picture() { frame.cells = cells.data(); }
  void put(int row, int column, std::uint8_t character, std::uint8_t attribute) {
    cells[videoCell(row, column) * 2] = character;
    cells[videoCell(row, column) * 2 + 1] = attribute;
  }
  void draw() {
    rasterDraw(frame, std::span<std::uint32_t, rasterPixels>(pixels.data(), rasterPixels));
  }
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y * rasterWidth + x)];
  }
  // The cell's 64 pixels as rows of '#' (the shade `lit`) and '.' (anything else).
  std::array<std::uint8_t, 8> cellBits(int row, int column, std::uint32_t lit) const {
    std::array<std::uint8_t, 8> bits{};
    for (int line = 0; line < 8; ++line) {
      for (int x = 0; x < 8; ++x) {
        if (at(column * 8 + x, row * 8 + line) == lit) {
          bits[static_cast<std::size_t>(line)] |= static_cast<std::uint8_t>(0x80 >> x);
        }
      }
    }
    return bits;
  }
};

std::array<std::uint8_t, 8> fontBits(std::uint8_t byte) {
  std::array<std::uint8_t, 8> bits{};
  const auto rows = glyphRows(byte);
  std::copy(rows.begin(), rows.end(), bits.begin());
  return bits;
}

TEST(WindowRaster, EachAttributeInEachBlinkPhase) {
  struct Case {
    std::uint8_t attribute;
    bool blinkOn;
    std::uint32_t glyph, ground;
  };
  const Case cases[] = {
      {0x00, true, dark, dark},  {0x00, false, dark, dark},    // nothing
      {0x07, true, light, dark}, {0x07, false, light, dark},   // light on dark, never blinks
      {0x70, true, dark, light}, {0x70, false, dark, light},   // dark on light, never blinks
      {0x87, true, light, dark}, {0x87, false, dark, dark},    // blinking light on dark
      {0xF0, true, dark, light}, {0xF0, false, light, light},  // blinking dark on light
      {0x17, true, light, dark}, {0x17, false, light, dark},   // a colour background: not reverse
      {0x77, true, dark, light}, {0x08, true, dark, dark},     // reverse over any foreground
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.attribute} << " blink on " << c.blinkOn);
    Picture picture;
    picture.put(12, 40, 'A', c.attribute);
    picture.frame.blinkOn = c.blinkOn;
    picture.draw();
    const auto glyph = fontBits('A');
    for (int line = 0; line < 8; ++line) {
      for (int x = 0; x < 8; ++x) {
        const bool set = glyph[static_cast<std::size_t>(line)] & (0x80 >> x);
        ASSERT_EQ(picture.at(320 + x, 96 + line), set ? c.glyph : c.ground) << line << "," << x;
      }
    }
  }
}

TEST(WindowRaster, GlyphsComeFromTheFontInTheirCells) {
  // The font's own shapes for a few characters the game draws with, then
  // each one drawn where its cell is, the corners of the screen included.
  const std::array<std::uint8_t, 8> blank{};
  EXPECT_EQ(fontBits(0x00), blank);
  EXPECT_EQ(fontBits(0x20), blank);
  EXPECT_EQ(fontBits(0xFF), blank);
  EXPECT_EQ(fontBits(0xDB),
            (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(fontBits(0xDC), (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(fontBits(0xC4), (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0xFF, 0, 0, 0}));
  EXPECT_EQ(fontBits(0xCD), (std::array<std::uint8_t, 8>{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}));
  EXPECT_NE(fontBits(0x01), blank);
  EXPECT_NE(fontBits(0x01), fontBits(0x02));  // the open face and the filled one

  struct Place {
    std::uint8_t character;
    int row, column;
  };
  const Place places[] = {{0x01, 0, 0}, {0x02, 0, 79}, {0xC9, 24, 0}, {0xBC, 24, 79}, {'w', 7, 33}};
  Picture picture;
  for (const Place& p : places) picture.put(p.row, p.column, p.character, 0x07);
  picture.draw();
  for (const Place& p : places) {
    SCOPED_TRACE(testing::Message() << std::hex << int{p.character});
    EXPECT_EQ(picture.cellBits(p.row, p.column, light), fontBits(p.character));
  }
  // Every other cell is dark through and through: nothing spilled over.
  int lit = 0;
  for (int y = 0; y < rasterHeight; ++y) {
    for (int x = 0; x < rasterWidth; ++x) lit += picture.at(x, y) == light;
  }
  int expected = 0;
  for (const Place& p : places) {
    for (std::uint8_t bits : fontBits(p.character)) expected += std::popcount(bits);
  }
  EXPECT_EQ(lit, expected);
}

TEST(WindowRaster, CursorInItsShapeAndPhase) {
  struct Case {
    std::uint16_t shape;
    bool shown, on;
    std::uint8_t lines;  // bit 0 the top scan line
  };
  const Case cases[] = {
      {0x0607, true, true, 0xC0},   // the usual underline
      {0x0007, true, true, 0xFF},   // a whole block
      {0x0303, true, true, 0x08},   // one line
      {0x0601, true, true, 0xC3},   // start below the end: wraps round
      {0x0C0D, true, true, 0x00},   // lines past the cell's eighth
      {0x2607, true, true, 0x00},   // hidden by bit 5 of the start
      {0x0607, false, true, 0x00},  // the program hides it
      {0x0607, true, false, 0x00},  // its dark phase
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << c.shape << " shown " << c.shown << " on " << c.on);
    Picture picture;
    picture.put(24, 79, ' ', 0x07);
    picture.put(5, 6, ' ', 0x70);
    picture.frame.cursorShape = c.shape;
    picture.frame.cursorShown = c.shown;
    picture.frame.cursorOn = c.on;
    picture.frame.cursorRow = 24;
    picture.frame.cursorColumn = 79;
    picture.draw();
    std::array<std::uint8_t, 8> expected{};
    for (int line = 0; line < 8; ++line) {
      if (c.lines & (1 << line)) expected[static_cast<std::size_t>(line)] = 0xFF;
    }
    EXPECT_EQ(picture.cellBits(24, 79, light), expected);
    // Only at its own cell: the reversed blank elsewhere stays whole.
    EXPECT_EQ(picture.cellBits(5, 6, light),
              (std::array<std::uint8_t, 8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  }
  // On a dark-on-light cell the cursor is dark, as its foreground.
  Picture picture;
  picture.put(5, 6, ' ', 0x70);
  picture.frame.cursorShown = true;
  picture.frame.cursorRow = 5;
  picture.frame.cursorColumn = 6;
  picture.draw();
  EXPECT_EQ(picture.cellBits(5, 6, dark),
            (std::array<std::uint8_t, 8>{0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
}

TEST(WindowRaster, BlinkPhasesAreFramesOfSixtyHertz) {
  // 16 frames are 266.7 ms: the cells change at 267 ms, 534 ms, ...; the
  // cursor at 134 ms, 267 ms, ...
  struct Case {
    std::int64_t milliseconds;
    bool cellsOn, cursorOn;
    std::int64_t nextCells, nextCursor;
  };
  const Case cases[] = {
      {0, true, true, 267, 134},    {133, true, true, 267, 134},
      {134, true, false, 267, 267}, {266, true, false, 267, 267},
      {267, false, true, 534, 400}, {533, false, false, 534, 534},
      {534, true, true, 800, 667},  {60'000, false, true, 60'267, 60'134},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.milliseconds);
    EXPECT_EQ(rasterPhaseOn(c.milliseconds, blinkFramesPerPhase), c.cellsOn);
    EXPECT_EQ(rasterPhaseOn(c.milliseconds, cursorFramesPerPhase), c.cursorOn);
    EXPECT_EQ(rasterNextPhaseChange(c.milliseconds, blinkFramesPerPhase), c.nextCells);
    EXPECT_EQ(rasterNextPhaseChange(c.milliseconds, cursorFramesPerPhase), c.nextCursor);
  }
}

TEST(WindowRaster, PlacementIsTheLargestWholeScaleCentred) {
  struct Case {
    int width, height;
    Placement placement;
  };
  const Case cases[] = {
      {640, 200, {1, 0, 0, 640, 200}},       {1279, 399, {1, 319, 99, 640, 200}},
      {1280, 400, {2, 0, 0, 1280, 400}},     {1920, 1080, {3, 0, 240, 1920, 600}},
      {1366, 768, {2, 43, 184, 1280, 400}},  {2000, 420, {2, 360, 10, 1280, 400}},
      {3840, 2160, {6, 0, 480, 3840, 1200}}, {500, 100, {1, -70, -50, 640, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    const Placement p = rasterPlacement(c.width, c.height);
    EXPECT_EQ(p.scale, c.placement.scale);
    EXPECT_EQ(p.x, c.placement.x);
    EXPECT_EQ(p.y, c.placement.y);
    EXPECT_EQ(p.width, c.placement.width);
    EXPECT_EQ(p.height, c.placement.height);
  }
}

}  // namespace
