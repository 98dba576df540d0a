// What both real video services do between the cells and the renderer: keep
// what the screen shows, send what changed or everything again, and show the
// notice in place of the game on a screen too small for it. Only writing the
// bytes and learning the screen's size are their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/render.h"
#include "platform/video.h"

// The whole game fits in 41x16; a smaller screen gets a notice instead.
constexpr int screenMinimumColumns = 41;
constexpr int screenMinimumRows = 16;

struct ShownScreen {
  TerminalCapabilities capabilities;
  TerminalSize size;
  bool tooSmall = false;
  // What the screen shows now, cells it cannot show included.
  std::array<std::uint8_t, videoBytes> cells{};
  bool cursorShown = false;
  int cursorRow = 0, cursorColumn = 0;
};

// The screen's size as just learned; below the minimum the notice shows.
void screenResize(ShownScreen& screen, TerminalSize size);

// `out`, then the bytes that draw the screen whole again: the cells and the
// cursor as the program set them (the cursor only when allowed), or the
// notice. What they draw is then what the screen shows.
std::string screenDrawWhole(ShownScreen& screen, std::string out, bool cursorAllowed);

// The bytes that send the cells and the cursor changed since the last draw;
// empty when nothing changed, or while the notice shows.
std::string screenDrawChanges(ShownScreen& screen);

// For a screen drawn another way than with the renderer's bytes: what it is
// to show (the cells and the cursor as the program set them, the cursor only
// when allowed, or the notice) ...
ScreenImage screenWanted(const ShownScreen& screen, bool cursorAllowed);
// ... and, once drawn, that it shows it.
void screenNoteShown(ShownScreen& screen, const ScreenImage& image);
