// Keyboard service for the terminal: standard input read without waiting,
// through the one keyboard decoder (platform/keydecoder.h).
//
// The Esc delay and the idle wait are ours. Ctrl-Z never reaches the
// program: it suspends the game.
// An end of input (the terminal closed or hung up) ends the program like a
// break, since nothing could ever be typed again.
//
// When the terminal is first taken it is asked (never guessed from TERM)
// whether it can report keys unambiguously: the keyboard enhancement
// protocol (CSI ? u) and xterm's modifyOtherKeys (CSI ? 4 m), followed by a
// primary device attributes request (CSI c), which every terminal answers:
// a terminal whose attributes come first has neither. The answers are taken
// out of the input by the reply reader (platform/replyreader.h), then and
// for the rest of the run, so one that comes late or in pieces never turns
// into keys. The mode found is turned on while the game owns the terminal
// and off again whenever it is given back; a terminal with neither is read
// as before, where a lone Esc is told from an Alt key only by the delay.
//
// Keys typed during the wait for the answers are decoded once the mode is
// settled and queued at the first read, so a Ctrl-Z among them suspends a
// game whose terminal is wholly taken, and the mode is pushed once.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>

#include "platform/front/terminal/terminal.h"
#include "platform/idle.h"
#include "platform/keyboard_service.h"
#include "platform/keydecoder.h"
#include "platform/process.h"
#include "platform/replyreader.h"

namespace {

constexpr char ctrlZ = 26;
constexpr std::int64_t queryTimeoutMs = 300;
constexpr std::string_view keyboardQueries = "\x1b[?u\x1b[?4m\x1b[c";

constexpr std::string_view enhancedOn = "\x1b[>1u";  // disambiguate: Esc, Alt and Ctrl keys
constexpr std::string_view enhancedOff = "\x1b[<u";
constexpr std::string_view otherKeysOn = "\x1b[>4;2m";

struct TerminalKeyboard {
  KeyDecoder decoder;
  ReplyReader replies;
  bool asked = false;
  // The bytes that turn the mode found on, and back to as found; empty for none.
  std::string modeOn, modeOff;
  std::string typedAhead;  // keys typed during the wait, queued at the first read
  std::string ready;       // key bytes decoded and not yet read
};
TerminalKeyboard keyboard;

void queueKeys(const std::string& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\0' && i + 1 < keys.size()) {  // 0 and a scan code stay together
      keyboard.ready.append(keys, i, 2);
      ++i;
    } else if (keys[i] == ctrlZ) {
      terminalSuspend();
    } else {
      keyboard.ready.push_back(keys[i]);
    }
  }
}

// The bytes read at `now` with the answers taken out, into typed; what was
// held before them is seen to first.
void takeReplies(std::string_view bytes, std::int64_t now, std::string& typed) {
  replyReaderExpire(keyboard.replies, now, typed);
  for (char byte : bytes) {
    replyReaderFeed(keyboard.replies, static_cast<std::uint8_t>(byte), now, typed);
  }
  replyReaderExpire(keyboard.replies, now, typed);
}

// The bytes read at `now`, the answers among them taken out, decoded.
void decodeBytes(std::string_view bytes, std::int64_t now, std::string& keys) {
  std::string typed;
  takeReplies(bytes, now, typed);
  for (char byte : typed)
    keyDecoderFeed(keyboard.decoder, static_cast<std::uint8_t>(byte), now, keys);
}

// Reads what the terminal has sent into `bytes`, waiting at most waitMs for
// it (0: not at all); false when nothing more came within it. An
// interrupted wait is no end: true with nothing read. At the end of input
// (the terminal closed or hung up) `endOfInput` is set.
bool readInput(int waitMs, std::string& bytes, bool& endOfInput) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  const int ready = poll(&input, 1, waitMs);
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return false;
  char chunk[256];
  const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  if (got <= 0) {
    endOfInput = true;
    return false;
  }
  bytes.append(chunk, static_cast<std::size_t>(got));
  return true;
}

