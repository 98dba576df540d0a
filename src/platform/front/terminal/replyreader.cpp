// The reader of the terminal's answers (see replyreader.h).
//
// `held` is empty, or Esc, or Esc [ (what may begin an answer), or Esc [
// followed by '?' or '>' and the answer's bytes so far (an answer). Each new
// byte either goes on with what is held or ends it: a finished answer is
// read and dropped, a garbled one dropped, a start that is no answer handed
// on; then the byte is read anew.
#include "platform/front/terminal/replyreader.h"

#include <algorithm>
#include <string_view>

namespace {

constexpr std::uint8_t escByte = 0x1B;
// An answer longer than this is kept no further; the rest is still swallowed.
constexpr std::size_t longestAnswer = 64;

bool holdsAnswer(const ReplyReader& reader) {
  return reader.held.size() >= 3;
}

bool isNumber(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What a whole answer says, noted while the device attributes have not come
// (an answer after them belongs to no query of ours).
void noteAnswer(ReplyReader& reader, std::string_view answer) {
  if (reader.attributesCame) return;
  const char kind = answer[2];
  const char final = answer.back();
  const std::string_view parameters = answer.substr(3, answer.size() - 4);
  if (kind == '?' && final == 'u' && isNumber(parameters)) {
    reader.enhancedKeyboard = true;
  } else if (kind == '>' && final == 'm' && parameters.starts_with("4;") &&
             isNumber(parameters.substr(2))) {
    reader.otherKeysLevel = parameters.substr(2);
  } else if (kind == '?' && final == 'c') {
    reader.attributesCame = true;
  }
}

void handOn(ReplyReader& reader, std::string& typed) {
  typed += reader.held;
  reader.held.clear();
}

// True when the byte goes on with what is held (and takes it in).
bool continues(ReplyReader& reader, std::uint8_t byte) {
  const auto c = static_cast<char>(byte);
  if (reader.held.size() == 1) {
    if (byte != '[') return false;
    reader.held.push_back(c);
    return true;
  }
  if (reader.held.size() == 2) {
    if (byte != '?' && byte != '>') return false;
    reader.held.push_back(c);
    return true;
  }
  if (byte >= 0x40 && byte <= 0x7E) {  // the final byte
    reader.held.push_back(c);
    noteAnswer(reader, reader.held);
    reader.held.clear();
    return true;
  }
  if (byte < 0x20 || byte > 0x3F) return false;  // broken off
  if (reader.held.size() < longestAnswer) reader.held.push_back(c);
  return true;
}

}  // namespace

void replyReaderExpect(ReplyReader& reader, std::int64_t nowMs) {
  reader.expectedUntilMs = nowMs + answersExpectedMs;
}

void replyReaderFeed(ReplyReader& reader, std::uint8_t byte, std::int64_t nowMs,
                     std::string& typed) {
  reader.lastByteMs = nowMs;
  if (!reader.held.empty()) {
    if (continues(reader, byte)) return;
    if (holdsAnswer(reader)) {
      reader.held.clear();  // garbled: nothing of it is a key
    } else {
      handOn(reader, typed);
    }
  }
  if (byte == escByte) {
    reader.held.push_back(static_cast<char>(byte));
  } else {
    typed.push_back(static_cast<char>(byte));
  }
}

void replyReaderExpire(ReplyReader& reader, std::int64_t nowMs, std::string& typed) {
  const std::int64_t deadline = replyReaderDeadline(reader);
  if (deadline < 0 || nowMs < deadline) return;
  if (holdsAnswer(reader)) {
    reader.held.clear();
  } else {
    handOn(reader, typed);
  }
}

std::int64_t replyReaderDeadline(const ReplyReader& reader) {
  if (reader.held.empty()) return -1;
  if (holdsAnswer(reader)) return reader.lastByteMs + answerGapMs;
  const bool expected = reader.expectedUntilMs >= 0 && !reader.attributesCame;
  return expected ? std::max(reader.lastByteMs, reader.expectedUntilMs) : reader.lastByteMs;
}
