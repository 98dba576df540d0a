// Video service for the terminal: mode 7 takes over the terminal (alternate
// screen, raw keys, no echo, cursor hidden) and shows the cells; any other
// mode gives it back exactly as it was found.
//
// The cells are drawn by terminal_draw.cpp, which sends only what changed
// (the renderer itself is terminal_render.cpp).
// Input never goes through here (see terminal_keyboard.cpp), and the signals
// are ours (terminal_process.cpp). Standard error goes to a log file while
// the game owns the terminal, so nothing stray lands on the screen.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

struct TerminalScreen {
  bool set = false;
  bool suspended = false;  // given back for a stop, to be taken again on continuing
  bool restoreAtExit = false;
  termios found{};    // the modes as found, given back exactly
  termios program{};  // the modes while the game runs
  int savedStderr = -1;
  int rows = 0, columns = 0;
  bool tooSmall = false;
  bool woken = false;  // the idle wait presented and slept; nothing has run since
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

// The directory for temporary files as the C++ library finds it: the first
// of these variables that is set, or the system's own.
std::string temporaryDirectory() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    if (const char* value = std::getenv(name)) return value;
  }
  return P_tmpdir;
}

void redirectStderr() {
  std::fflush(stderr);
  terminal.savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  std::string directory = temporaryDirectory();
  struct stat status {};
  int fd = -1;
  if (stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::string log = directory + "/velox-" + std::to_string(getuid()) + ".log";
    fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
}

void restoreStderr() {
  if (terminal.savedStderr < 0) return;
  terminalSpeakerSettled();
  std::fflush(stderr);
  dup2(terminal.savedStderr, STDERR_FILENO);
  close(terminal.savedStderr);
  terminal.savedStderr = -1;
}

// Raw keys made complete: 8-bit input, no translation of CR, no flow
// control, no signals from keys (Ctrl-C and Ctrl-Z arrive as bytes), no
// echo; on output a line feed stays a line feed.
termios programModes(const termios& found) {
  termios modes = found;
  modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~ONLCR;
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag = (modes.c_cflag & ~(CSIZE | PARENB)) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

int environmentNumber(const char* name) {
  const char* text = std::getenv(name);
  int value = text != nullptr ? std::atoi(text) : 0;
  return value > 0 ? value : 0;
}

// The window's size, else what the environment or the terminal's entry says.
void learnSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    terminal.rows = size.ws_row;
    terminal.columns = size.ws_col;
  } else {
    terminal.rows = environmentNumber("LINES");
    terminal.columns = environmentNumber("COLUMNS");
    if (terminal.rows == 0) terminal.rows = drawEntryRows() ? drawEntryRows() : 24;
    if (terminal.columns == 0) terminal.columns = drawEntryColumns() ? drawEntryColumns() : 80;
  }
  terminal.tooSmall = terminal.columns < minimumColumns || terminal.rows < minimumRows;
  drawSetSize(terminal.rows, terminal.columns);
}

// The notice, as cells of its own at the top left; the cursor hidden.
void drawNotice() {
  std::string size =
      "(now " + std::to_string(terminal.columns) + "x" + std::to_string(terminal.rows) + ").";
  const std::array<std::string, 5> lines = {"Terminal too small:", "VELOX needs at least",
                                            "41 columns, 16 rows", size, "Please make it larger."};
  std::array<std::uint8_t, videoBytes> cells{};
  for (std::size_t at = 0; at < cells.size(); at += 2) cells[at + 1] = 0x07;
  for (std::size_t row = 0; row < lines.size(); ++row) {
    std::string_view line = std::string_view(lines[row]).substr(0, videoColumns);
    for (std::size_t column = 0; column < line.size(); ++column) {
      cells[(row * videoColumns + column) * 2] = static_cast<std::uint8_t>(line[column]);
    }
  }
  drawWhole(cells.data(), false, 0, 0);
}

// Draws the cells and the cursor: whole, or only what changed.
void presentCells(bool whole) {
  int cursorColumn = videoCursorColumn();
  int cursorRow = videoCursorRow();
  bool cursorShown =
      !(videoCursorShape() & videoCursorHidden) && cursorColumn >= 0 && cursorRow >= 0;
  (whole ? drawWhole : drawCells)(videoMemory(), cursorShown, cursorRow, cursorColumn);
}

// Learns the terminal's size and draws everything again from the cells (or
// the notice when the terminal is too small), in one write.
void redrawWhole() {
  learnSize();
  if (terminal.tooSmall) {
    drawNotice();
  } else {
    presentCells(true);
  }
  drawSend();
}

// Right after the mode is set the cells are blank: the screen is only
// cleared, so the cursor does not flash up before the program says whether
// it wants it.
void drawFirstScreen() {
  drawTake();
  learnSize();
  if (terminal.tooSmall) {
    drawNotice();
  } else {
    drawWhole(videoMemory(), false, 0, 0);
  }
  drawSend();
}

// What gives the terminal back: the keyboard mode off, attributes off, the
// cursor shown, the normal screen back.
std::string giveBackBytes() {
  return std::string(terminalKeyboardModeOff()) + drawGiveBack();
}

// The terminal as the shell expects it: the normal screen, then the modes as
// found.
void leaveTerminal() {
  if (terminal.suspended) return;
  terminalArmGiveBack(false);
  terminalWriteAll(giveBackBytes());
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &terminal.found);
}

// A fatal signal gives the terminal back from its handler, where nothing may
// be composed: the bytes are prepared whenever they change (the terminal
// taken, its keyboard mode set, its size changed).
void prepareGiveBack() {
  terminalPrepareGiveBack(giveBackBytes(), terminal.found);
  terminalArmGiveBack(true);
}

void restoreAtExit() {
  terminalRestore();
}

void takeTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    writeAll(STDERR_FILENO, "velox: standard input and output must be a terminal\n");
    processExit(1);
  }
  tcgetattr(STDOUT_FILENO, &terminal.found);
  redirectStderr();
  if (!drawLoad()) {
    restoreStderr();
    const char* type = std::getenv("TERM");
    writeAll(STDERR_FILENO,
             type == nullptr || *type == '\0'
                 ? std::string("velox: TERM is not set\n")
                 : "velox: cannot use the terminal type \"" + std::string(type) + "\"\n");
    processExit(1);
  }
  terminal.program = programModes(terminal.found);
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &terminal.program);
  terminal.set = true;
  terminalCatchScreenSignals(true);
  if (!terminal.restoreAtExit) {
    std::atexit(restoreAtExit);
    terminal.restoreAtExit = true;
  }
  drawFirstScreen();
  terminalKeyboardModeOn();
  prepareGiveBack();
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

void terminalWriteAll(std::string_view bytes) {
  writeAll(STDOUT_FILENO, bytes);
}

void terminalPresent() {
  bool unchanged = terminal.woken;
  terminal.woken = false;
  if (!terminal.set) return;
  if (terminalTakeResize()) {
    redrawWhole();
    prepareGiveBack();
  } else if (!terminal.tooSmall && !unchanged) {
    presentCells(false);
    drawSend();
  }
}

void terminalNoteWoken(bool woken) {
  terminal.woken = woken;
}

void terminalRestore() {
  if (!terminal.set) return;
  terminal.set = false;
  terminalCatchScreenSignals(false);
  leaveTerminal();
  terminal.suspended = false;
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
  bool wasGivenBack = terminal.suspended;
  terminal.suspended = false;
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &terminal.program);
  if (wasGivenBack) drawTake();
  redrawWhole();
  if (wasGivenBack) terminalKeyboardModeOn();
  prepareGiveBack();
}
