// Runs the real velox binary in a pseudo-terminal and reads its screen back
// through libvterm, for the end-to-end tests and the benchmarks.
//
// The child starts with a clean environment (TERM=xterm-256color,
// LANG=C.UTF-8, plus what the caller adds) in a fresh temporary directory.
// Keys go in through libvterm, so they are the bytes a real xterm would send.
// Everything waits on a predicate with a time limit, never on silence. With
// jobControl the game runs as the foreground job of a small shell of our
// own, so Ctrl-Z really stops it and the test continues it as `fg` would.
//
// The terminal can also answer the game's keyboard queries as one with the
// keyboard enhancement protocol or with xterm's modifyOtherKeys would; the
// harness then keeps the mode the game set (libvterm has neither) and sends
// Esc, Alt and Ctrl keys as that terminal would report them.
//
// The answers to the queries (its own and libvterm's device attributes) can
// be held back a while, and cut in two pieces sent apart, as a slow or
// distant terminal sends them.
//
// Header-only: the benchmarks link nothing but libvterm and libutil.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Which unambiguous keyboard mode the terminal answers the game's query with.
enum class PtyKeyboard { none, enhanced, otherKeys };

struct PtyOptions {
  std::vector<std::string> arguments{};
  PtyKeyboard keyboard = PtyKeyboard::none;
  int rows = 25;
  int columns = 80;
  std::vector<std::string> environment{};  // NAME=value, added to or replacing the defaults
  bool jobControl = false;
  // Called with the game's working directory before the game starts (to
  // place files there).
  std::function<void(const std::string& directory)> prepare{};
  // The answers to the keyboard queries go out this long after the queries
  // came (0: at once) ...
  int answerDelayMs = 0;
  // ... and, when above 0, only their first answerCutAfter bytes then, the
  // rest answerRestMs later.
  std::size_t answerCutAfter = 0;
  int answerRestMs = 0;
};

struct PtyRun {
  pid_t gamePid = -1;   // the game itself: signals go here
  pid_t childPid = -1;  // what forkpty started: the game, or its job-control shell
  int master = -1;
  int stopNotices = -1;     // job control: a byte for each stop of the game
  int continueOrders = -1;  // job control: a byte continues the stopped game
  VTerm* vterm = nullptr;
  VTermScreen* screen = nullptr;
  std::string output;     // every byte the game wrote to the terminal
  std::string directory;  // the game's working directory
  std::string modesAtStart;
  bool altScreen = false;
  bool cursorVisible = true;
  PtyKeyboard keyboard = PtyKeyboard::none;
  std::vector<int> keyboardFlags;  // the enhancement protocol's stack of modes
  int modifyOtherKeys = 0;
  bool keyboardAsked = false;  // the game sent the queries
  // The answers held back (PtyOptions::answerDelayMs), and when the queries came.
  int answerDelayMs = 0;
  std::size_t answerCutAfter = 0;
  int answerRestMs = 0;
  std::string heldAnswers;
  std::size_t answersSent = 0;  // of heldAnswers
  bool answersDone = false;     // every answer held back has gone out
  std::chrono::steady_clock::time_point queriesCame;
  bool feedingTerminal = false;  // what libvterm sends now is an answer
  std::size_t scannedTo = 0;     // output looked at for keyboard sequences
  bool outputEnded = false;      // the master gave EIO: no slave is open any more
  bool exited = false;
  int exitCode = -1;  // 128 + the signal when killed by one
  std::chrono::steady_clock::time_point started;
};

// How long a wait for the game may last before it counts as failed: long
// enough for a loaded machine (a wait ends as soon as what it waits for
// comes, so a passing test never waits it out).
constexpr int ptyDeadlineMs = 30000;

inline std::int64_t ptyMillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

