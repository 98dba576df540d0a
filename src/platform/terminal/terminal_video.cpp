// Video service for the terminal: mode 7 takes over the terminal (alternate
// screen, raw keys, no echo, cursor hidden) and shows the cells; any other
// mode gives it back exactly as it was found.
//
// ncursesw draws: every cell byte as its code page 437 glyph, so nothing a
// cell holds ever reaches the terminal as a control character. The cells are
// compared with what was last sent, and only the changes go out. Input never
// goes through ncurses (see terminal_keyboard.cpp), and the signals it would
// catch for itself are ours (terminal_process.cpp). Standard error goes to a
// log file while the game owns the terminal, so nothing stray lands on the
// screen.
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/console_stream.h"
#include "platform/cp437.h"
#include "platform/process.h"
#include "platform/terminal/terminal.h"
#include "platform/video.h"

namespace {

// The whole game fits in 41x16; a smaller terminal gets a notice instead.
constexpr int minimumColumns = 41;
constexpr int minimumRows = 16;
constexpr std::uint16_t cursorHiddenBit = 0x2000;  // bit 5 of the start scan line

struct TerminalScreen {
  bool set = false;
  SCREEN* screen = nullptr;
  termios found{};  // the modes as found, given back exactly
  int savedStderr = -1;
  int rows = 0, columns = 0;
  bool tooSmall = false;
  bool hasInvisible = false;
  bool presentedValid = false;  // false: the next present draws every cell
  std::array<std::uint8_t, videoBytes> presented{};
  bool cursorKnown = false;  // false: the next present sets the cursor whatever it was
  bool cursorShown = false;
  int cursorColumn = 0, cursorRow = 0;
  bool suspended = false;  // given back for a stop, to be taken again on continuing
  bool restoreAtExit = false;
};
TerminalScreen terminal;

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The glyphs need a UTF-8 locale; only the character type is set, so number
// formatting stays that of the C locale.
void chooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

void redirectStderr() {
  std::fflush(stderr);
  terminal.savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  std::error_code error;
  std::filesystem::path directory = std::filesystem::temp_directory_path(error);
  std::string log = (directory / ("velox-" + std::to_string(getuid()) + ".log")).string();
  int fd =
      error ? -1 : open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
}

void restoreStderr() {
  if (terminal.savedStderr < 0) return;
  std::fflush(stderr);
  dup2(terminal.savedStderr, STDERR_FILENO);
  close(terminal.savedStderr);
  terminal.savedStderr = -1;
}

// ncurses' raw mode, made complete: 8-bit input, no translation of CR, no
// flow control, no signals from keys (Ctrl-C and Ctrl-Z arrive as bytes).
void makeInputRaw() {
  termios modes{};
  if (tcgetattr(STDOUT_FILENO, &modes) != 0) return;
  modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag = (modes.c_cflag & ~(CSIZE | PARENB)) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes);
}

// The five attributes the game uses, and a fair look for the rest: light
// background is reverse video, dark on dark is invisible, bit 7 blinks.
attr_t cellAttributes(std::uint8_t attribute) {
  attr_t result = A_NORMAL;
  int foreground = attribute & 0x07;
  int background = (attribute >> 4) & 0x07;
  if (background == 0x07) {
    result |= A_REVERSE;
  } else if (foreground == 0) {
    result |= A_INVIS;
  } else if (attribute & 0x08) {
    result |= A_BOLD;
  }
  if (attribute & 0x80) result |= A_BLINK;
  return result;
}

void drawCell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  wchar_t glyph[2] = {static_cast<wchar_t>(cp437ToUnicode(character)), L'\0'};
  attr_t attributes = cellAttributes(attribute);
  if ((attributes & A_INVIS) && !terminal.hasInvisible) {
    glyph[0] = L' ';  // a terminal without "invisible" still shows nothing
    attributes &= ~A_INVIS;
  }
  cchar_t cell;
  setcchar(&cell, glyph, attributes, 0, nullptr);
  mvwadd_wch(stdscr, row, column, &cell);
}

// Sends the cells that differ from what was last sent, and the cursor.
void presentCells() {
  const std::uint8_t* cells = videoMemory();
  int rows = std::min(videoRows, terminal.rows);
  int columns = std::min(videoColumns, terminal.columns);

  int cursorColumn = videoCursorColumn();
  int cursorRow = videoCursorRow();
  bool cursorShown = !(videoCursorShape() & cursorHiddenBit) && cursorColumn >= 0 &&
                     cursorColumn < columns && cursorRow >= 0 && cursorRow < rows;
  bool cursorChanged =
      !terminal.cursorKnown || cursorShown != terminal.cursorShown ||
      (cursorShown && (cursorColumn != terminal.cursorColumn || cursorRow != terminal.cursorRow));
  bool cellsChanged =
      !terminal.presentedValid || std::memcmp(cells, terminal.presented.data(), videoBytes) != 0;
  if (!cellsChanged && !cursorChanged) return;

  bool drawn = false;
  for (int row = 0; row < rows && cellsChanged; ++row) {
    for (int column = 0; column < columns; ++column) {
      int at = (row * videoColumns + column) * 2;
      if (terminal.presentedValid && cells[at] == terminal.presented[at] &&
          cells[at + 1] == terminal.presented[at + 1]) {
        continue;
      }
      drawCell(row, column, cells[at], cells[at + 1]);
      drawn = true;
    }
  }
  std::memcpy(terminal.presented.data(), cells, videoBytes);
  terminal.presentedValid = true;
  if (!drawn && !cursorChanged) return;

  if (cursorChanged && !cursorShown) curs_set(0);
  if (cursorShown) wmove(stdscr, cursorRow, cursorColumn);
  wrefresh(stdscr);
  if (cursorChanged && cursorShown) curs_set(1);
  terminal.cursorKnown = true;
  terminal.cursorShown = cursorShown;
  terminal.cursorColumn = cursorColumn;
  terminal.cursorRow = cursorRow;
}

