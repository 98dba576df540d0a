// Video service for the Windows console: mode 7 takes over the console
// (virtual terminal processing, the alternate screen buffer, UTF-8 output,
// key records without line editing, echo or Ctrl-C processing, cursor
// hidden) and shows the cells; any other mode gives it back exactly as it
// was found: both modes, both code pages and the cursor.
//
// The cells are drawn as on a terminal: the shown screen (platform/screen.h)
// and the renderer, with the fixed capability record of a console with
// virtual terminal processing (Windows 10 1809 and later, Windows Terminal),
// in one write. Input never goes through here (see windows_keyboard.cpp),
// and the control handler is ours (windows_process.cpp).
//
// Under wine the console takes virtual terminal sequences as text: it keeps
// them in its cells as characters, wraps its lines by their length and sends
// the terminal only the cells that changed. There, and on a console where
// virtual terminal processing cannot be turned on (before Windows 10 1809,
// or the legacy console), the cells are written with the console's own cell
// calls (WriteConsoleOutputW) into a screen buffer of the game's own, which
// the console draws itself.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/console_stream.h"
#include "platform/cp437.h"
#include "platform/front/wincon/windows_console.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/video.h"

namespace {

constexpr UINT utf8CodePage = 65001;

struct WindowsScreen {
  bool set = false;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;  // the screen buffer as found
  // Under wine: the game's own screen buffer, drawn with cell calls.
  HANDLE cellBuffer = INVALID_HANDLE_VALUE;
  ConsoleModes found;    // as found, given back exactly
  ConsoleModes program;  // while the game runs
  ShownScreen shown;
  bool sizeEvent = false;     // the console reported a new size since the last ask
  ULONGLONG sizeAskedAt = 0;  // GetTickCount64 at the last ask
};
WindowsScreen screen;

// A console takes each write whole, waiting while its output is held (a
// selection under way): there is no write refused for now to make again, as
// on a terminal set non-blocking, and no frame left half drawn. A write that
// fails finds the console gone, which the next keyboard read ends the game on.
void writeAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 16));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

// Whether text went to the console outside the game's screen (the usage,
// a refusal, a run-time error report).
bool textOnConsole = false;

