// The keyboard decoder (see keydecoder.h).
//
// The bytes not yet taken are kept in `pending`; after each new byte the
// front of them is read again as one key. A read either takes a whole key
// (appending its codes, or nothing for a key that is dropped) or says that
// more bytes are needed. Once the Esc delay has passed with nothing more, the
// front is read as if no more bytes could come.
#include "platform/keydecoder.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/keycodes.h"

namespace {

constexpr std::uint8_t escByte = 0x1B;
// Longer escape sequences are not keys; they are dropped.
constexpr std::size_t maxSequence = 32;

// The VT220 keys that end in '~' (and rxvt's '$', '^', '@'), by number.
struct TildeKey {
  int number;
  NamedKey key;
};
constexpr std::array<TildeKey, 20> tildeKeys = {{
    {1, keyHome}, {2, keyIns}, {3, keyDel}, {4, keyEnd},  {5, keyPgUp}, {6, keyPgDn}, {7, keyHome},
    {8, keyEnd},  {11, keyF1}, {12, keyF2}, {13, keyF3},  {14, keyF4},  {15, keyF5},  {17, keyF6},
    {18, keyF7},  {19, keyF8}, {20, keyF9}, {21, keyF10}, {23, keyF11}, {24, keyF12},
}};

// The application keypad (SS3 j..y) sends these characters.
constexpr std::string_view keypadCharacters = "*+,-./0123456789";

// The keypad's own codes in the keyboard enhancement protocol: 0..9, then
// these characters, then these keys, from the code of its 0.
constexpr int keypadZero = 57399;
constexpr std::string_view keypadReportedCharacters = "./*-+\r=,";
constexpr std::array<NamedKey, 10> keypadReportedKeys = {
    keyLeft, keyRight, keyUp, keyDown, keyPgUp, keyPgDn, keyHome, keyEnd, keyIns, keyDel};
// The protocol's codes for keys without a character (F13 and up, media and
// lock keys, the modifiers themselves) lie in this private use range.
constexpr int firstPrivateCode = 57344;
constexpr int lastPrivateCode = 63743;

// A byte below 80h on its own: ASCII, Enter, Tab, Backspace, Ctrl keys.
void putByte(std::string& keys, std::uint8_t byte) {
  if (byte == 0x00) return;  // Ctrl-Space: a 0 would read as "no key" and swallow the next key
  if (byte == 0x7F) byte = 8;
  keys.push_back(static_cast<char>(byte));
}

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8 (Meta
// counts as Alt).
unsigned modifiersFromParameter(int parameter) {
  int bits = parameter > 1 ? parameter - 1 : 0;
  unsigned modifiers = 0;
  if (bits & (2 | 8)) modifiers |= keyAlt;
  if (bits & 4) modifiers |= keyCtrl;
  if (bits & 1) modifiers |= keyShift;
  return modifiers;
}

// The numbers of a parameter text such as "1;5"; false when it holds
// anything else (private markers, intermediates): not a key. Sub-parameters
// after a ':' (alternate keys, event types) are passed over.
bool readParameters(std::string_view text, std::vector<int>& numbers) {
  numbers.assign(1, 0);
  bool subParameter = false;
  for (char c : text) {
    if (c == ';') {
      numbers.push_back(0);
      subParameter = false;
    } else if (c == ':') {
      subParameter = true;
    } else if (c >= '0' && c <= '9') {
      if (subParameter) continue;
      numbers.back() = numbers.back() * 10 + (c - '0');
      if (numbers.back() > 99999) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Cursor keys, Home/End and F1-F4 as letters, shared by CSI and SS3 forms.
bool putLetterKey(std::string& keys, std::uint8_t final, unsigned modifiers) {
  NamedKey key;
  switch (final) {
    case 'A':
      key = keyUp;
      break;
    case 'B':
      key = keyDown;
      break;
    case 'C':
      key = keyRight;
      break;
    case 'D':
      key = keyLeft;
      break;
    case 'H':
      key = keyHome;
      break;
    case 'F':
      key = keyEnd;
      break;
    case 'P':
      key = keyF1;
      break;
    case 'Q':
      key = keyF2;
      break;
    case 'R':
      key = keyF3;
      break;
    case 'S':
      key = keyF4;
      break;
    default:
      return false;
  }
  putNamed(keys, key, modifiers);
  return true;
}

// rxvt's modified arrows: a..d for Up, Down, Right, Left.
void putRxvtArrow(std::string& keys, std::uint8_t final, unsigned modifiers) {
  constexpr std::array<NamedKey, 4> arrows = {keyUp, keyDown, keyRight, keyLeft};
  putNamed(keys, arrows[final - 'a'], modifiers);
}

// A key reported with its character code and its modifier parameter (1 +
// Shift 1, Alt 2, Ctrl 4, Meta or Super 8; Hyper 16, Meta 32 and the lock
// keys 64 and 128 of the enhancement protocol): the keypad as its keys, and
// what the PC had no code for (Hyper, Meta, the protocol's keys without a
// character) dropped.
void putProtocolKey(std::string& keys, int code, int modifierParameter) {
  int bits = (modifierParameter > 1 ? modifierParameter - 1 : 0) & ~(64 | 128);
  if (bits & (16 | 32)) return;
  const unsigned modifiers = modifiersFromParameter(bits + 1);
  if (code >= keypadZero && code < keypadZero + 10) {
    code = '0' + (code - keypadZero);
  } else if (code >= keypadZero + 10 &&
             code < keypadZero + 10 + static_cast<int>(keypadReportedCharacters.size())) {
    code = keypadReportedCharacters[static_cast<std::size_t>(code - keypadZero - 10)];
  } else if (int key = code - keypadZero - 10 - static_cast<int>(keypadReportedCharacters.size());
             key >= 0 && key < static_cast<int>(keypadReportedKeys.size())) {
    putNamed(keys, keypadReportedKeys[static_cast<std::size_t>(key)], modifiers);
    return;
  }
  if (code >= firstPrivateCode && code <= lastPrivateCode) return;
  if (code < 0 || code > 0x10FFFF) return;
  putReportedKey(keys, static_cast<char32_t>(code), modifiers);
}

void putCsiKey(std::string& keys, std::string_view parameterText, std::uint8_t final) {
  std::vector<int> numbers;
  if (!readParameters(parameterText, numbers)) return;
  if (final == 'u') {
    putProtocolKey(keys, numbers[0], numbers.size() >= 2 ? numbers[1] : 1);
    return;
  }
  if (final == '~' && numbers[0] == 27 && numbers.size() >= 3) {  // modifyOtherKeys
    putProtocolKey(keys, numbers[2], numbers[1]);
    return;
  }
  unsigned modifiers = numbers.size() >= 2 ? modifiersFromParameter(numbers[1]) : 0;
  if (putLetterKey(keys, final, modifiers)) return;
  if (final == 'Z') {
    putScan(keys, shiftTabScan);
  } else if (final >= 'a' && final <= 'd') {
    putRxvtArrow(keys, final, keyShift);
  } else if (final == '~' || final == '$' || final == '^' || final == '@') {
    if (final == '$') modifiers = keyShift;
    if (final == '^' || final == '@') modifiers = keyCtrl;
    for (const TildeKey& tilde : tildeKeys) {
      if (tilde.number == numbers[0]) putNamed(keys, tilde.key, modifiers);
    }
  }
}

void putSs3Key(std::string& keys, std::string_view parameterText, std::uint8_t final) {
  std::vector<int> numbers;
  if (!readParameters(parameterText, numbers)) return;
  unsigned modifiers = modifiersFromParameter(numbers.back());
  if (putLetterKey(keys, final, modifiers)) return;
  if (final >= 'a' && final <= 'd') {
    putRxvtArrow(keys, final, keyCtrl);
  } else if (final == 'M') {
    keys.push_back(13);
  } else if (final == 'X') {
    keys.push_back('=');
  } else if (final >= 'j' && final <= 'y') {
    keys.push_back(keypadCharacters[final - 'j']);
  }
}

// ESC [ ...: parameters, then a final byte.
std::size_t readCsi(std::string_view bytes, bool atEnd, std::string& keys) {
  if (bytes.size() > 2 && bytes[2] == '[') {  // Linux console F1-F5: ESC [ [ A..E
    if (bytes.size() == 3) return atEnd ? 3 : 0;
    auto final = static_cast<std::uint8_t>(bytes[3]);
    if (final >= 'A' && final <= 'E') putNamed(keys, NamedKey(keyF1 + (final - 'A')), 0);
    return 4;
  }
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    if ((byte >= 0x40 && byte <= 0x7E) || byte == '$') {
      putCsiKey(keys, bytes.substr(2, i - 2), byte);
      return i + 1;
    }
    if (byte < 0x20 || byte > 0x7E) return i;  // broken off: drop what came before this byte
    if (i + 1 >= maxSequence) return i + 1;
  }
  return atEnd ? bytes.size() : 0;  // cut off (or Alt-[): dropped
}

// ESC O ...: an optional modifier, then a final byte.
std::size_t readSs3(std::string_view bytes, bool atEnd, std::string& keys) {
  if (bytes.size() == 2) {
    if (!atEnd) return 0;
    putScan(keys, altScan('O'));  // nothing followed: it was Alt-O
    return 2;
  }
  for (std::size_t i = 2; i < bytes.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    if ((byte >= '0' && byte <= '9') || byte == ';') {
      if (i + 1 >= maxSequence) return i + 1;
      continue;
    }
    if (byte >= 0x40 && byte <= 0x7E) {
      putSs3Key(keys, bytes.substr(2, i - 2), byte);
      return i + 1;
    }
    return i;
  }
  return atEnd ? bytes.size() : 0;
}

// With an unambiguous terminal an Esc byte begins a sequence or is the Esc
// key: Alt keys come in sequences of their own.
std::size_t readEscape(std::string_view bytes, bool atEnd, bool unambiguous, std::string& keys) {
  if (bytes.size() == 1) {
    if (!atEnd) return 0;
    keys.push_back(static_cast<char>(escByte));  // nothing followed: the Esc key
    return 1;
  }
  auto next = static_cast<std::uint8_t>(bytes[1]);
  bool startsSequence = (next == '[' || next == 'O') && !(atEnd && bytes.size() == 2);
  if (unambiguous && !startsSequence) {
    keys.push_back(static_cast<char>(escByte));
    return 1;
  }
  if (next == '[') return readCsi(bytes, atEnd, keys);
  if (next == 'O') return readSs3(bytes, atEnd, keys);
  if (next == escByte) {  // Esc twice: the first one was the key
    keys.push_back(static_cast<char>(escByte));
    return 1;
  }
  if (next >= 0x80) {  // Alt with a character beyond ASCII: dropped
    Utf8Read read = utf8Read(bytes.substr(1), atEnd);
    return read.length == 0 ? 0 : 1 + read.length;
  }
  if (next >= 0x20 && next < 0x7F) {
    if (std::uint8_t scan = altScan(next)) putScan(keys, scan);
  }
  return 2;  // Alt with anything else, control keys included: dropped
}

// Reads the first key of the bytes: how many bytes it took, or 0 when more
// are needed. With atEnd, no more bytes will come and something is taken.
std::size_t readKey(std::string_view bytes, bool atEnd, bool unambiguous, std::string& keys) {
  auto first = static_cast<std::uint8_t>(bytes[0]);
  if (first == escByte) return readEscape(bytes, atEnd, unambiguous, keys);
  if (first >= 0x80) {
    Utf8Read read = utf8Read(bytes, atEnd);
    if (read.length != 0) putCharacter(keys, read.character, read.valid);
    return read.length;
  }
  putByte(keys, first);
  return 1;
}

// A lone Esc flushed while it waited out its delay, then a character typed
// after the flush: read together they would be Alt and that character, and
// the flush would take the new key with it. The Esc goes, the character stays.
// After '[' or 'O' the Esc may begin a sequence cut in two: that goes whole.
void dropFlushedLoneEsc(KeyDecoder& decoder) {
  if (!decoder.dropUnfinished || decoder.pending.size() < 2) return;
  const auto next = static_cast<std::uint8_t>(decoder.pending[1]);
  if (static_cast<std::uint8_t>(decoder.pending[0]) != escByte || next < 0x20 || next >= 0x7F ||
      next == '[' || next == 'O') {
    return;
  }
  decoder.pending.erase(0, 1);
  decoder.dropUnfinished = false;
}

void takeKeys(KeyDecoder& decoder, bool atEnd, std::string& keys) {
  dropFlushedLoneEsc(decoder);
  while (!decoder.pending.empty()) {
    const std::size_t keysBefore = keys.size();
    std::size_t taken = readKey(decoder.pending, atEnd, decoder.unambiguous, keys);
    if (taken == 0) {
      if (!atEnd) return;
      taken = decoder.pending.size();
    }
    decoder.pending.erase(0, taken);
    if (decoder.dropUnfinished) {  // the key a flush came in the middle of
      keys.resize(keysBefore);
      decoder.dropUnfinished = false;
    }
  }
}

}  // namespace

void keyDecoderReset(KeyDecoder& decoder) {
  const bool unambiguous = decoder.unambiguous;
  decoder = KeyDecoder{};
  decoder.unambiguous = unambiguous;
}

void keyDecoderFlush(KeyDecoder& decoder) {
  decoder.dropUnfinished = !decoder.pending.empty();
}

void keyDecoderFeed(KeyDecoder& decoder, std::uint8_t byte, std::int64_t nowMs, std::string& keys) {
  keyDecoderExpire(decoder, nowMs, keys);
  decoder.pending.push_back(static_cast<char>(byte));
  decoder.lastByteMs = nowMs;
  takeKeys(decoder, false, keys);
}

void keyDecoderExpire(KeyDecoder& decoder, std::int64_t nowMs, std::string& keys) {
  if (!decoder.pending.empty() && nowMs >= decoder.lastByteMs + keyDecoderEscDelayMs) {
    takeKeys(decoder, true, keys);
  }
}

std::int64_t keyDecoderDeadline(const KeyDecoder& decoder) {
  return decoder.pending.empty() ? -1 : decoder.lastByteMs + keyDecoderEscDelayMs;
}
