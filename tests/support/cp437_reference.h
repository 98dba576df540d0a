// Code page 437 as the rest of the world has it, to check the game's own
// table against: the system's converter for 20h to FFh (the C library's
// iconv on POSIX, the code page 437 of MultiByteToWideChar on Windows), and for the
// control codes, which the converter keeps as control characters, the glyphs
// the old machine's screen showed for them, written down here apart from the
// game's table.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>

// 01h to 1Fh; 00h is the game's blank, which a screen of the old machine
// also showed as an empty cell.
inline constexpr std::array<char32_t, 32> cp437ControlGlyphs{
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};
inline constexpr char32_t cp437HouseGlyph = U'\u2302';  // 7Fh

#ifdef _WIN32
// Every byte from 20h on as Windows' code page 437 has it; 0 where the
// system has no such code page or refuses the byte. Every glyph of the code
// page lies in the Basic Multilingual Plane: one UTF-16 unit each.
inline void systemCp437(std::array<char32_t, 256>& glyphs) {
  for (std::size_t byte = 0x20; byte < 0x100; ++byte) {
    const char in = static_cast<char>(static_cast<unsigned char>(byte));
    wchar_t out[2] = {};
    if (MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, &in, 1, out, 2) == 1) {
      glyphs[byte] = static_cast<char32_t>(out[0]);
    }
  }
}
#else
// Every byte from 20h on as the C library's converter has it; 0 where it has
// no CP437 converter or refuses the byte.
inline void systemCp437(std::array<char32_t, 256>& glyphs) {
  const iconv_t converter = iconv_open("UTF-32LE", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return;
  for (std::size_t byte = 0x20; byte < 0x100; ++byte) {
    char in = static_cast<char>(static_cast<unsigned char>(byte));
    std::array<unsigned char, 4> out{};
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out.data());
    std::size_t inLeft = 1;
    std::size_t outLeft = out.size();
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) != 0 || outLeft != 0) continue;
    glyphs[byte] = static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 |
                   static_cast<char32_t>(out[2]) << 16 | static_cast<char32_t>(out[3]) << 24;
  }
  iconv_close(converter);
}
#endif

// Every byte's glyph; 0 where the system has no CP437 converter or refuses
// the byte, which no real glyph is.
inline const std::array<char32_t, 256>& referenceCp437() {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> glyphs{};
    for (std::size_t byte = 0; byte < 0x20; ++byte) glyphs[byte] = cp437ControlGlyphs[byte];
    systemCp437(glyphs);
    glyphs[0x7F] = cp437HouseGlyph;
    return glyphs;
  }();
  return table;
}

inline char32_t referenceGlyph(std::uint8_t byte) {
  return referenceCp437()[byte];
}
