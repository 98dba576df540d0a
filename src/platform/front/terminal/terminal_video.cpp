// Video service for the terminal: mode 7 takes over the terminal (alternate
// screen, raw keys, no echo, cursor hidden) and shows the cells; any other
// mode gives it back exactly as it was found.
//
// The screen keeps a copy of the cells as the terminal shows them and hands
// it to the renderer (platform/screen.h) with the cells wanted, so only what
// changed is sent, in one write, by terminalPresent: every keyboard and clock
// read calls it, and the idle wait before it sleeps. Input never goes through here (see
// terminal_keyboard.cpp), and the signals are ours (terminal_process.cpp).
// Standard error goes to a log file while the game owns the terminal, so
// nothing stray lands on the screen; a log nothing was written to is removed
// when the terminal is given back.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console_stream.h"
#include "platform/cp437.h"
#include "platform/front/terminal/terminal.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/video.h"

namespace {

struct TerminalScreen {
  bool set = false;
  bool suspended = false;  // given back for a stop, to be taken again on continuing
  termios found{};         // the modes as found, given back exactly
  termios program{};       // the modes while the game runs
  int savedStderr = -1;
  ShownScreen shown;
  // A frame did not reach the terminal whole: what it shows is not known,
  // so the next present draws everything, after what that frame began with.
  bool unsure = false;
  std::string unsent;
};
TerminalScreen screen;

// How long a terminal may take nothing before a write gives up on it.
constexpr int writeStallMs = 5000;

// Writes all of the bytes: a write cut short goes on with the rest, one
// interrupted is made again, and one refused for now (a terminal that
// another program set non-blocking, its buffer full) is made again once the
// terminal takes more. False when it takes nothing more: closed, failing,
// or still full after writeStallMs. Only calls that a signal handler may
// make, since the give-back writes through here.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    pollfd output{fd, POLLOUT, 0};
    const int ready = poll(&output, 1, writeStallMs);
    if (ready == 0 || (ready < 0 && errno != EINTR)) return false;
  }
  return true;
}

// The directory for temporary files as the C++ library finds it: the first
// of these variables that is set, or the system's own.
std::string temporaryDirectory() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    if (const char* value = std::getenv(name)) return value;
  }
  return P_tmpdir;
}

// Where the log cannot be made (no such directory), standard error goes
// nowhere.
void redirectStderr() {
  std::fflush(stderr);
  screen.savedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const std::string log = temporaryDirectory() + "/velox-" + std::to_string(getuid()) + ".log";
  int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) terminalNoteLog(log.c_str());
  if (fd < 0) fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    dup2(fd, STDERR_FILENO);
    close(fd);
  }
}

void restoreStderr() {
  if (screen.savedStderr < 0) return;
  terminalSpeakerSettled();
  std::fflush(stderr);
  terminalRemoveEmptyLog();
  dup2(screen.savedStderr, STDERR_FILENO);
  close(screen.savedStderr);
  screen.savedStderr = -1;
}

// Raw keys made complete: 8-bit input, no translation of CR, no flow
// control, no signals from keys (Ctrl-C and Ctrl-Z arrive as bytes), no
// echo; on output a line feed stays a line feed.
termios programModes(const termios& found) {
  termios modes = found;
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag = (modes.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

// The number in the variable, else the one given; either only when above 0.
int sizeFrom(const char* name, int given, int otherwise) {
  const char* text = std::getenv(name);
  int value = text != nullptr ? std::atoi(text) : 0;
  return value > 0 ? value : given > 0 ? given : otherwise;
}

// The window's size, else what the environment or the terminal's entry says.
void learnSize() {
  winsize window{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) == 0 && window.ws_row > 0 && window.ws_col > 0) {
    screenResize(screen.shown, {window.ws_row, window.ws_col});
  } else {
    const TerminalCapabilities& terminal = screen.shown.capabilities;
    screenResize(screen.shown,
                 {sizeFrom("LINES", terminal.rows, 24), sizeFrom("COLUMNS", terminal.columns, 80)});
  }
}

// Sends a frame that began with `before` in one write. One that did not
// reach the terminal whole leaves it unsure until a whole frame does.
void send(const std::string& before, const std::string& frame) {
  if (!terminalWriteAll(frame)) {
    if (!screen.unsure) screen.unsent = before;
    screen.unsure = true;
    return;
  }
  screen.unsure = false;
  screen.unsent.clear();
}

// Learns the terminal's size and draws everything again after `before`: the
// cells, or the notice when the terminal is too small.
void redrawWhole(std::string before, bool cursorAllowed) {
  learnSize();
  send(before, screenDrawWhole(screen.shown, before, cursorAllowed));
}

// What gives the terminal back: the keyboard mode off, attributes off, the
// cursor shown, the normal screen back.
std::string giveBackBytes() {
  return std::string(terminalKeyboardModeOff()) +
         renderGiveBack(screen.shown.capabilities, screen.shown.size);
}

// The terminal as the shell expects it: the normal screen, then the modes as
// found.
void leaveTerminal() {
  if (screen.suspended) return;
  terminalBlockSignals();
  terminalDisarmGiveBack();
  terminalWriteAll(giveBackBytes());
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &screen.found);
  terminalUnblockSignals();
}