void drawNotice() {
  std::string size =
      "(now " + std::to_string(terminal.columns) + "x" + std::to_string(terminal.rows) + ").";
  const std::array<std::string, 5> lines = {"Terminal too small:", "VELOX needs at least",
                                            "41 columns, 16 rows", size, "Please make it larger."};
  for (int row = 0; row < terminal.rows && row < static_cast<int>(lines.size()); ++row) {
    mvwaddnstr(stdscr, row, 0, lines[row].c_str(), terminal.columns);
  }
  curs_set(0);
  terminal.cursorKnown = false;
  wrefresh(stdscr);
}

void learnSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    resizeterm(size.ws_row, size.ws_col);
  }
  terminal.rows = LINES;
  terminal.columns = COLS;
  terminal.tooSmall = terminal.columns < minimumColumns || terminal.rows < minimumRows;
}

// Learns the terminal's size and draws everything again from the cells (or
// the notice when the terminal is too small).
void redrawWhole() {
  learnSize();
  werase(stdscr);
  clearok(curscr, TRUE);
  terminal.presentedValid = false;
  terminal.cursorKnown = false;
  if (terminal.tooSmall) {
    drawNotice();
  } else {
    presentCells();
  }
}

// Right after the mode is set the cells are blank: the screen is cleared
// with the cursor hidden, so it does not flash up before the program says
// whether it wants it.
void drawFirstScreen() {
  learnSize();
  werase(stdscr);
  clearok(curscr, TRUE);
  curs_set(0);
  std::memcpy(terminal.presented.data(), videoMemory(), videoBytes);
  terminal.presentedValid = true;
  terminal.cursorKnown = true;
  terminal.cursorShown = false;
  if (terminal.tooSmall) {
    drawNotice();
  } else {
    wrefresh(stdscr);
  }
}

void leaveTerminal() {
  if (terminal.suspended) return;
  endwin();
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &terminal.found);
}

void restoreAtExit() {
  terminalRestore();
}

void takeTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    writeAll(STDERR_FILENO, "velox: standard input and output must be a terminal\n");
    processExit(1);
  }
  chooseUtf8Locale();
  tcgetattr(STDOUT_FILENO, &terminal.found);
  redirectStderr();
  terminal.screen = newterm(nullptr, stdout, stdin);
  if (terminal.screen == nullptr) {
    restoreStderr();
    const char* type = std::getenv("TERM");
    writeAll(STDERR_FILENO,
             "velox: cannot use the terminal type \"" + std::string(type ? type : "") + "\"\n");
    processExit(1);
  }
  raw();
  noecho();
  nonl();
  makeInputRaw();
  def_prog_mode();
  const char* invisible = tigetstr("invis");
  terminal.hasInvisible = invisible != nullptr && invisible != reinterpret_cast<char*>(-1);
  terminal.set = true;
  terminalCatchScreenSignals(true);
  if (!terminal.restoreAtExit) {
    std::atexit(restoreAtExit);
    terminal.restoreAtExit = true;
  }
  drawFirstScreen();
}

}  // namespace

std::uint8_t videoGetMode() {
  return terminal.set ? videoTextMode : 3;
}

void videoSetMode(std::uint8_t mode) {
  videoResetCells();
  if (mode == videoTextMode) {
    if (!terminal.set) takeTerminal();
  } else {
    terminalRestore();
  }
}

bool videoScreenIsSet() {
  return terminal.set;
}

void consoleStreamToOutput(std::string_view text) {
  writeAll(STDOUT_FILENO, cp437TextToUtf8(text));
}

void terminalPresent() {
  if (!terminal.set) return;
  if (terminalTakeResize()) {
    redrawWhole();
  } else if (!terminal.tooSmall) {
    presentCells();
  }
}

void terminalRestore() {
  if (!terminal.set) return;
  terminal.set = false;
  terminalCatchScreenSignals(false);
  leaveTerminal();
  terminal.suspended = false;
  delscreen(terminal.screen);
  terminal.screen = nullptr;
  restoreStderr();
}

void terminalSuspend() {
  if (!terminal.set || !terminalStopAllowed()) return;
  leaveTerminal();
  terminal.suspended = true;
  terminalStopProcess();
  // A shell that hangs up sends SIGHUP with SIGCONT: end without taking the
  // terminal again.
  terminalHandleSignals();
  terminalResume();
}

void terminalResume() {
  if (!terminal.set) return;
  terminal.suspended = false;
  reset_prog_mode();
  redrawWhole();
}
