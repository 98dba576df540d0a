// Real48 encoding and the member record's byte layout.
#include "core/real48.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/record.h"

namespace {

struct Encoding {
  double value;
  Real48Bytes bytes;
};

// The first byte is the binary exponent plus 129, the top bit of the last byte is the sign, and
// the leading 1 of the fraction is not stored. So -12.75 = -1.59375 x 2^3 gives 3 + 129 = 0x84,
// and 0.59375 x 128 = 0x4C with the sign bit added gives 0xCC.
constexpr Encoding workedEncodings[] = {
    {0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},   {0.5, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},   {-1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x80}},
    {2.5, {0x82, 0x00, 0x00, 0x00, 0x00, 0x20}},   {3.0, {0x82, 0x00, 0x00, 0x00, 0x00, 0x40}},
    {10.0, {0x84, 0x00, 0x00, 0x00, 0x00, 0x20}},  {-12.75, {0x84, 0x00, 0x00, 0x00, 0x00, 0xCC}},
    {100.0, {0x87, 0x00, 0x00, 0x00, 0x00, 0x48}},
};

TEST(Real48, WorkedEncodingsBothWays) {
  for (const Encoding& e : workedEncodings) {
    EXPECT_EQ(encodeReal48(e.value), e.bytes) << e.value;
    // Exact equality holds because each value in the table needs far fewer than 40 significant
    // bits.
    EXPECT_EQ(decodeReal48(e.bytes), e.value) << e.value;
  }
}

TEST(Real48, EncodingRoundsToNearest) {
  // 1/3 rounds up in its last bit rather than being truncated.
  EXPECT_EQ(encodeReal48(1.0 / 3), (Real48Bytes{0x7F, 0xAB, 0xAA, 0xAA, 0xAA, 0x2A}));
  // A carry out of the fraction moves into the exponent: just below 2 is 2.
  EXPECT_EQ(encodeReal48(2.0 - std::ldexp(1.0, -45)), encodeReal48(2.0));
  // Exact ties go to the even fraction.
  EXPECT_EQ(roundReal48(1.0 + std::ldexp(1.0, -40)), 1.0);
  // Stored values just above 1 lie 2^-39 apart. This one is 1.5 steps up, so the tie goes to 2
  // steps, the even neighbour, which is 2^-38.
  EXPECT_EQ(roundReal48(1.0 + 3 * std::ldexp(1.0, -40)), 1.0 + std::ldexp(1.0, -38));
  // The stored value keeps 40 significant bits exactly.
  double fortyBits = 1.0 + std::ldexp(1.0, -39);
  EXPECT_EQ(roundReal48(fortyBits), fortyBits);
  // Zero is encoded as six zero bytes, so the sign of -0.0 is dropped.
  EXPECT_EQ(encodeReal48(-0.0), Real48Bytes{});
}

TEST(Real48, Range) {
  // The highest exponent byte, 255, stands for 255 - 129 = 126, here with all 39 fraction bits
  // set; 2^127 would need 256.
  const double largest = std::ldexp(2.0 - std::ldexp(1.0, -39), 126);
  struct Case {
    double value;
    bool fits;
  } cases[] = {
      {0.0, true},
      {std::ldexp(1.0, -128), true},
      {std::ldexp(1.0, -129), false},
      {largest, true},
      {-largest, true},
      {std::ldexp(1.0, 127), false},
      {1e39, false},
  };
  for (const Case& c : cases) EXPECT_EQ(fitsReal48(c.value), c.fits) << c.value;
  EXPECT_EQ(decodeReal48(encodeReal48(largest)), largest);
  // Exponent byte 1 stands for 1 - 129 = -128, the lowest power available, since an exponent byte
  // of 0 means the value zero.
  EXPECT_EQ(encodeReal48(std::ldexp(1.0, -128)), (Real48Bytes{0x01, 0, 0, 0, 0, 0}));
}

MemberRecord guest() {
  return {"GUEST   ", "2001-11-15", 3, 450, 12, 150, 146.0, 150, 140};
}

TEST(MemberRecordBytes, LayoutIsLittleEndianWithoutPadding) {
  MemberRecord record = guest();
  // Four different bytes make the byte order visible, and the -2 below shows a negative 16-bit
  // value as 0xFE, 0xFF.
  record.totalHits = 0x01020304;
  record.previousScore = -2;
  MemberBytes bytes = encodeMember(record);
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(std::string(bytes.begin() + 1, bytes.begin() + 9), "GUEST   ");
  EXPECT_EQ(bytes[9], 10);
  EXPECT_EQ(std::string(bytes.begin() + 10, bytes.begin() + 20), "2001-11-15");
  EXPECT_EQ(bytes[20], 3);
  EXPECT_EQ(bytes[21], 0);
  EXPECT_EQ((std::vector<int>(bytes.begin() + 22, bytes.begin() + 26)),
            (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(bytes[26], 12);
  EXPECT_EQ(bytes[30], 150);
  Real48Bytes recent;
  std::copy_n(bytes.begin() + 32, 6, recent.begin());
  EXPECT_EQ(recent, encodeReal48(146.0));
  EXPECT_EQ(bytes[38], 150);
  EXPECT_EQ(bytes[40], 0xFE);
  EXPECT_EQ(bytes[41], 0xFF);
  MemberRecord back = decodeMember(bytes);
  EXPECT_EQ(back.name, record.name);
  EXPECT_EQ(back.createdOn, record.createdOn);
  EXPECT_EQ(back.totalHits, record.totalHits);
  EXPECT_EQ(back.recent, 146.0);
  EXPECT_EQ(back.previousScore, -2);
}

TEST(MemberRecordBytes, ShortAndLongStrings) {
  MemberRecord record = guest();
  record.name = "BOB";
  record.createdOn = "a date far too long";
  MemberBytes bytes = encodeMember(record);
  // The bytes after a short string are zeros; a long one keeps its start.
  EXPECT_EQ(bytes[0], 3);
  for (std::size_t i = 4; i <= 8; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(decodeMember(bytes).createdOn, "a date far");

  // A length byte larger than its field reads only the field's characters.
  bytes[0] = 200;
  // Lengths 200 and 255 are limited to 8 and 10, so the zeros after BOB become part of the name,
  // while games, at its fixed offset, still reads 3.
  bytes[9] = 255;
  MemberRecord damaged = decodeMember(bytes);
  EXPECT_EQ(damaged.name, std::string("BOB\0\0\0\0\0", 8));
  EXPECT_EQ(damaged.createdOn, "a date far");
  EXPECT_EQ(damaged.games, 3);
}

TEST(MemberRecordBytes, GpMemberByLeadingDot) {
  MemberRecord record = guest();
  EXPECT_FALSE(isGpMember(record));
  record.name = ".GUEST  ";
  EXPECT_TRUE(isGpMember(record));
  // An empty name has no first character to test and counts as a normal member.
  record.name = "";
  EXPECT_FALSE(isGpMember(record));
}

}  // namespace