// A fatal signal gives the terminal back from its handler, where nothing may
// be composed: the bytes are prepared whenever they change (the terminal
// taken, its keyboard mode set, its size changed).
void prepareGiveBack() {
  terminalPrepareGiveBack(giveBackBytes(), screen.found);
}

// Learns the terminal; false when TERM is not set or cannot be drawn on.
bool learnTerminal(const char* type) {
  TerminalCapabilities& terminal = screen.shown.capabilities;
  terminal = TerminalCapabilities{};
  terminal.utf8 = terminalLocaleIsUtf8();
  return type != nullptr && *type != '\0' && terminfoRead(type, terminal);
}

// The keyboard mode turned on, and the give-back that turns it off again
// prepared, with no signal in between.
void keyboardModeOn() {
  terminalBlockSignals();
  terminalKeyboardModeOn();
  prepareGiveBack();
  terminalUnblockSignals();
}

// The give-back is armed before the first change to the terminal and kept
// ready at every change after it, so a signal that ends the process at any
// point gives back exactly what was changed. Right after the mode is set the
// cells are blank: the screen is only cleared, so the cursor does not flash
// up before the program says whether it wants it.
void takeTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    writeAll(STDERR_FILENO, "velox: standard input and output must be a terminal\n");
    processExit(1);
  }
  tcgetattr(STDOUT_FILENO, &screen.found);
  redirectStderr();
  const char* type = std::getenv("TERM");
  if (!learnTerminal(type)) {
    restoreStderr();
    writeAll(STDERR_FILENO,
             type == nullptr || *type == '\0'
                 ? std::string("velox: TERM is not set\n")
                 : "velox: cannot use the terminal type \"" + std::string(type) + "\"\n");
    processExit(1);
  }
  screen.program = programModes(screen.found);
  [[maybe_unused]] static const int restoreAtExit = std::atexit(terminalRestore);
  terminalBlockSignals();
  learnSize();
  prepareGiveBack();
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &screen.program);
  screen.set = true;
  terminalCatchScreenSignals(true);
  redrawWhole(renderTake(screen.shown.capabilities), false);
  terminalUnblockSignals();
  terminalKeyboardAsk();
  keyboardModeOn();
}

}  // namespace

std::uint8_t videoGetMode() {
  return screen.set ? videoTextMode : 3;
}

void videoSetMode(std::uint8_t mode) {
  videoResetCells();
  if (mode == videoTextMode) {
    if (!screen.set) takeTerminal();
  } else {
    terminalRestore();
  }
}

bool videoScreenIsSet() {
  return screen.set;
}

void consoleStreamToOutput(std::string_view text) {
  writeAll(STDOUT_FILENO, cp437TextToUtf8(text));
}

bool terminalWriteAll(std::string_view bytes) {
  return writeAll(STDOUT_FILENO, bytes);
}

void terminalPresent() {
  if (!screen.set) return;
  if (terminalTakeResize() || screen.unsure) {
    redrawWhole(screen.unsent, true);
    prepareGiveBack();
  } else {
    send({}, screenDrawChanges(screen.shown));
  }
}

void terminalRestore() {
  if (!screen.set) return;
  screen.set = false;
  terminalCatchScreenSignals(false);
  leaveTerminal();
  screen.suspended = false;
  restoreStderr();
}

void terminalSuspend() {
  if (!screen.set || !terminalStopAllowed()) return;
  leaveTerminal();
  screen.suspended = true;
  terminalStopProcess();
  // A shell that hangs up sends SIGHUP with SIGCONT: end without taking the
  // terminal again.
  processPollSignals();
  terminalResume();
}

void terminalResume() {
  if (!screen.set) return;
  bool wasGivenBack = screen.suspended;
  screen.suspended = false;
  terminalBlockSignals();
  tcsetattr(STDOUT_FILENO, TCSADRAIN, &screen.program);
  redrawWhole(wasGivenBack ? renderTake(screen.shown.capabilities) : std::string(), true);
  if (wasGivenBack) terminalKeyboardModeOn();
  prepareGiveBack();
  terminalUnblockSignals();
}