// Decodes whatever the terminal has sent so far, without waiting.
void readTerminal(std::int64_t now, std::string& keys) {
  std::string bytes;
  bool endOfInput = false;
  while (readInput(0, bytes, endOfInput)) {
  }
  decodeBytes(bytes, now, keys);
  if (endOfInput) processBreak();
}

// Takes the keys the terminal has sent, and an Esc whose time is up.
void takeInput() {
  std::string keys = std::exchange(keyboard.typedAhead, {});
  std::int64_t now = terminalMonotonicMs();
  keyDecoderExpire(keyboard.decoder, now, keys);
  readTerminal(now, keys);
  queueKeys(keys);
}

// The next key byte, or -1; the signals and the screen are seen to first.
int takeKey() {
  processPollSignals();
  terminalPresent();
  if (keyboard.ready.empty()) takeInput();
  if (keyboard.ready.empty()) return -1;
  int key = static_cast<unsigned char>(keyboard.ready.front());
  keyboard.ready.erase(0, 1);
  return key;
}

// The mode the answers found; the enhancement protocol wins over
// modifyOtherKeys, which is given back at the level found.
void settleKeyboardMode() {
  const ReplyReader& replies = keyboard.replies;
  if (replies.enhancedKeyboard) {
    keyboard.modeOn = enhancedOn;
    keyboard.modeOff = enhancedOff;
  } else if (!replies.otherKeysLevel.empty()) {
    keyboard.modeOn = otherKeysOn;
    keyboard.modeOff = "\x1b[>4;" + replies.otherKeysLevel + "m";
  }
  keyboard.decoder.unambiguous = !keyboard.modeOn.empty();
}

// Sends the queries and waits until the device attributes have come, or
// for queryTimeoutMs. A signal (a resize, a stop) does not end the wait: it
// is acted on at the next read. The keys typed meanwhile are decoded in the
// mode found and kept for the first read.
void askForKeyboardMode() {
  terminalWriteAll(keyboardQueries);
  const std::int64_t asked = terminalMonotonicMs();
  replyReaderExpect(keyboard.replies, asked);
  std::string bytes, typed;
  bool endOfInput = false;
  for (std::int64_t left = queryTimeoutMs; left > 0 && !keyboard.replies.attributesCame;
       left = asked + queryTimeoutMs - terminalMonotonicMs()) {
    if (!readInput(static_cast<int>(left), bytes, endOfInput)) break;
    takeReplies(bytes, terminalMonotonicMs(), typed);
    bytes.clear();
  }
  settleKeyboardMode();
  const std::int64_t now = terminalMonotonicMs();
  for (char byte : typed) {
    keyDecoderFeed(keyboard.decoder, static_cast<std::uint8_t>(byte), now, keyboard.typedAhead);
  }
}

}  // namespace

// After a sleep, the key that ended it is returned at once.
int keyboardRead() {
  return idleReadKey(takeKey);
}

void keyboardFlush() {
  processPollSignals();
  takeInput();
  keyDecoderFlush(keyboard.decoder);
  keyboard.ready.clear();
}

void terminalKeyboardAsk() {
  if (keyboard.asked) return;
  keyboard.asked = true;
  askForKeyboardMode();
}

void terminalKeyboardModeOn() {
  terminalWriteAll(keyboard.modeOn);
}

std::string_view terminalKeyboardModeOff() {
  return keyboard.modeOff;
}

bool terminalKeysReady() {
  return !keyboard.ready.empty();
}

std::int64_t terminalKeyDeadlineMs() {
  const std::int64_t decoder = keyDecoderDeadline(keyboard.decoder);
  const std::int64_t replies = replyReaderDeadline(keyboard.replies);
  return decoder < 0 || replies < 0 ? std::max(decoder, replies) : std::min(decoder, replies);
}

std::int64_t terminalMonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}
