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
// a terminal whose attributes come first has neither. The mode found is
// turned on while the game owns the terminal and off again whenever it is
// given back; a terminal with neither is read as before, where a lone Esc is
// told from an Alt key only by the delay.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>

#include "platform/idle.h"
#include "platform/keyboard_service.h"
#include "platform/keydecoder.h"
#include "platform/process.h"
#include "platform/terminal/terminal.h"

namespace {

using namespace std::string_view_literals;

constexpr char ctrlZ = 26;
constexpr std::int64_t queryTimeoutMs = 300;
constexpr std::string_view keyboardQueries = "\x1b[?u\x1b[?4m\x1b[c";

constexpr std::string_view enhancedOn = "\x1b[>1u";  // disambiguate: Esc, Alt and Ctrl keys
constexpr std::string_view otherKeysOn = "\x1b[>4;2m";

struct TerminalKeyboard {
  KeyDecoder decoder;
  bool asked = false;
  // The bytes that turn the mode found on, and back to as found; empty for none.
  std::string modeOn, modeOff;
  std::string ready;  // key bytes decoded and not yet read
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

// Decodes whatever the terminal has sent so far, without waiting.
void readTerminal(std::int64_t now, std::string& keys) {
  for (;;) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) return;
    unsigned char bytes[256];
    ssize_t got = read(STDIN_FILENO, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) processBreak();
    for (ssize_t i = 0; i < got; ++i) keyDecoderFeed(keyboard.decoder, bytes[i], now, keys);
    if (got < static_cast<ssize_t>(sizeof bytes)) return;
  }
}

// Takes the keys the terminal has sent, and an Esc whose time is up.
void takeInput() {
  std::string keys;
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

// A reply to one of the queries (Esc [ ? or Esc [ >, digits and semicolons,
// a final byte) at the front of the bytes: its length and final byte; 0 when
// they do not begin one, npos when they end before its final byte.
std::size_t replyLength(std::string_view bytes, char& final) {
  std::string_view start = bytes.substr(0, 3);
  if (!"\x1b[?"sv.starts_with(start) && !"\x1b[>"sv.starts_with(start)) return 0;
  for (std::size_t i = 3; i < bytes.size(); ++i) {
    if ((bytes[i] >= '0' && bytes[i] <= '9') || bytes[i] == ';') continue;
    final = bytes[i];
    return i + 1;
  }
  return std::string_view::npos;
}

// Takes the replies out of what the terminal sent, and what else came (keys
// typed ahead) into `typed`; a reply cut off at the end stays for the rest
// to come. True once the device attributes have come.
bool takeReplies(std::string& bytes, std::string& typed) {
  bool attributesCame = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    char final = 0;
    std::size_t length = replyLength(std::string_view(bytes).substr(at), final);
    if (length == std::string_view::npos) break;
    if (length == 0) {
      typed.push_back(bytes[at++]);
      continue;
    }
    std::string_view reply = std::string_view(bytes).substr(at, length);
    if (final == 'u' && reply[2] == '?' && !attributesCame) {
      keyboard.modeOn = enhancedOn;
      keyboard.modeOff = "\x1b[<u";
    } else if (final == 'm' && reply.starts_with("\x1b[>4;") && !attributesCame &&
               keyboard.modeOn != enhancedOn) {
      keyboard.modeOn = otherKeysOn;
      keyboard.modeOff = "\x1b[>4;" + std::string(reply.substr(5, length - 6)) + "m";
    } else if (final == 'c' && reply[2] == '?') {
      attributesCame = true;
    }
    at += length;
  }
  bytes.erase(0, at);
  return attributesCame;
}

// Sends the queries and waits a short while for the answers.
void askForKeyboardMode() {
  terminalWriteAll(keyboardQueries);
  std::string bytes, typed;
  const std::int64_t deadline = terminalMonotonicMs() + queryTimeoutMs;
  for (bool answered = false; !answered;) {
    const std::int64_t left = deadline - terminalMonotonicMs();
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (left <= 0 || poll(&input, 1, static_cast<int>(left)) <= 0) break;
    char chunk[256];
    ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
    answered = takeReplies(bytes, typed);
  }
  typed += bytes;
  std::string keys;
  keyboard.decoder.unambiguous = !keyboard.modeOn.empty();
  for (char byte : typed) {
    keyDecoderFeed(keyboard.decoder, static_cast<std::uint8_t>(byte), terminalMonotonicMs(), keys);
  }
  queueKeys(keys);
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

void terminalKeyboardModeOn() {
  if (!keyboard.asked) {
    keyboard.asked = true;
    askForKeyboardMode();
  }
  terminalWriteAll(keyboard.modeOn);
}

std::string_view terminalKeyboardModeOff() {
  return keyboard.modeOff;
}

bool terminalKeysReady() {
  return !keyboard.ready.empty();
}

std::int64_t terminalKeyDeadlineMs() {
  return keyDecoderDeadline(keyboard.decoder);
}

std::int64_t terminalMonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}