// The terminal's modes in the form of `stty -g`: input, output, control and
// local flags, then the control characters, all in hex.
inline std::string ptyModes(const PtyRun& run) {
  termios modes{};
  if (tcgetattr(run.master, &modes) != 0) return "unreadable";
  char text[32];
  std::snprintf(text, sizeof text, "%x:%x:%x:%x", modes.c_iflag, modes.c_oflag, modes.c_cflag,
                modes.c_lflag);
  std::string result = text;
  for (cc_t c : modes.c_cc) {
    std::snprintf(text, sizeof text, ":%x", c);
    result += text;
  }
  return result;
}

// The terminal takes its keys as they come, no line editing: the game has
// set its modes, or wine has for velox.exe (only once something waits on
// the console's input, which on a loaded machine may be well after the
// first screen). A key typed before that would come changed: Enter as a
// line feed.
inline bool ptyKeysRaw(const PtyRun& run) {
  termios modes{};
  return tcgetattr(run.master, &modes) == 0 && (modes.c_lflag & ICANON) == 0;
}

inline void ptyWriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// An answer to the game's queries: sent at once, or held back as the options
// say until ptySendAnswers finds it due.
inline void ptyAnswer(PtyRun& run, std::string_view bytes) {
  if (run.answersDone || (run.answerDelayMs == 0 && run.answerCutAfter == 0)) {
    ptyWriteAll(run.master, bytes.data(), bytes.size());
    return;
  }
  run.heldAnswers += bytes;
}

inline void ptySendAnswers(PtyRun& run) {
  if (run.answersDone || !run.keyboardAsked || run.heldAnswers.empty()) return;
  const std::int64_t since = ptyMillisecondsSince(run.queriesCame);
  std::size_t due = 0;
  if (since >= run.answerDelayMs) {
    due = run.answerCutAfter > 0 ? std::min(run.answerCutAfter, run.heldAnswers.size())
                                 : run.heldAnswers.size();
  }
  if (since >= run.answerDelayMs + run.answerRestMs) due = run.heldAnswers.size();
  if (due > run.answersSent) {
    ptyWriteAll(run.master, run.heldAnswers.data() + run.answersSent, due - run.answersSent);
    run.answersSent = due;
  }
  run.answersDone = run.answersSent == run.heldAnswers.size() && due == run.heldAnswers.size();
}

// What libvterm sends: the keys typed, or its answers to what the game wrote.
inline void ptyVtermOutput(const char* bytes, std::size_t length, void* user) {
  auto* run = static_cast<PtyRun*>(user);
  if (run->feedingTerminal) {
    ptyAnswer(*run, std::string_view(bytes, length));
  } else {
    ptyWriteAll(run->master, bytes, length);
  }
}

inline int ptyVtermProperty(VTermProp property, VTermValue* value, void* user) {
  auto* run = static_cast<PtyRun*>(user);
  if (property == VTERM_PROP_ALTSCREEN) run->altScreen = value->boolean;
  if (property == VTERM_PROP_CURSORVISIBLE) run->cursorVisible = value->boolean;
  return 1;
}

inline const VTermScreenCallbacks ptyScreenCallbacks = {nullptr, nullptr, nullptr, ptyVtermProperty,
                                                        nullptr, nullptr, nullptr, nullptr};

