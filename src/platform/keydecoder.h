// The keyboard decoder: the bytes a terminal sends for each key turned into
// the key codes of the old keyboard service (see keyboard_service.h).
//
// Printable characters come as their code page 437 byte (UTF-8 decoded; a
// character with no such byte still counts as a key and comes as the
// stand-in '?'), Enter 13, Backspace (127 or 8) 8, Tab 9, Ctrl-A..Z 1..26,
// Esc 27 once no further byte has come for keyDecoderEscDelayMs, and cursor
// and function keys in their xterm, VT220, rxvt and Linux console forms as 0
// followed by the PC scan code (with Shift, Ctrl and Alt as the PC keyboard
// gave them). Alt with a letter or digit gives 0 and the PC's Alt scan code;
// any other Alt key and every sequence not known here are dropped whole, so
// none of them ever comes out as a lone Esc.
//
// A terminal in an unambiguous keyboard mode (the progressive keyboard
// enhancement protocol with its disambiguate flag, or xterm's
// modifyOtherKeys level 2) reports Esc, Alt and Ctrl keys in sequences of
// their own: CSI code ; modifiers u, or CSI 27 ; modifiers ; code ~. They
// decode into the same codes, and an Esc byte followed by a character is
// then the Esc key and that character, never an Alt key.
//
// Pure: the caller hands over each byte with the time it was read and
// collects the key bytes; the terminal keyboard keeps one decoder, the tests
// as many as they like.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keycodes.h"

constexpr std::int64_t keyDecoderEscDelayMs = 25;

struct KeyDecoder {
  std::string pending;          // an escape sequence or UTF-8 character not finished yet
  std::int64_t lastByteMs = 0;  // when the last of them was read
  bool unambiguous = false;     // the terminal reports Esc and Alt keys in their own sequences
  bool dropUnfinished = false;  // flushed while a key was unfinished: it comes to nothing
};

// Everything forgotten; the keyboard mode stays.
void keyDecoderReset(KeyDecoder& decoder);

// Throws away what the terminal has sent so far: the key still unfinished
// (a lone Esc waiting out its delay, a sequence cut in two) comes to nothing
// once it is complete.
void keyDecoderFlush(KeyDecoder& decoder);

// One byte read at nowMs; the keys it completes are appended to keys.
void keyDecoderFeed(KeyDecoder& decoder, std::uint8_t byte, std::int64_t nowMs, std::string& keys);

// Once nothing more has come by the deadline, what is pending is taken as it
// is: a lone Esc is the Esc key, a cut-off sequence is dropped.
void keyDecoderExpire(KeyDecoder& decoder, std::int64_t nowMs, std::string& keys);

// When keyDecoderExpire has something to do, or -1 when nothing is pending.
std::int64_t keyDecoderDeadline(const KeyDecoder& decoder);
