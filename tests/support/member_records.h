// Member records for the tests and the fuzz targets: a record from its
// fields, records to the bytes of a member file and back, and equality field
// by field. Only the record's own layout code is used, so it serves every
// layer of tests alike.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/record.h"

// A record with the given counters; created on the day the member tests'
// clock starts unless told otherwise.
inline MemberRecord member(std::string name, std::int16_t games = 0, std::int32_t hits = 0,
                           std::int32_t misses = 0, std::int16_t best = 0, double recent = 0,
                           std::int16_t last = 0, std::int16_t previous = 0,
                           std::string createdOn = "2001-11-15") {
  return {std::move(name), std::move(createdOn), games, hits, misses, best, recent, last, previous};
}

// The bytes of a member file holding the records in this order.
inline std::string memberBytes(const std::vector<MemberRecord>& records) {
  std::string bytes;
  bytes.reserve(records.size() * memberRecordSize);
  for (const MemberRecord& record : records) {
    const MemberBytes one = encodeMember(record);
    bytes.append(one.begin(), one.end());
  }
  return bytes;
}

// Record `index` of a member file's bytes; the file must hold it whole.
inline MemberRecord memberAt(std::string_view file, std::size_t index) {
  MemberBytes bytes;
  std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(index * memberRecordSize),
              memberRecordSize, bytes.begin());
  return decodeMember(bytes);
}

// Every whole record of a member file's bytes; a cut-off tail is left out.
inline std::vector<MemberRecord> membersIn(std::string_view file) {
  std::vector<MemberRecord> records;
  for (std::size_t i = 0; i < file.size() / memberRecordSize; ++i) {
    records.push_back(memberAt(file, i));
  }
  return records;
}

inline bool sameRecord(const MemberRecord& a, const MemberRecord& b) {
  return a.name == b.name && a.createdOn == b.createdOn && a.games == b.games &&
         a.totalHits == b.totalHits && a.totalMisses == b.totalMisses && a.best == b.best &&
         a.recent == b.recent && a.lastScore == b.lastScore && a.previousScore == b.previousScore;
}
