// Video service: what the old BIOS video calls and the text video memory gave.
//
// The cells are the truth: 80x25 cells of two bytes (code page 437 character,
// then attribute), row after row, exactly as the text video memory lay out.
// Game code writes them directly; the platform shows them. Whatever shows
// them (a terminal, a console, a window, the simulation's record), the next
// keyboard or clock read (keyboardRead, clockRead) shows the cells and the
// cursor as they stand, before it returns or sleeps, so nothing needs an
// explicit refresh; what was written since the last read may not be shown
// before it.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int videoColumns = 80;
constexpr int videoRows = 25;
constexpr int videoBytes = videoColumns * videoRows * 2;

// The number of the cell at a 0-based row and column of the screen, in row
// order; its two bytes begin at twice that.
constexpr std::size_t videoCell(int row, int column) {
  return static_cast<std::size_t>(row * videoColumns + column);
}

// The text mode the game runs in (80x25 monochrome). Any other mode number is
// "the screen as it was found".
constexpr std::uint8_t videoTextMode = 7;

// The cell memory, videoBytes long. Defined once (video_cells.cpp) and shared
// by every implementation. Called by the text screen for every write.
std::uint8_t* videoMemory();

// The mode found at start (int 10h, 0Fh). Called once by start-up.
std::uint8_t videoGetMode();

// Mode 7 takes over the screen and the keyboard for the game (the keys come
// one by one as they are typed, nothing is echoed, the cursor is the
// program's) and clears the cells; any other mode gives them back exactly as
// they were found, and leaves them so when they were not taken. Start-up sets
// 7, shutdown sets back the mode found; the two may alternate any number of
// times, each take with clear cells. Setting the mode it already has does
// nothing but clear the cells.
void videoSetMode(std::uint8_t mode);

// True while mode 7 owns the screen.
bool videoScreenIsSet();

// Hardware cursor, 0-based column and row (int 10h, 02h / 03h).
void videoSetCursorPosition(int column, int row);
int videoCursorColumn();
int videoCursorRow();

// Cursor shape: start scan line in the high byte, end scan line in the low
// byte; bit 5 of the start line hides the cursor (int 10h, 01h / 03h).
constexpr std::uint16_t videoCursorHidden = 0x2000;
std::uint16_t videoCursorShape();
void videoSetCursorShape(std::uint16_t shape);

// Resets the shared cell memory and cursor state (tests start clean).
void videoResetCells();