// A console takes the text as UTF-16, whatever its code page; a file or a
// pipe gets UTF-8.
void writeText(HANDLE handle, std::string_view utf8) {
  DWORD mode = 0;
  if (utf8.empty() || !GetConsoleMode(handle, &mode)) {
    writeAll(handle, utf8);
    return;
  }
  const int length = static_cast<int>(utf8.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
  DWORD written = 0;
  WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
  textOnConsole = true;
}

void writeError(std::string_view text) {
  writeText(GetStdHandle(STD_ERROR_HANDLE), text);
}

// Only wine's ntdll has wine_get_version.
bool runsOnWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool drawsCells() {
  return screen.cellBuffer != INVALID_HANDLE_VALUE;
}

// The screen buffer the game draws on.
HANDLE drawingBuffer() {
  return drawsCells() ? screen.cellBuffer : screen.output;
}

// A cell's attribute in the console's colours, chosen as the renderer
// chooses a terminal's attributes: a light background is black on white,
// bright and blinking are bright (a bright background where the background
// is light), dark on dark is blank.
WORD cellAttribute(std::uint8_t attribute) {
  const bool bright = attribute & 0x88;
  if ((attribute & 0x70) == 0x70) return bright ? 0xF0 : 0x70;
  if ((attribute & 0x07) == 0) return 0x07;
  return bright ? 0x0F : 0x07;
}

// A cell as the console shows it: blank where the renderer leaves a
// terminal's cell blank.
CHAR_INFO consoleCell(std::uint8_t character, std::uint8_t attribute) {
  CHAR_INFO cell{};
  const bool blank = character == 0 || ((attribute & 0x07) == 0 && (attribute & 0x70) != 0x70);
  cell.Char.UnicodeChar = static_cast<WCHAR>(blank ? U' ' : cp437ToUnicode(character));
  cell.Attributes = cellAttribute(attribute);
  return cell;
}

// Changed cells closer than this on one row are written as one run: a call
// costs the console a round trip, a cell written unchanged a few bytes.
constexpr int runGapCells = 8;

// Writes the cells of `image` within the window that differ from the cells
// shown, a run of changed cells of a row at a time; every cell in one
// write when whole. Wine's console sends its terminal every cell written,
// changed or not, so an unchanged cell written costs as much as a changed
// one; and it sends each write on as it comes, so the terminal may show a
// frame in parts. The rows go from the top down, as a terminal's frame
// comes (a line before the mark under it), but the status line goes last:
// its counts say what the frame shows, so whoever reads the terminal and
// sees a key counted sees everything that key changed.
void writeChangedCells(const ScreenImage& image, bool whole, int rows, int columns) {
  const std::uint8_t* shown = screen.shown.cells.data();
  std::array<CHAR_INFO, videoRows * videoColumns> cells{};
  for (int at = 0; at < videoRows * videoColumns; ++at) {
    cells[at] = consoleCell(image.cells[at * 2], image.cells[at * 2 + 1]);
  }
  if (whole) {
    SMALL_RECT region{0, 0, static_cast<SHORT>(columns - 1), static_cast<SHORT>(rows - 1)};
    WriteConsoleOutputW(screen.cellBuffer, cells.data(), {videoColumns, videoRows}, {0, 0},
                        &region);
    return;
  }
  auto changed = [&](int row, int column) {
    const int at = (row * videoColumns + column) * 2;
    return std::memcmp(shown + at, image.cells + at, 2) != 0;
  };
  for (int step = 1; step <= rows; ++step) {
    const int row = step % rows;  // row 0, the status line, last
    for (int column = 0; column < columns;) {
      if (!changed(row, column)) {
        ++column;
        continue;
      }
      int last = column, gap = 0;
      for (int next = column + 1; next < columns && gap < runGapCells; ++next) {
        if (changed(row, next)) {
          last = next;
          gap = 0;
        } else {
          ++gap;
        }
      }
      const auto y = static_cast<SHORT>(row);
      SMALL_RECT region{static_cast<SHORT>(column), y, static_cast<SHORT>(last), y};
      WriteConsoleOutputW(screen.cellBuffer, cells.data(), {videoColumns, videoRows},
                          {static_cast<SHORT>(column), y}, &region);
      column = last + 1;
    }
  }
}

// Writes the cells that changed (all of them when whole) and sets the
// cursor when it changed: the console sends the terminal what was written.
void drawCells(const ScreenImage& wanted, bool whole) {
  ShownScreen& shown = screen.shown;
  const ScreenImage image = shownAs(wanted, shown.size);
  const bool cellsSame = std::memcmp(shown.cells.data(), image.cells, videoBytes) == 0;
  const bool cursorSame = shown.cursorShown == image.cursorShown &&
                          (!image.cursorShown || (shown.cursorRow == image.cursorRow &&
                                                  shown.cursorColumn == image.cursorColumn));
  if (!whole && cellsSame && cursorSame) return;
  if (whole || !cellsSame) {
    writeChangedCells(image, whole, std::min(shown.size.rows, videoRows),
                      std::min(shown.size.columns, videoColumns));
  }
  if (whole || !cursorSame) {
    CONSOLE_CURSOR_INFO cursor = screen.found.cursor;
    cursor.bVisible = image.cursorShown;
    if (image.cursorShown) {
      SetConsoleCursorPosition(screen.cellBuffer, {static_cast<SHORT>(image.cursorColumn),
                                                   static_cast<SHORT>(image.cursorRow)});
    }
    SetConsoleCursorInfo(screen.cellBuffer, &cursor);
  }
  screenNoteShown(shown, image);
}

// Under wine a screen buffer of the game's own, given back by making the
// one found active again.
bool takeCellBuffer() {
  screen.cellBuffer =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  return screen.cellBuffer != INVALID_HANDLE_VALUE;
}

bool readModes(ConsoleModes& modes) {
  modes.activeBuffer = screen.output;
  modes.inputCodePage = GetConsoleCP();
  modes.outputCodePage = GetConsoleOutputCP();
  return GetConsoleMode(screen.input, &modes.inputMode) &&
         GetConsoleMode(screen.output, &modes.outputMode) &&
         GetConsoleCursorInfo(screen.output, &modes.cursor);
}

// Key records only, one at a time as they come: no line editing, no echo,
// Ctrl-C a key like any other (Ctrl-Break still reaches the control
// handler), no mouse, the window's size changes reported; quick edit and
// insert stay as the player had them. Output: virtual terminal sequences,
// wrapping at the end of a line as a terminal does.
ConsoleModes programModes(const ConsoleModes& found) {
  ConsoleModes modes = found;
  modes.inputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS |
                    (found.inputMode & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE));
  modes.outputMode = found.outputMode | ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT |
                     ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  modes.outputCodePage = utf8CodePage;
  return modes;
}

// The window's size, the part of the screen buffer the player sees.
TerminalSize windowSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  screen.sizeAskedAt = GetTickCount64();
  screen.sizeEvent = false;
  if (!GetConsoleScreenBufferInfo(drawingBuffer(), &info)) return screen.shown.size;
  return {info.srWindow.Bottom - info.srWindow.Top + 1,
          info.srWindow.Right - info.srWindow.Left + 1};
}

void learnSize() {
  TerminalSize size = windowSize();
  if (size.rows <= 0 || size.columns <= 0) size = {25, 80};
  screenResize(screen.shown, size);
}

// A frame presents several times (at every read of the keyboard and the
// clock) and each ask of the size is a round trip to the console, under
// wine several to its server: the size is asked when the console reported a
// new one, and otherwise once a tick, since a console reports a new size of
// its buffer but not always one of its window.
constexpr ULONGLONG sizeAskMs = 55;

bool resized() {
  if (!screen.sizeEvent && GetTickCount64() - screen.sizeAskedAt < sizeAskMs) return false;
  const TerminalSize size = windowSize();
  return size.rows != screen.shown.size.rows || size.columns != screen.shown.size.columns;
}

