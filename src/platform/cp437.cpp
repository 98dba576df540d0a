// Code page 437 glyphs and the way back from Unicode (see cp437.h).
#include "platform/cp437.h"

#include <array>
#include <string_view>

namespace {

// Sixteen bytes a row, 00h to FFh. 00h shows as a blank; FFh is the no-break
// space.
constexpr std::array<char32_t, 256> cp437Glyphs = {
    U' ',      U'☺', U'☻',  U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○',  U'◙', U'♂', U'♀', U'♪', U'♫',
    U'☼',      U'►', U'◄',  U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑',  U'↓', U'→', U'←', U'∟', U'↔',
    U'▲',      U'▼', U' ',  U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',',
    U'-',      U'.', U'/',  U'0', U'1', U'2', U'3', U'4', U'5', U'6',  U'7', U'8', U'9', U':', U';',
    U'<',      U'=', U'>',  U'?', U'@', U'A', U'B', U'C', U'D', U'E',  U'F', U'G', U'H', U'I', U'J',
    U'K',      U'L', U'M',  U'N', U'O', U'P', U'Q', U'R', U'S', U'T',  U'U', U'V', U'W', U'X', U'Y',
    U'Z',      U'[', U'\\', U']', U'^', U'_', U'`', U'a', U'b', U'c',  U'd', U'e', U'f', U'g', U'h',
    U'i',      U'j', U'k',  U'l', U'm', U'n', U'o', U'p', U'q', U'r',  U's', U't', U'u', U'v', U'w',
    U'x',      U'y', U'z',  U'{', U'|', U'}', U'~', U'⌂', U'Ç', U'ü',  U'é', U'â', U'ä', U'à', U'å',
    U'ç',      U'ê', U'ë',  U'è', U'ï', U'î', U'ì', U'Ä', U'Å', U'É',  U'æ', U'Æ', U'ô', U'ö', U'ò',
    U'û',      U'ù', U'ÿ',  U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',  U'á', U'í', U'ó', U'ú', U'ñ',
    U'Ñ',      U'ª', U'º',  U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«',  U'»', U'░', U'▒', U'▓', U'│',
    U'┤',      U'╡', U'╢',  U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜',  U'╛', U'┐', U'└', U'┴', U'┬',
    U'├',      U'─', U'┼',  U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠',  U'═', U'╬', U'╧', U'╨', U'╤',
    U'╥',      U'╙', U'╘',  U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█',  U'▄', U'▌', U'▐', U'▀', U'α',
    U'ß',      U'Γ', U'π',  U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω',  U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡',      U'±', U'≥',  U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙',  U'·', U'√', U'ⁿ', U'²', U'■',
    U'\u00A0',
};

// One printable ASCII character a byte: 00h to 1Fh, then 7Fh to FFh (the
// bytes from 20h to 7Eh are themselves). The game's own glyphs read well:
// the start lights o and @, the big digits of #, the cursor mark ^ under
// the next character.
constexpr std::string_view controlStandIns = " o@v+**.*o#mfdd*><|!PS_|^v><L-^v";
// Indexed by the byte less 7Fh: one character for 7Fh, then a row of sixteen for each of 80h to
// F0h. CDh, the double horizontal line, is index 4Eh (78), which is past the first 1 and four rows
// of 16, at place 13 of the C0h row: '='.
constexpr std::string_view highStandIns =
    "^"
    "CueaaaaceeeiiiAA"
    "EaAooouuyOUcLYPf"
    "aiounNao?--%%!<>"
    ":%#|++++++|+++++"
    "++++-++++++++=++"
    "+++++++++++#^[]~"
    "aBGpSsutFTOd8fen"
    "=+><()/~o..Vn2# ";
static_assert(controlStandIns.size() == 0x20 && highStandIns.size() == 0x81);

// The VT100 line-drawing character for each glyph it can draw: double lines
// drawn single, every shade as the checkerboard.
struct LineDrawing {
  std::uint8_t byte;
  // Draws its line only while the terminal's line-drawing set is selected; in the ordinary set 'q'
  // is just a q.
  char vt100;
};
// Each byte is listed once, so the order of the rows does not matter to the search.
constexpr LineDrawing lineDrawings[] = {
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'},                            // shades, block
    {0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'},                            // lines
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},                            // top left
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},                            // top right
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},                            // bottom left
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},                            // bottom right
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},                            // tee right
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},                            // tee left
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},                            // tee down
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},                            // tee up
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},                            // cross
    {0x04, '`'}, {0xF8, 'f'}, {0xF1, 'g'}, {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'},  // symbols
    {0x9C, '}'}, {0x07, '~'}, {0xF9, '~'}, {0xFA, '~'},                            // more
    {0x1A, '+'}, {0x1B, ','}, {0x18, '-'}, {0x19, '.'},                            // arrows
};

}  // namespace

