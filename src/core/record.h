// The member record: one 42-byte record of the member file per player.
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int memberRecordSize = 42;

struct MemberRecord {
  std::string name;       // at most 8 characters
  std::string createdOn;  // at most 10 characters
  std::int16_t games = 0;
  std::int32_t totalHits = 0;
  std::int32_t totalMisses = 0;
  std::int16_t best = 0;
  double recent = 0;  // always a value that Real48 holds exactly
  std::int16_t lastScore = 0;
  std::int16_t previousScore = 0;
};

using MemberBytes = std::array<std::uint8_t, memberRecordSize>;

// Byte by byte, little-endian, no padding. A string length byte larger than
// its field (damaged or foreign file) reads only the field's characters.
MemberRecord decodeMember(const MemberBytes& bytes);
MemberBytes encodeMember(const MemberRecord& record);

// A GP member's name begins with ".".
bool isGpMember(const MemberRecord& record);