// In the child, before exec: signals back to their defaults, as a shell
// would leave them.
inline void ptyResetSignals() {
  for (int number = 1; number < NSIG; ++number) signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// The game's environment: the terminal and the locale, and the temporary
// folder the tests were given, so that the game's log (and wine's server
// under wine) goes where the tests' own files go.
inline std::vector<std::string> ptyEnvironment(const PtyOptions& options) {
  std::map<std::string, std::string> variables = {{"TERM", "xterm-256color"}, {"LANG", "C.UTF-8"}};
  if (const char* temporary = std::getenv("TMPDIR")) variables["TMPDIR"] = temporary;
  for (const std::string& entry : options.environment) {
    auto equals = entry.find('=');
    if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

[[noreturn]] inline void ptyExecGame(const std::vector<std::string>& argumentTexts,
                                     const std::vector<std::string>& environmentTexts) {
  std::vector<char*> arguments;
  for (const std::string& text : argumentTexts)
    arguments.push_back(const_cast<char*>(text.c_str()));
  arguments.push_back(nullptr);
  std::vector<char*> environment;
  for (const std::string& text : environmentTexts) {
    environment.push_back(const_cast<char*>(text.c_str()));
  }
  environment.push_back(nullptr);
  execve(arguments[0], arguments.data(), environment.data());
  _exit(127);
}

// The job-control shell: the game in its own process group in the
// foreground; each stop is reported, and a byte from the test continues it.
// It exits with the game's exit code.
[[noreturn]] inline void ptyRunJobShell(const std::vector<std::string>& arguments,
                                        const std::vector<std::string>& environment, int notices,
                                        int orders) {
  pid_t game = fork();
  if (game == 0) {
    close(notices);
    close(orders);
    signal(SIGTTOU, SIG_IGN);
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
    signal(SIGTTOU, SIG_DFL);
    ptyExecGame(arguments, environment);
  }
  setpgid(game, game);
  ptyWriteAll(notices, reinterpret_cast<const char*>(&game), sizeof game);
  // Only the game keeps the terminal open, so the master sees its end.
  close(STDIN_FILENO);
  close(STDOUT_FILENO);
  close(STDERR_FILENO);
  for (;;) {
    int status = 0;
    if (waitpid(game, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(126);
    }
    if (WIFSTOPPED(status)) {
      ptyWriteAll(notices, "S", 1);
      char order;
      if (read(orders, &order, 1) != 1) _exit(125);
      kill(-game, SIGCONT);
      continue;
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
}

// The command that starts the game with these arguments: the binary, after
// the words of a launcher where the build names one (VELOX_LAUNCHER, words
// separated by '|': wine, for the Windows build).
inline std::vector<std::string> ptyGameCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> command;
#ifdef VELOX_LAUNCHER
  std::string_view words = VELOX_LAUNCHER;
  while (!words.empty()) {
    const std::size_t end = std::min(words.find('|'), words.size());
    command.emplace_back(words.substr(0, end));
    words.remove_prefix(std::min(end + 1, words.size()));
  }
#endif
  command.push_back(VELOX_BINARY);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

inline bool ptyStart(PtyRun& run, const PtyOptions& options) {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "velox-e2e-XXXXXX").string();
  if (error || mkdtemp(pattern.data()) == nullptr) return false;
  run.directory = pattern;

  std::vector<std::string> arguments = ptyGameCommand(options.arguments);
  std::vector<std::string> environment = ptyEnvironment(options);

  int startGate[2], notices[2] = {-1, -1}, orders[2] = {-1, -1};
  if (pipe(startGate) != 0) return false;
  if (options.jobControl && (pipe(notices) != 0 || pipe(orders) != 0)) return false;

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.columns);
  run.started = std::chrono::steady_clock::now();
  pid_t child = forkpty(&run.master, nullptr, nullptr, &size);
  if (child < 0) return false;
  if (child == 0) {
    ptyResetSignals();
    close(startGate[1]);
    char go;
    if (read(startGate[0], &go, 1) != 1) _exit(124);
    close(startGate[0]);
    if (chdir(run.directory.c_str()) != 0) _exit(123);
    if (options.jobControl) {
      close(notices[0]);
      close(orders[1]);
      ptyRunJobShell(arguments, environment, notices[1], orders[0]);
    }
    ptyExecGame(arguments, environment);
  }
  run.childPid = child;
  run.gamePid = child;
  run.keyboard = options.keyboard;
  run.answerDelayMs = options.answerDelayMs;
  run.answerCutAfter = options.answerCutAfter;
  run.answerRestMs = options.answerRestMs;
  close(startGate[0]);
  if (options.prepare) options.prepare(run.directory);
  // The modes are read before the game can touch them; then it may start.
  run.modesAtStart = ptyModes(run);
  ptyWriteAll(startGate[1], "g", 1);
  close(startGate[1]);
  if (options.jobControl) {
    close(notices[1]);
    close(orders[0]);
    run.stopNotices = notices[0];
    run.continueOrders = orders[1];
    if (read(run.stopNotices, &run.gamePid, sizeof run.gamePid) != sizeof run.gamePid) {
      return false;
    }
  }

  run.vterm = vterm_new(options.rows, options.columns);
  vterm_set_utf8(run.vterm, 1);
  vterm_output_set_callback(run.vterm, ptyVtermOutput, &run);
  run.screen = vterm_obtain_screen(run.vterm);
  vterm_screen_enable_altscreen(run.screen, 1);
  vterm_screen_set_callbacks(run.screen, &ptyScreenCallbacks, &run);
  vterm_screen_reset(run.screen, 1);
  return true;
}

// The keyboard sequences in what the game wrote since last looked at: the
// queries are answered (before libvterm answers the device attributes that
// follow them), the modes set are kept.
inline void ptyWatchKeyboard(PtyRun& run) {
  const std::string& out = run.output;
  std::size_t at = run.scannedTo;
  while ((at = out.find("\x1b[", at)) != std::string::npos) {
    std::size_t end = at + 2;
    while (end < out.size() && ((out[end] >= '0' && out[end] <= '9') || out[end] == ';' ||
                                out[end] == '?' || out[end] == '>' || out[end] == '<')) {
      ++end;
    }
    if (end >= out.size()) break;  // not whole yet
    const std::string sequence = out.substr(at, end + 1 - at);
    std::string reply;
    if (sequence == "\x1b[?u") {
      if (!run.keyboardAsked) run.queriesCame = std::chrono::steady_clock::now();
      run.keyboardAsked = true;
      if (run.keyboard == PtyKeyboard::enhanced) {
        reply = "\x1b[?" +
                std::to_string(run.keyboardFlags.empty() ? 0 : run.keyboardFlags.back()) + "u";
      }
    } else if (sequence == "\x1b[?4m" && run.keyboard == PtyKeyboard::otherKeys) {
      reply = "\x1b[>4;" + std::to_string(run.modifyOtherKeys) + "m";
    } else if (run.keyboard == PtyKeyboard::enhanced && sequence.starts_with("\x1b[>") &&
               sequence.back() == 'u') {
      run.keyboardFlags.push_back(std::atoi(sequence.c_str() + 3));
    } else if (run.keyboard == PtyKeyboard::enhanced && sequence == "\x1b[<u") {
      if (!run.keyboardFlags.empty()) run.keyboardFlags.pop_back();
    } else if (run.keyboard == PtyKeyboard::otherKeys && sequence.starts_with("\x1b[>4;") &&
               sequence.back() == 'm') {
      run.modifyOtherKeys = std::atoi(sequence.c_str() + 5);
    }
    if (!reply.empty()) ptyAnswer(run, reply);
    at = end + 1;
  }
  if (at == std::string::npos)
    at = out.empty() || out.back() != '\x1b' ? out.size() : out.size() - 1;
  run.scannedTo = at;
}

// True when the keyboard mode is as it was before the game started.
inline bool ptyKeyboardAsFound(const PtyRun& run) {
  return run.keyboardFlags.empty() && run.modifyOtherKeys == 0;
}

// Takes what the game has written, waiting up to timeoutMs for the first of it.
// Answers held back go out when they are due.
inline void ptyPump(PtyRun& run, int timeoutMs) {
  if (run.outputEnded) return;
  ptySendAnswers(run);
  if (!run.answersDone && !run.heldAnswers.empty()) timeoutMs = std::min(timeoutMs, 5);
  pollfd master{run.master, POLLIN, 0};
  if (poll(&master, 1, timeoutMs) <= 0) return;
  char bytes[8192];
  for (;;) {
    ssize_t got = read(run.master, bytes, sizeof bytes);
    if (got > 0) {
      run.output.append(bytes, static_cast<std::size_t>(got));
      ptyWatchKeyboard(run);
      run.feedingTerminal = true;
      vterm_input_write(run.vterm, bytes, static_cast<std::size_t>(got));
      run.feedingTerminal = false;
      master.revents = 0;
      if (poll(&master, 1, 0) > 0) continue;
      return;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return;
    run.outputEnded = true;  // EIO: the game and everything it started have closed the terminal
    return;
  }
}

// Pumps until the predicate holds; false when timeoutMs passes first or the
// game has closed the terminal without it holding.
inline bool ptyWaitFor(PtyRun& run, const std::function<bool()>& predicate,
                       int timeoutMs = ptyDeadlineMs) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (predicate()) return true;
    if (run.outputEnded || ptyMillisecondsSince(start) > timeoutMs) return false;
    ptyPump(run, 20);
  }
}

// Row 1 to rows as UTF-8, trailing blanks left out.
inline std::string ptyRow(const PtyRun& run, int row) {
  int rows, columns;
  vterm_get_size(run.vterm, &rows, &columns);
  std::string text(static_cast<std::size_t>(columns) * 8, '\0');
  VTermRect rect{row - 1, row, 0, columns};
  text.resize(vterm_screen_get_text(run.screen, text.data(), text.size(), rect));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

inline std::string ptyScreenText(const PtyRun& run) {
  int rows, columns;
  vterm_get_size(run.vterm, &rows, &columns);
  std::string text;
  for (int row = 1; row <= rows; ++row) text += ptyRow(run, row) + "\n";
  return text;
}

inline bool ptyRowHas(const PtyRun& run, int row, std::string_view text) {
  return ptyRow(run, row).find(text) != std::string::npos;
}

// Cell at 1-based column and row.
inline VTermScreenCell ptyCell(const PtyRun& run, int column, int row) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(run.screen, VTermPos{row - 1, column - 1}, &cell);
  return cell;
}

inline void ptyType(PtyRun& run, std::string_view text) {
  for (char c : text)
    vterm_keyboard_unichar(run.vterm, static_cast<unsigned char>(c), VTERM_MOD_NONE);
}

// A key with a character and modifiers (xterm's parameter: 1 + Shift 1, Alt
// 2, Ctrl 4) as the terminal's keyboard mode reports it; false when the
// mode has no report of its own for it and libvterm's bytes serve.
inline bool ptyReportKey(PtyRun& run, std::uint32_t code, int modifiers) {
  std::string report;
  if (!run.keyboardFlags.empty() && (run.keyboardFlags.back() & 1)) {
    report = "\x1b[" + std::to_string(code) +
             (modifiers > 1 ? ";" + std::to_string(modifiers) : "") + "u";
  } else if (run.modifyOtherKeys >= 2 && modifiers > 1) {
    report = "\x1b[27;" + std::to_string(modifiers) + ";" + std::to_string(code) + "~";
  } else {
    return false;
  }
  ptyWriteAll(run.master, report.data(), report.size());
  return true;
}

inline void ptyKey(PtyRun& run, VTermKey key, VTermModifier modifier = VTERM_MOD_NONE) {
  if (key == VTERM_KEY_ESCAPE && modifier == VTERM_MOD_NONE && ptyReportKey(run, 27, 1)) return;
  vterm_keyboard_key(run.vterm, key, modifier);
}

inline void ptyCtrl(PtyRun& run, char letter) {
  if (ptyReportKey(run, static_cast<unsigned char>(letter), 5)) return;
  vterm_keyboard_unichar(run.vterm, static_cast<unsigned char>(letter), VTERM_MOD_CTRL);
}

inline void ptyAlt(PtyRun& run, char letter) {
  if (ptyReportKey(run, static_cast<unsigned char>(letter), 3)) return;
  vterm_keyboard_unichar(run.vterm, static_cast<unsigned char>(letter), VTERM_MOD_ALT);
}

// A new window size: the kernel sends SIGWINCH to the terminal's foreground job.
inline void ptyResize(PtyRun& run, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(run.master, TIOCSWINSZ, &size);
  vterm_set_size(run.vterm, rows, columns);
}

// Job control: waits until the game has stopped and its output is all taken.
inline bool ptyWaitStopped(PtyRun& run, int timeoutMs = ptyDeadlineMs) {
  auto start = std::chrono::steady_clock::now();
  while (ptyMillisecondsSince(start) <= timeoutMs) {
    ptyPump(run, 0);
    pollfd notice{run.stopNotices, POLLIN, 0};
    if (poll(&notice, 1, 20) > 0) {
      char byte;
      if (read(run.stopNotices, &byte, 1) != 1) return false;
      ptyPump(run, 50);
      return true;
    }
  }
  return false;
}

inline void ptyContinue(PtyRun& run) {
  ptyWriteAll(run.continueOrders, "c", 1);
}

// Waits for the end: the terminal closed, then the exit status.
inline bool ptyWaitExit(PtyRun& run, int timeoutMs = ptyDeadlineMs) {
  auto start = std::chrono::steady_clock::now();
  while (!run.outputEnded && ptyMillisecondsSince(start) <= timeoutMs) ptyPump(run, 20);
  while (ptyMillisecondsSince(start) <= timeoutMs) {
    int status = 0;
    pid_t done = waitpid(run.childPid, &status, WNOHANG);
    if (done == run.childPid) {
      run.exited = true;
      run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (done < 0 && errno != EINTR) return false;
    usleep(1000);
  }
  return false;
}

// Ends whatever is left and cleans up. Safe to call more than once.
inline void ptyFinish(PtyRun& run) {
  if (run.childPid > 0 && !run.exited) {
    kill(run.gamePid, SIGKILL);
    if (run.childPid != run.gamePid) kill(run.childPid, SIGKILL);
    waitpid(run.childPid, nullptr, 0);
    run.exited = true;
  }
  for (int* fd : {&run.master, &run.stopNotices, &run.continueOrders}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
  if (run.vterm != nullptr) vterm_free(run.vterm);
  run.vterm = nullptr;
  run.screen = nullptr;
  if (!run.directory.empty()) {
    std::error_code error;
    std::filesystem::remove_all(run.directory, error);
    run.directory.clear();
  }
}

// A run with standard input from /dev/null and the output in pipes: no
// terminal at all.
struct PlainRun {
  int exitCode = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

inline std::string ptyReadAll(int fd) {
  std::string text;
  char bytes[4096];
  ssize_t got;
  while ((got = read(fd, bytes, sizeof bytes)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(bytes, static_cast<std::size_t>(got));
  }
  return text;
}

inline PlainRun ptyRunWithoutTerminal(const std::vector<std::string>& extraArguments) {
  PlainRun result;
  std::error_code error;
  std::string directory =
      (std::filesystem::temp_directory_path(error) / "velox-e2e-XXXXXX").string();
  if (error || mkdtemp(directory.data()) == nullptr) return result;
  std::vector<std::string> arguments = {VELOX_BINARY};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  std::vector<std::string> environment = ptyEnvironment(PtyOptions{});
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  pid_t child = fork();
  if (child == 0) {
    ptyResetSignals();
    int none = open("/dev/null", O_RDONLY);
    dup2(none, STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    if (chdir(directory.c_str()) != 0) _exit(123);
    ptyExecGame(arguments, environment);
  }
  close(out[1]);
  close(err[1]);
  result.output = ptyReadAll(out[0]);  // the game writes little: no pipe fills up
  result.errors = ptyReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::filesystem::remove_all(directory, error);
  return result;
}