char32_t cp437ToUnicode(std::uint8_t byte) {
  return cp437Glyphs[byte];
}

// Gives an int so that -1 stays apart from all 256 bytes. Control characters such as U+000D match
// no glyph, since 01h to 1Fh hold symbols in the table, and so give -1; U+00E9 is found at 82h.
int unicodeToCp437(char32_t character) {
  if (character >= 0x20 && character < 0x7F) return static_cast<int>(character);
  for (std::size_t byte = 1; byte < cp437Glyphs.size(); ++byte) {
    if (cp437Glyphs[byte] == character) return static_cast<int>(byte);
  }
  return -1;
}

char cp437LineDrawing(std::uint8_t byte) {
  for (const LineDrawing& drawing : lineDrawings) {
    if (drawing.byte == byte) return drawing.vt100;
  }
  // Plain text such as 41h ends here too, as only drawing glyphs and a few symbols are listed.
  return 0;
}

char cp437AsciiStandIn(std::uint8_t byte) {
  if (byte < 0x20) return controlStandIns[byte];
  if (byte < 0x7F) return static_cast<char>(byte);
  return highStandIns[byte - 0x7F];
}

// The lead byte's high bits tell the length, and each later byte carries six bits: U+2551 goes out
// as E2h 95h 91h. The value is not checked, so the caller must pass a real character; a surrogate
// would come out as bytes that utf8Read reports as not valid.
void appendUtf8(std::string& out, char32_t character) {
  auto put = [&out](unsigned value) { out.push_back(static_cast<char>(value)); };
  if (character < 0x80) {
    put(character);
  } else if (character < 0x800) {
    put(0xC0 | (character >> 6));
    put(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    put(0xE0 | (character >> 12));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  } else {
    put(0xF0 | (character >> 18));
    put(0x80 | ((character >> 12) & 0x3F));
    put(0x80 | ((character >> 6) & 0x3F));
    put(0x80 | (character & 0x3F));
  }
}

std::string cp437TextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Plain char may be signed, and then bytes from 80h up would be negative, pass the test below
    // and make a bad index.
    auto byte = static_cast<std::uint8_t>(c);
    // The table would turn a line feed, 0Ah, into the glyph U+25D9.
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      appendUtf8(out, cp437Glyphs[byte]);
    }
  }
  return out;
}

// The lead byte sets the length and its own payload bits, then each continuation byte shifts in
// six more: E2h 95h 91h gives 2h, 95h, then 2551h. A caller steps on by the length, which is 0
// only for a sequence cut off while more bytes may come.
Utf8Read utf8Read(std::string_view bytes, bool atEnd) {
  auto lead = static_cast<std::uint8_t>(bytes[0]);
  std::size_t length;
  char32_t character;
  // The least value that needs this length; anything below it is an overlong form. E0h 80h AFh
  // decodes to 2Fh, under 800h, and is refused.
  char32_t smallest;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, character = lead & 0x1F, smallest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, character = lead & 0x0F, smallest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, character = lead & 0x07, smallest = 0x10000;
  } else {
    // Continuation bytes, C0h and C1h (overlong only) and F5h up (beyond U+10FFFF) begin nothing.
    // One byte is taken, so the caller still moves on.
    return {1, 0, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {atEnd ? bytes.size() : 0, 0, false};
    auto next = static_cast<std::uint8_t>(bytes[i]);
    // The byte that breaks the sequence is not taken, as it may begin the next character: C3h 41h
    // takes one byte and leaves the 'A'.
    if ((next & 0xC0) != 0x80) return {i, 0, false};
    character = (character << 6) | (next & 0x3F);
  }
  bool valid = character >= smallest && character <= 0x10FFFF &&
               !(character >= 0xD800 && character <= 0xDFFF);
  return {length, character, valid};
}
