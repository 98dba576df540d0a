// Drawing the cells on a terminal, as pure functions: what the terminal shows
// and what it is to show go in, with the terminal's capabilities as a plain
// record (read from terminfo once on Linux, fixed for a Windows console with
// virtual terminal processing); the bytes to send come out. Nothing here
// writes, keeps state or asks the system anything, so every path can be fed
// straight to a terminal emulator in a test. Both real platforms draw with it.
//
// Between two frames the terminal is left in a known state: attributes off,
// line drawing off, the cursor shown or hidden as the frame said. Where the
// cursor stands is not relied on: each frame begins with an address.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/video.h"

// What a terminal can do: the control strings with their padding taken out,
// empty where the terminal has none.
struct TerminalCapabilities {
  std::string enterScreen;  // smcup: the alternate screen
  std::string leaveScreen;  // rmcup
  std::string clearScreen;  // clear: every cell blank, the cursor home
  std::string clearToEnd;   // el: blank from the cursor to the end of its row
  std::string hideCursor;   // civis
  std::string showCursor;   // cnorm
  std::string carriageReturn;
  std::string normal;  // sgr0: every attribute off
  std::string bold;
  std::string reverse;
  std::string blink;
  std::string standout;
  std::string lineDrawingOn;      // smacs
  std::string lineDrawingOff;     // rmacs
  std::string lineDrawingEnable;  // enacs: makes smacs work on some terminals
  // The terminal's character for each VT100 line-drawing character (acsc), 0
  // where it has none.
  std::array<char, 128> lineDrawing{};
  // The address of every cell, row after row (cup, filled in).
  std::array<std::string, videoRows * videoColumns> cellAddresses;
  bool autoMargins = false;       // am: writing the last column moves the cursor on
  bool wrapPending = false;       // xenl: ... only once the next character comes
  bool moveInAttributes = false;  // msgr: moving the cursor keeps the attributes
  bool utf8 = true;               // the locale's codeset: glyphs as Unicode, else one byte each
  int rows = 0, columns = 0;      // the size the entry gives, 0 when none
};

// What the terminal shows, or is to show.
struct ScreenImage {
  const std::uint8_t* cells = nullptr;  // videoBytes: character and attribute, row after row
  bool cursorShown = false;
  int cursorRow = 0, cursorColumn = 0;  // 0-based
};

// The terminal's size; the cells cover its top left.
struct TerminalSize {
  int rows = 0, columns = 0;
};

// The two images of a frame have a type each, named at the call, so a call
// that gives them in the wrong order does not compile.
struct ShownImage {
  explicit ShownImage(const ScreenImage& shown) : image(shown) {}
  ScreenImage image;
};
struct WantedImage {
  explicit WantedImage(const ScreenImage& wanted) : image(wanted) {}
  ScreenImage image;
};

// The image as a terminal of that size shows it: a cursor outside the cells
// it covers is hidden.
ScreenImage shownAs(ScreenImage image, TerminalSize size);
// The bytes that turn what is shown into what is wanted; empty when they
// look the same.
std::string renderFrame(const TerminalCapabilities& terminal, const ShownImage& shown,
                        const WantedImage& wanted, TerminalSize size);
// The bytes that draw the wanted image whole on a terminal in any state.
std::string renderWhole(const TerminalCapabilities& terminal, const ScreenImage& wanted,
                        TerminalSize size);
// The bytes that take the screen: the alternate screen, line drawing made ready.
std::string renderTake(const TerminalCapabilities& terminal);
// The bytes that give the screen back: attributes off, the cursor shown at the
// start of the bottom row the cells cover, the normal screen back.
std::string renderGiveBack(const TerminalCapabilities& terminal, TerminalSize size);

// What a Windows console with virtual terminal processing does (Windows 10
// 1809 and later, Windows Terminal), with its output code page UTF-8: the
// sequences its documentation lists, and nothing it leaves out (blinking).
TerminalCapabilities virtualTerminalConsole();
