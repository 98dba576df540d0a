// The code page 437 table: the glyphs the terminal shows for each cell byte
// and the way back for typed characters.
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include "support/cp437_reference.h"

// Against a table of our own and the C library's converter; every glyph
// but 00h's blank leads back to its byte.
TEST(Cp437, EveryGlyphIsCodePage437sAndLeadsBack) {
  EXPECT_EQ(cp437ToUnicode(0x00), U' ');
  for (int byte = 1; byte < 256; ++byte) {
    const auto cell = static_cast<std::uint8_t>(byte);
    ASSERT_NE(referenceGlyph(cell), 0U) << "the system has no CP437 glyph for " << byte;
    EXPECT_EQ(cp437ToUnicode(cell), referenceGlyph(cell)) << byte;
    EXPECT_EQ(unicodeToCp437(referenceGlyph(cell)), byte) << byte;
  }
}

TEST(Cp437, NoGlyphIsAControlCharacter) {
  for (int byte = 0; byte < 256; ++byte) {
    char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(glyph >= 0x20 && glyph != 0x7F && !(glyph >= 0x80 && glyph < 0xA0)) << byte;
  }
}

TEST(Cp437, GlyphsTheGameDraws) {
  EXPECT_EQ(cp437ToUnicode(0x00), U' ');
  EXPECT_EQ(cp437ToUnicode(0x01), U'☺');
  EXPECT_EQ(cp437ToUnicode(0x02), U'☻');
  EXPECT_EQ(cp437ToUnicode(0x7F), U'⌂');
  EXPECT_EQ(cp437ToUnicode(0xDB), U'█');
  EXPECT_EQ(cp437ToUnicode(0xDC), U'▄');
  EXPECT_EQ(cp437ToUnicode(0x82), U'é');
  EXPECT_EQ(cp437ToUnicode(0xFF), U'\u00A0');
  EXPECT_EQ(unicodeToCp437(U'€'), -1);
  EXPECT_EQ(unicodeToCp437(U'\n'), -1);
}

TEST(Cp437, TextToUtf8KeepsLineEnds) {
  EXPECT_EQ(cp437TextToUtf8("Hi\r\n\xdb\x82"), "Hi\r\n\xe2\x96\x88\xc3\xa9");
}

// The one UTF-8 decoder: what it takes of the bytes, and which forms it
// refuses.
TEST(Cp437, Utf8ReadTakesOneCharacterAndRefusesTheFormsUtf8Forbids) {
  struct Case {
    const char* bytes;
    bool atEnd;
    Utf8Read read;
  };
  const Case cases[] = {
      {"\xc3\xa9x", false, {2, U'é', true}},
      {"\xe2\x96\x88", false, {3, U'█', true}},
      {"\xf0\x9f\x98\x80", false, {4, U'\U0001F600', true}},
      {"\xc0\xaf", false, {1, 0, false}},           // an overlong lead
      {"\xe0\x80\xaf", false, {3, 0x2F, false}},    // overlong
      {"\xed\xa0\x80", false, {3, 0xD800, false}},  // a surrogate
      {"\xf4\x90\x80\x80", false, {4, 0x110000, false}},
      {"\xc3x", false, {1, 0, false}},     // broken off: the next byte is left
      {"\xe2\x96", false, {0, 0, false}},  // more to come
      {"\xe2\x96", true, {2, 0, false}},   // and none came
      {"\x80", false, {1, 0, false}},
  };
  for (const Case& c : cases) {
    const Utf8Read read = utf8Read(c.bytes, c.atEnd);
    EXPECT_EQ(read.length, c.read.length) << c.bytes;
    EXPECT_EQ(read.valid, c.read.valid) << c.bytes;
    EXPECT_EQ(read.character, c.read.character) << c.bytes;
  }
}
