// The text screen: the program's write position and attribute over the
// 80x25 cells, the ColourCode mapping, the video mode and hardware cursor,
// and the console stream route that keeps the cells' attributes.
//
// Every screen of the game draws through these procedures: the sign-in, the
// round's set-up, engine and result, the rank and score colours, the big
// digits, the ranking report, export and import, the usage text and the
// keyboard's echo. Only this file writes the TextScreen record.
#pragma once

#include <cstdint>
#include <string_view>

struct TextScreen {
  std::int16_t writeX;     // 1-based column of the next putText; may pass 80
  std::int16_t writeY;     // 1-based row of the next putText
  std::uint8_t attribute;  // attribute byte that putText writes
};
extern TextScreen textScreen;
// Called by the reset of the game state.
void resetTextScreen();

// Attribute of a ColourCode: 0 -> 00h, 1-7 -> 07h, 8-15 -> 70h, 16-23 -> 87h,
// 24-255 -> F0h. Called by setColour.
std::uint8_t colourAttribute(std::uint8_t code);

// The mode found at start, and setting a mode: called by start-up and
// shutdown.
std::uint8_t getVideoMode();
void setVideoMode(std::uint8_t mode);
// Sets or clears the cursor-hidden bit of the cursor shape; the shape is
// kept. Called by start-up (hidden), the name prompt and shutdown.
void showCursor(bool show);

// Sets the write position and the hardware cursor.
void gotoXY(std::int16_t x, std::int16_t y);
// Moves the write position by dx columns and dy rows; the hardware cursor
// stays. Called by the big digits, which draw with relative steps.
void stepWritePosition(int dx, int dy);
void setColour(std::uint8_t code);
// Sets the current colour to the score's class (core/titles.h); call it
// right before drawing the score.
void scoreColour(std::int16_t score);
// Characters into the cells from the write position with the current
// attribute; writeX grows by the length. Past column 80 the text runs on into
// the next row, as the cells are one row-major array; past the last cell it
// is dropped.
void putText(std::string_view text);
// gotoXY, setColour and putText in one: the usual way to draw a text in its
// colour at its place (sign-in, round set-up, engine and result).
void putTextAt(int x, int y, std::uint8_t colour, std::string_view text);
// Blanks every cell, attribute 07h, write position (1, 1). Called before each
// full screen: sign-in, round set-up, midnight guard, ranking.
void clearScreen();
// Blanks one row; the write position stays. Called by the bonus banner.
void clearRow(std::uint8_t y);
// Through the standard output stream: at the hardware cursor, attributes kept.
// Called for the texts the game always wrote to standard output: prompts,
// the result line, reports, the usage text and the keyboard's echo.
void consoleWrite(std::string_view text);
void consoleWriteLine(std::string_view text = {});
