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
#include <windows.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console_stream.h"
#include "platform/cp437.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/video.h"
#include "platform/windows/windows_console.h"

namespace {

constexpr UINT utf8CodePage = 65001;

struct WindowsScreen {
  bool set = false;
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE output = INVALID_HANDLE_VALUE;
  ConsoleModes found;    // as found, given back exactly
  ConsoleModes program;  // while the game runs
  ShownScreen shown;
};
WindowsScreen screen;

void writeAll(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 16));
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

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
}

void writeError(std::string_view text) {
  writeText(GetStdHandle(STD_ERROR_HANDLE), text);
}

bool readModes(ConsoleModes& modes) {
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
void learnSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  TerminalSize size{25, 80};
  if (GetConsoleScreenBufferInfo(screen.output, &info)) {
    size = {info.srWindow.Bottom - info.srWindow.Top + 1,
            info.srWindow.Right - info.srWindow.Left + 1};
  }
  screenResize(screen.shown, size);
}

// Learns the console's size and draws everything again after `out`: the
// cells, or the notice when the window is too small.
void redrawWhole(std::string out, bool cursorAllowed) {
  learnSize();
  windowsWriteAll(screenDrawWhole(screen.shown, std::move(out), cursorAllowed));
}

std::string giveBackBytes() {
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

// Right after the mode is set the cells are blank: the screen is only
// cleared, so the cursor does not flash up before the program says whether
// it wants it.
void takeConsole() {
  screen.input = GetStdHandle(STD_INPUT_HANDLE);
  screen.output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!readModes(screen.found)) refuse("velox: standard input and output must be a console\n");
  screen.program = programModes(screen.found);
  screen.shown.capabilities = virtualTerminalConsole();
  windowsSetModes(screen.program);
  DWORD outputMode = 0;
  GetConsoleMode(screen.output, &outputMode);
  if (!(outputMode & ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    windowsSetModes(screen.found);
    refuse("velox: this console cannot show the game: it needs Windows 10 1809 or later\n");
  }
  screen.set = true;
  [[maybe_unused]] static const int restoreAtExit = std::atexit(windowsRestore);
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

void windowsWriteAll(std::string_view bytes) {
  writeAll(screen.output, bytes);
}

void windowsPresent() {
  if (!screen.set) return;
  if (windowsTakeResize()) {
    redrawWhole({}, true);
    prepareGiveBack();
  } else {
    windowsWriteAll(screenDrawChanges(screen.shown));
  }
}

void windowsRestore() {
  if (!screen.set) return;
  screen.set = false;
  windowsDisarmGiveBack();
  windowsWriteAll(giveBackBytes());
  windowsSetModes(screen.found);
}

HANDLE windowsInput() {
  return screen.input;
}

HANDLE windowsOutput() {
  return screen.output;
}

void windowsSetModes(const ConsoleModes& modes) {
  SetConsoleMode(screen.input, modes.inputMode);
  SetConsoleMode(screen.output, modes.outputMode);
  SetConsoleCP(modes.inputCodePage);
  SetConsoleOutputCP(modes.outputCodePage);
  SetConsoleCursorInfo(screen.output, &modes.cursor);
}
