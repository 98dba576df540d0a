// Code page 437, the old machine's character set, and Unicode.
//
// The terminal shows every cell byte as its code page 437 glyph (00h as a
// blank), so no byte of a cell ever reaches the terminal as a control
// character; the keyboard decoder maps typed characters back to their byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The glyph of a code page 437 byte. 00h gives a blank (U+0020), so the one
// byte that has no way back is 00h; every other byte round-trips.
char32_t cp437ToUnicode(std::uint8_t byte);

// The code page 437 byte whose glyph is the character, or -1 when none is.
int unicodeToCp437(char32_t character);

// Appends the UTF-8 form of a character.
void appendUtf8(std::string& out, char32_t character);

// The one UTF-8 decoder: the first character of the bytes (not empty).
struct Utf8Read {
  std::size_t length;  // bytes taken; 0 when more are needed
  char32_t character;
  bool valid;  // false: a byte that begins no character, a sequence broken
               // off, an overlong form, a surrogate, or beyond U+10FFFF
};
// A sequence cut off by the end of the bytes takes what there is when
// atEnd (no more will come), else nothing: length 0.
Utf8Read utf8Read(std::string_view bytes, bool atEnd);

// For a terminal that cannot show Unicode (a locale whose codeset is not
// UTF-8), one column per glyph: the VT100 line-drawing character that draws
// the glyph (terminfo's acsc names them), or 0 when none does ...
char cp437LineDrawing(std::uint8_t byte);
// ... and a printable ASCII character that stands in for it (00h and FFh a
// blank, every byte from 20h to 7Eh itself).
char cp437AsciiStandIn(std::uint8_t byte);

// A code page 437 text as UTF-8 for a terminal's standard output: bytes
// below 80h stay as they are (line ends stay line ends), the rest become their
// glyphs.
std::string cp437TextToUtf8(std::string_view text);