// Learns the console's size and draws everything again after `out`: the
// cells, or the notice when the window is too small.
void redrawWhole(std::string out, bool cursorAllowed) {
  learnSize();
  if (drawsCells()) {
    drawCells(screenWanted(screen.shown, cursorAllowed), true);
  } else {
    windowsWriteAll(screenDrawWhole(screen.shown, std::move(out), cursorAllowed));
  }
}

// Making the screen buffer found active again gives back the cells drawn
// with cell calls.
std::string giveBackBytes() {
  if (drawsCells()) return {};
  return renderGiveBack(screen.shown.capabilities, screen.shown.size);
}

// The crash filter gives the console back with what was prepared whenever
// it changed (the console taken, its size changed).
void prepareGiveBack() {
  windowsPrepareGiveBack(giveBackBytes(), screen.found);
}

[[noreturn]] void refuse(std::string_view message) {
  writeError(message);
  processExit(1);
}

bool virtualTerminalOn() {
  DWORD outputMode = 0;
  return GetConsoleMode(screen.output, &outputMode) &&
         (outputMode & ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

// A console that cannot take virtual terminal sequences (before Windows 10
// 1809, or with the legacy console on) is drawn with the cell calls, as
// under wine. Only a console that gives no screen buffer of its own either
// is refused.
void drawCellsInstead() {
  if (!takeCellBuffer()) {
    windowsDisarmGiveBack();
    windowsSetModes(screen.found);
    refuse("velox: this console cannot show the game\n");
  }
  screen.program.activeBuffer = screen.cellBuffer;
  learnSize();
  prepareGiveBack();
  windowsSetModes(screen.program);
}

// The give-back is armed before the first change to the console and kept
// ready at every change after it, so a crash at any point gives back what
// was changed. Right after the mode is set the cells are blank: the screen
// is only cleared, so the cursor does not flash up before the program says
// whether it wants it.
void takeConsole() {
  screen.input = GetStdHandle(STD_INPUT_HANDLE);
  screen.output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!readModes(screen.found)) refuse("velox: standard input and output must be a console\n");
  screen.program = programModes(screen.found);
  screen.shown.capabilities = virtualTerminalConsole();
  const bool onWine = runsOnWine();
  if (onWine && takeCellBuffer()) screen.program.activeBuffer = screen.cellBuffer;
  [[maybe_unused]] static const int restoreAtExit = std::atexit(windowsRestore);
  learnSize();
  prepareGiveBack();
  windowsSetModes(screen.program);
  if (!drawsCells() && !virtualTerminalOn()) drawCellsInstead();
  screen.set = true;
  // Wine's console takes its terminal's keys (raw, no echo) only once
  // something waits on its input or asks it for its records: a moment's
  // wait and one ask before the first screen, so that no key typed at it
  // meets the terminal's line discipline (the keyboard asks only once the
  // input is signalled).
  if (onWine) {
    WaitForSingleObject(screen.input, 1);
    DWORD waiting = 0;
    GetNumberOfConsoleInputEvents(screen.input, &waiting);
  }
  redrawWhole(renderTake(screen.shown.capabilities), false);
  prepareGiveBack();
}

}  // namespace

std::uint8_t videoGetMode() {
  return screen.set ? videoTextMode : 3;
}

void videoSetMode(std::uint8_t mode) {
  videoResetCells();
  if (mode == videoTextMode) {
    if (!screen.set) takeConsole();
  } else {
    windowsRestore();
  }
}

bool videoScreenIsSet() {
  return screen.set;
}

void consoleStreamToOutput(std::string_view text) {
  writeText(GetStdHandle(STD_OUTPUT_HANDLE), cp437TextToUtf8(text));
}

bool windowsTextOnConsole() {
  return textOnConsole;
}

void windowsWriteAll(std::string_view bytes) {
  writeAll(screen.output, bytes);
}

void windowsPresent() {
  if (!screen.set) return;
  if (resized()) {
    redrawWhole({}, true);
    prepareGiveBack();
  } else if (!drawsCells()) {
    windowsWriteAll(screenDrawChanges(screen.shown));
  } else if (!screen.shown.tooSmall) {
    drawCells(screenWanted(screen.shown, true), false);
  }
}

void windowsRestore() {
  if (!screen.set) return;
  screen.set = false;
  windowsDisarmGiveBack();
  windowsWriteAll(giveBackBytes());
  windowsSetModes(screen.found);
  if (drawsCells()) {
    CloseHandle(screen.cellBuffer);
    screen.cellBuffer = INVALID_HANDLE_VALUE;
  }
}

void windowsNoteSizeEvent() {
  screen.sizeEvent = true;
}

HANDLE windowsInput() {
  return screen.input;
}

HANDLE windowsOutput() {
  return screen.output;
}

void windowsSetModes(const ConsoleModes& modes) {
  SetConsoleActiveScreenBuffer(modes.activeBuffer);
  SetConsoleMode(screen.input, modes.inputMode);
  SetConsoleMode(screen.output, modes.outputMode);
  SetConsoleCP(modes.inputCodePage);
  SetConsoleOutputCP(modes.outputCodePage);
  SetConsoleCursorInfo(screen.output, &modes.cursor);
}
