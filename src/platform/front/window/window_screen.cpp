// Video service for the window: the 80x25 cells drawn in a window of their
// own, as the old machine's text screen showed them (raster.h), scaled by
// the largest whole number that fits and letterboxed, so every pixel stays
// sharp.
//
// Mode 7 clears the cells; any other mode clears them too and the window
// stays, as a text screen stays after a program sets its mode back: what the
// program writes then (the usage text, a run-time error report) goes to the
// cells at the cursor and to standard error, and stays until a key or the
// window's close. The window opens with the program's first output or with
// its screen; a program that ends writing nothing never shows one.
#include <SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console_stream.h"
#include "platform/cp437.h"
#include "platform/front/window/raster.h"
#include "platform/front/window/window.h"
#include "platform/process.h"
#include "platform/video.h"

namespace {

struct WindowScreen {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  bool modeSet = false;
  bool lastLines = false;
  bool fullScreen = false;
  bool redraw = true;
  std::uint32_t startMs = 0;  // the blink phases count from here
  // What the window shows now.
  std::array<std::uint8_t, videoBytes> shownCells{};
  RasterFrame shown;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(rasterPixels);
};
WindowScreen screen;

std::int64_t sinceStart() {
  return static_cast<std::int64_t>(SDL_GetTicks() - screen.startMs);
}

[[noreturn]] void cannotOpen(const char* what) {
  std::fprintf(stderr, "velox: cannot open a window: %s (%s)\n", what, SDL_GetError());
  std::exit(1);
}

// The largest whole scale of the screen that fits the display's usable area
// with room to spare for the window's frame.
int firstScale() {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 2;
  const Placement fit = rasterPlacement(usable.w * 9 / 10, usable.h * 9 / 10);
  return fit.width <= usable.w && fit.height <= usable.h ? fit.scale : 1;
}

bool anyCellBlinks(const std::uint8_t* cells) {
  for (int cell = 0; cell < videoColumns * videoRows; ++cell) {
    if (cells[cell * 2 + 1] & 0x80) return true;
  }
  return false;
}

// The frame the cells, the cursor and the phases give now.
RasterFrame wantedFrame() {
  const std::int64_t now = sinceStart();
  RasterFrame frame;
  frame.cells = videoMemory();
  frame.blinkOn = rasterPhaseOn(now, blinkFramesPerPhase);
  frame.cursorShape = videoCursorShape();
  // Bit 5 of the start line hides the cursor, as textscreen's showCursor sets it.
  frame.cursorShown = rasterCursorLines(frame.cursorShape) != 0;
  frame.cursorOn = rasterPhaseOn(now, cursorFramesPerPhase);
  frame.cursorRow = videoCursorRow();
  frame.cursorColumn = videoCursorColumn();
  return frame;
}

// Only what can change the picture counts: a phase nothing shows is no change.
bool sameFrame(const RasterFrame& wanted) {
  const RasterFrame& shown = screen.shown;
  const bool cellsBlink = anyCellBlinks(wanted.cells);
  return std::equal(screen.shownCells.begin(), screen.shownCells.end(), wanted.cells) &&
         (!cellsBlink || shown.blinkOn == wanted.blinkOn) &&
         shown.cursorShown == wanted.cursorShown &&
         (!wanted.cursorShown ||
          (shown.cursorOn == wanted.cursorOn && shown.cursorRow == wanted.cursorRow &&
           shown.cursorColumn == wanted.cursorColumn && shown.cursorShape == wanted.cursorShape));
}

void draw(const RasterFrame& frame) {
  rasterDraw(frame, std::span<std::uint32_t, rasterPixels>(screen.pixels.data(), rasterPixels));
  SDL_UpdateTexture(screen.texture, nullptr, screen.pixels.data(),
                    rasterWidth * static_cast<int>(sizeof(std::uint32_t)));
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(screen.renderer, &width, &height);
  const Placement place = rasterPlacement(width, height);
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  SDL_SetRenderDrawColor(screen.renderer, 0, 0, 0, 255);
  SDL_RenderClear(screen.renderer);
  SDL_RenderCopy(screen.renderer, screen.texture, nullptr, &target);
  SDL_RenderPresent(screen.renderer);
}

}  // namespace

void windowOpen() {
  if (screen.window) return;
  SDL_SetMainReady();                             // the game's own main, not SDL's
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the process service has its own
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) cannotOpen("no video");
  const int scale = firstScale();
  screen.window =
      SDL_CreateWindow("VELOX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, rasterWidth * scale,
                       rasterHeight * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!screen.window) cannotOpen("no window");
  SDL_SetWindowMinimumSize(screen.window, rasterWidth, rasterHeight);
  screen.renderer = SDL_CreateRenderer(screen.window, -1, 0);
  if (!screen.renderer) cannotOpen("no renderer");
  screen.texture = SDL_CreateTexture(screen.renderer, SDL_PIXELFORMAT_RGB888,
                                     SDL_TEXTUREACCESS_STREAMING, rasterWidth, rasterHeight);
  if (!screen.texture) cannotOpen("no texture");
  SDL_StartTextInput();
  screen.startMs = SDL_GetTicks();
  screen.redraw = true;
}

bool windowIsOpen() {
  return screen.window != nullptr;
}

void windowPresent() {
  if (!screen.window) return;
  const RasterFrame wanted = wantedFrame();
  if (!screen.redraw && sameFrame(wanted)) return;
  screen.redraw = false;
  std::copy(wanted.cells, wanted.cells + videoBytes, screen.shownCells.begin());
  screen.shown = wanted;
  screen.shown.cells = screen.shownCells.data();
  draw(screen.shown);
}

void windowNeedsRedraw() {
  screen.redraw = true;
}

void windowToggleFullScreen() {
  if (!screen.window) return;
  screen.fullScreen = !screen.fullScreen;
  SDL_SetWindowFullscreen(screen.window, screen.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  screen.redraw = true;
}

std::int64_t windowNextPhaseChangeMs() {
  if (!screen.window) return -1;
  const std::int64_t now = sinceStart();
  std::int64_t next = -1;
  if (anyCellBlinks(videoMemory())) next = rasterNextPhaseChange(now, blinkFramesPerPhase);
  if (rasterCursorLines(videoCursorShape()) != 0) {
    const std::int64_t cursor = rasterNextPhaseChange(now, cursorFramesPerPhase);
    next = next < 0 ? cursor : std::min(next, cursor);
  }
  return next < 0 ? -1 : next + screen.startMs;
}

void windowClose() {
  if (!screen.window) return;
  SDL_DestroyTexture(screen.texture);
  SDL_DestroyRenderer(screen.renderer);
  SDL_DestroyWindow(screen.window);
  screen.window = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool windowHasLastLines() {
  return screen.lastLines;
}

std::uint8_t videoGetMode() {
  return screen.modeSet ? videoTextMode : 3;
}

void videoSetMode(std::uint8_t mode) {
  videoResetCells();
  screen.modeSet = mode == videoTextMode;
  if (screen.modeSet) {
    windowOpen();
    screen.lastLines = false;
  }
}

bool videoScreenIsSet() {
  return screen.modeSet;
}

// Standard error too, where there is one: a window may be closed before the
// lines are read, and a script reads them there.
void consoleStreamToOutput(std::string_view text) {
  if (text.empty()) return;
  const std::string utf8 = cp437TextToUtf8(text);
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
  if (!windowIsOpen()) {
    videoResetCells();  // a blank text screen, the cursor at the top left
    windowOpen();
  }
  consoleStreamToCells(text);
  screen.lastLines = true;
}
