// Opening, scanning, reading and writing the member file, and the statistics
// computed from a record.
#include "members/memberfile.h"

#include <algorithm>

#include "console/clock.h"
#include "members/real48.h"
#include "platform/files.h"
#include "shell/session.h"
#include "shell/shutdown.h"

MemberFile memberFile;

namespace {

// Every file call is checked at once; a failure ends the program.
void check(int error, const char* place) {
  if (error != 0) runtimeError(static_cast<std::int16_t>(error), place);
}

void seekRecord(int index, const char* place) {
  check(fileSeek(memberFile.handle, std::int64_t{index} * memberRecordSize), place);
}

// Reads count bytes exactly; fewer is a short read.
void readExactly(void* buffer, std::size_t count, const char* place) {
  std::size_t got = 0;
  check(fileRead(memberFile.handle, buffer, count, got), place);
  if (got != count) runtimeError(fileErrorShortRead, place);
}

// Wraps like the signed 32-bit arithmetic of the record's fields.
std::int32_t wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

void resetMemberFile() {
  if (memberFile.isOpen) fileClose(memberFile.handle);
  memberFile = {};
}

void openMemberFile() {
  int handle = -1;
  if (fileIsPlain(memberFileName)) {
    check(fileOpen(memberFileName, handle), "openMemberFile");
  } else {
    check(fileCreate(memberFileName, handle), "openMemberFile");
  }
  memberFile = {handle, true};
}

void reopenMemberFile() {
  int handle = -1;
  check(fileOpen(memberFileName, handle), "reopenMemberFile");
  memberFile = {handle, true};
}

void closeMemberFile() {
  int handle = memberFile.handle;
  memberFile = {};
  check(fileClose(handle), "closeMemberFile");
}

bool readNextMember(MemberRecord& record) {
  MemberBytes bytes;
  std::size_t got = 0;
  check(fileRead(memberFile.handle, bytes.data(), bytes.size(), got), "readMember");
  if (got == 0) return false;
  if (got != bytes.size()) runtimeError(fileErrorShortRead, "readMember");
  record = decodeMember(bytes);
  return true;
}

void findMember(const std::string& name) {
  seekRecord(0, "findMember");
  session.playerFound = false;
  int count = 0;
  MemberRecord record;
  while (readNextMember(record)) {
    if (record.name == name) {
      session.player = record;
      session.playerFound = true;
      session.playerIndex = static_cast<std::int16_t>(count);
    }
    ++count;
  }
  session.memberCount = static_cast<std::int16_t>(count);
  closeMemberFile();
}

MemberRecord readMember(int index) {
  seekRecord(index, "readMember");
  MemberBytes bytes;
  readExactly(bytes.data(), bytes.size(), "readMember");
  return decodeMember(bytes);
}

void writeMember(int index, const MemberRecord& record) {
  seekRecord(index, "writeMember");
  MemberBytes bytes = encodeMember(record);
  check(fileWrite(memberFile.handle, bytes.data(), bytes.size()), "writeMember");
}

void newMember(MemberRecord& record) {
  std::string name = record.name;
  record = MemberRecord{};
  record.name = name;
  record.createdOn = dateString();
}

std::vector<MemberRecord> loadMembers(int count) {
  reopenMemberFile();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * memberRecordSize);
  readExactly(bytes.data(), bytes.size(), "loadMembers");
  closeMemberFile();
  std::vector<MemberRecord> members;
  members.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    MemberBytes one;
    std::copy_n(bytes.begin() + std::ptrdiff_t{i} * memberRecordSize, one.size(), one.begin());
    members.push_back(decodeMember(one));
  }
  return members;
}

std::int32_t missPenalty(const MemberRecord& record) {
  return isGpMember(record) ? 50 : 1;
}

double overallAverage(const MemberRecord& record) {
  if (record.games == 0) return 0;
  std::int32_t net = wrap32(std::int64_t{record.totalHits} -
                            std::int64_t{missPenalty(record)} * record.totalMisses);
  return roundReal48(static_cast<double>(net) / record.games);
}

double missPercent(const MemberRecord& record) {
  std::int32_t keys = wrap32(std::int64_t{record.totalHits} + record.totalMisses);
  if (keys == 0) return 0;
  double share = roundReal48(static_cast<double>(record.totalMisses) / keys);
  return roundReal48(share * 100);
}

void updateRecent(std::int16_t score, MemberRecord& record) {
  if (record.games > 2) {
    std::int32_t sum = std::int32_t{score} + record.lastScore + record.previousScore;
    record.recent = roundReal48(sum / 3.0);
  } else {
    record.recent = overallAverage(record);
  }
  record.previousScore = record.lastScore;
  record.lastScore = score;
}
