// The member record's byte layout: read and written field by field, so the
// in-memory record never depends on the compiler's struct layout.
#include "core/record.h"

#include <algorithm>
#include <cstddef>

#include "core/real48.h"

namespace {

// Each string field takes one length byte plus its capacity, so the name fills bytes 0 to 8 and
// createdOn, with its length at 9, ends at byte 19. The fields follow without gaps: previousScore
// occupies bytes 40 and 41, the end of the 42-byte record. Moving or widening one shifts
// everything after it and makes existing member files unreadable.
constexpr std::size_t nameOffset = 0, nameLength = 8;
constexpr std::size_t createdOnOffset = 9, createdOnLength = 10;
constexpr std::size_t gamesOffset = 20;
constexpr std::size_t totalHitsOffset = 22;
constexpr std::size_t totalMissesOffset = 26;
constexpr std::size_t bestOffset = 30;
constexpr std::size_t recentOffset = 32;
constexpr std::size_t lastScoreOffset = 38;
constexpr std::size_t previousScoreOffset = 40;

// A length byte larger than the field reads only the field's characters.
std::string readString(const MemberBytes& bytes, std::size_t offset, std::size_t capacity) {
  // A length byte of 200 in the name field is cut to 8, so the read cannot run on into createdOn.
  std::size_t length = std::min<std::size_t>(bytes[offset], capacity);
  auto first = bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1);
  return std::string(first, first + static_cast<std::ptrdiff_t>(length));
}

// A longer text keeps its first characters; the bytes after the text are zeros.
void writeString(MemberBytes& bytes, std::size_t offset, std::size_t capacity,
                 const std::string& text) {
  // The cut to capacity also keeps the length within its single byte. Nothing is cleared here: the
  // zeros after a short text come from the zeroed array encodeMember passes in.
  std::size_t length = std::min(text.size(), capacity);
  bytes[offset] = static_cast<std::uint8_t>(length);
  for (std::size_t i = 0; i < length; ++i) {
    bytes[offset + 1 + i] = static_cast<std::uint8_t>(text[i]);
  }
}

std::uint32_t readUnsigned(const MemberBytes& bytes, std::size_t offset, std::size_t size) {
  std::uint32_t value = 0;
  // Goes from the highest byte down, since the lowest is stored first: bytes 0x2C 0x01 give 1,
  // then 1 * 256 + 44 = 300.
  for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[offset + i];
  return value;
}

void writeUnsigned(MemberBytes& bytes, std::size_t offset, std::size_t size, std::uint32_t value) {
  for (std::size_t i = 0; i < size; ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

std::int16_t readInt16(const MemberBytes& bytes, std::size_t offset) {
  // The cast restores the sign: bytes 0xFF 0xFF read as 65535 and become -1.
  return static_cast<std::int16_t>(readUnsigned(bytes, offset, 2));
}

std::int32_t readInt32(const MemberBytes& bytes, std::size_t offset) {
  return static_cast<std::int32_t>(readUnsigned(bytes, offset, 4));
}

void writeInt16(MemberBytes& bytes, std::size_t offset, std::int16_t value) {
  writeUnsigned(bytes, offset, 2, static_cast<std::uint16_t>(value));
}

void writeInt32(MemberBytes& bytes, std::size_t offset, std::int32_t value) {
  writeUnsigned(bytes, offset, 4, static_cast<std::uint32_t>(value));
}

}  // namespace

MemberRecord decodeMember(const MemberBytes& bytes) {
  MemberRecord record;
  record.name = readString(bytes, nameOffset, nameLength);
  record.createdOn = readString(bytes, createdOnOffset, createdOnLength);
  record.games = readInt16(bytes, gamesOffset);
  record.totalHits = readInt32(bytes, totalHitsOffset);
  record.totalMisses = readInt32(bytes, totalMissesOffset);
  record.best = readInt16(bytes, bestOffset);
  // The six bytes are copied out as they stand; decodeReal48 does its own byte ordering.
  Real48Bytes recent;
  std::copy_n(bytes.begin() + recentOffset, recent.size(), recent.begin());
  record.recent = decodeReal48(recent);
  record.lastScore = readInt16(bytes, lastScoreOffset);
  record.previousScore = readInt16(bytes, previousScoreOffset);
  return record;
}

MemberBytes encodeMember(const MemberRecord& record) {
  // Zeroed first, so that equal records always encode to equal bytes.
  MemberBytes bytes{};
  writeString(bytes, nameOffset, nameLength, record.name);
  writeString(bytes, createdOnOffset, createdOnLength, record.createdOn);
  writeInt16(bytes, gamesOffset, record.games);
  writeInt32(bytes, totalHitsOffset, record.totalHits);
  writeInt32(bytes, totalMissesOffset, record.totalMisses);
  writeInt16(bytes, bestOffset, record.best);
  // Rounds to Real48 precision; a value already rounded by roundReal48 is stored unchanged.
  Real48Bytes recent = encodeReal48(record.recent);
  std::copy(recent.begin(), recent.end(), bytes.begin() + recentOffset);
  writeInt16(bytes, lastScoreOffset, record.lastScore);
  writeInt16(bytes, previousScoreOffset, record.previousScore);
  return bytes;
}

bool isGpMember(const MemberRecord& record) {
  // An empty name is not a GP member; a lone "." is. overallAverage picks the miss penalty by this
  // test.
  return !record.name.empty() && record.name[0] == '.';
}
