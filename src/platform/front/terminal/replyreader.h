// The terminal's answers to the keyboard queries, taken out of what standard
// input brings before it reaches the key decoder (platform/keydecoder.h).
//
// The queries (the keyboard enhancement flags, CSI ? u; the modifyOtherKeys
// level, CSI ? 4 m; the primary device attributes, CSI c) are answered with
// control sequences whose parameters begin with '?' or '>', a form no key
// ever takes. Every such sequence is an answer, whenever it comes: taken out
// whole and never handed on as keys, however late it comes or in how many
// pieces, and a garbled one is dropped as it breaks off. What is not an
// answer (keys typed before, between or after the answers) is handed on in
// its order.
//
// While answers are expected (from the queries until the device attributes
// come, which every terminal answers last, or for answersExpectedMs), an Esc
// or Esc [ at the end of what came may be the start of an answer cut in two:
// it is held until the rest shows what it is, or the time is up. Otherwise it
// goes on at once, so the decoder times a lone Esc as usual. An answer begun
// and never finished is dropped once nothing has come for answerGapMs.
//
// Pure: the caller hands over each byte with the time it was read and
// collects the bytes that are no answer; terminal_keyboard.cpp keeps one
// reader for the whole run, the tests as many as they like.
#pragma once

#include <cstdint>
#include <string>

constexpr std::int64_t answersExpectedMs = 1000;
constexpr std::int64_t answerGapMs = 1000;

struct ReplyReader {
  std::string held;  // an answer, or what may begin one, not finished yet
  std::int64_t lastByteMs = 0;
  std::int64_t expectedUntilMs = -1;  // -1: no answer expected
  // What the answers that came before the device attributes said.
  bool attributesCame = false;
  bool enhancedKeyboard = false;  // CSI ? flags u: the keyboard enhancement protocol
  std::string otherKeysLevel;     // CSI > 4 ; level m: modifyOtherKeys at that level
};

// The queries were sent at nowMs: answers are expected from now on.
void replyReaderExpect(ReplyReader& reader, std::int64_t nowMs);

// One byte read at nowMs; the bytes that are no answer are appended to typed.
void replyReaderFeed(ReplyReader& reader, std::uint8_t byte, std::int64_t nowMs,
                     std::string& typed);

// Hands on (to typed) what was held as the start of an answer and is no
// longer one at nowMs, and drops an answer that stopped coming. Called after
// each batch of bytes and whenever replyReaderDeadline is reached.
void replyReaderExpire(ReplyReader& reader, std::int64_t nowMs, std::string& typed);

// When replyReaderExpire has something to do, or -1 when nothing is held.
std::int64_t replyReaderDeadline(const ReplyReader& reader);
