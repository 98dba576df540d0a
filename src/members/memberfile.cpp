// Opening, scanning, reading and writing the member file, and the statistics
// computed from a record.
#include "members/memberfile.h"

#include <algorithm>

#include "console/clock.h"
#include "core/real48.h"
#include "core/session.h"
#include "core/shutdown.h"
#include "core/titles.h"
#include "platform/files.h"

MemberFile memberFile;
std::int64_t memberRecordLimit = maxMemberRecords;

namespace {

// The ranges a step locks: all the records (everything below the playing
// marks) from the file's start, or one record.
constexpr FileOffset fileStart{0};
constexpr ByteCount allRecords{playingMarkOffset};
constexpr ByteCount oneRecord{memberRecordSize};

[[noreturn]] void shortRead(const char* place) {
  fileNoteFailure(memberFileName, "The file ends inside a record");
  runtimeError(fileErrorShortRead, place, fileFailureText());
}

void seekRecord(std::int64_t index, const char* place) {
  checkFile(fileSeek(memberFile.handle, index * memberRecordSize), place);
}

// Reads count bytes exactly; fewer is a short read.
void readExactly(void* buffer, std::size_t count, const char* place) {
  std::size_t got = 0;
  checkFile(fileRead(memberFile.handle, buffer, count, got), place);
  if (got != count) shortRead(place);
}

// Wraps like the signed 32-bit arithmetic of the record's fields.
std::int32_t wrap32(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

void openHandle(int (*open)(const char*, int&), const char* place) {
  int handle = -1;
  checkFile(open(memberFileName, handle), place);
  memberFile.handle = handle;
}

// Locks a range of the open file. If the file at the name is no longer the
// one locked (an import put a new one in its place), that one is opened and
// locked instead, so nothing is ever written into a file already replaced.
void lockRange(FileLock kind, FileOffset start, ByteCount length, const char* place) {
  for (;;) {
    checkFile(fileLock(memberFile.handle, kind, start, length), place);
    bool same = false;
    checkFile(fileIsAtName(memberFile.handle, memberFileName, same), place);
    if (same) return;
    // A mark on a file that is no longer at the name marks nothing.
    if (memberFile.handle == memberFile.markHandle) memberFile.markHandle = -1;
    fileClose(memberFile.handle);
    openHandle(fileOpen, place);
  }
}

std::int64_t recordCount(const char* place) {
  std::int64_t size = 0;
  checkFile(fileSize(memberFile.handle, size), place);
  return size / memberRecordSize;
}

// Marks record `index` as played by this session, on the open file, which
// then stays open for the mark: false when another session has marked it.
bool markPlaying(std::int64_t index, const char* place) {
  releaseMemberMark();
  bool taken = false;
  checkFile(fileTryLock(memberFile.handle, FileLock::exclusive,
                        FileOffset{playingMarkOffset + index}, ByteCount{1}, taken),
            place);
  if (!taken) return false;
  memberFile.markHandle = memberFile.handle;
  return true;
}

// Ends a locked step: the open file keeps only the playing mark (markPlaying),
// if it holds one.
void endStep(FileOffset start, ByteCount length, const char* place) {
  if (memberFile.handle != memberFile.markHandle) {
    closeMemberFile();
    return;
  }
  checkFile(fileUnlock(memberFile.handle, start, length), place);
  memberFile.handle = -1;
}

// The last record named `name` in the open file, or -1; counts the records.
std::int64_t scanFor(const std::string& name, std::int64_t& count, MemberRecord& found) {
  seekRecord(0, "findMember");
  std::int64_t index = -1;
  count = 0;
  MemberRecord record;
  while (readNextMember(record)) {
    if (record.name == name) {
      found = record;
      index = count;
    }
    ++count;
  }
  return index;
}

// After velox.mem was replaced: the player's record by name in the new file,
// marked as playing there (foundAgain), or why the session cannot go on.
UpdateResult findPlayerAgain() {
  reopenMemberFile();
  lockRange(FileLock::shared, fileStart, allRecords, "findMember");
  std::int64_t count = 0;
  MemberRecord found;
  const std::int64_t index = scanFor(session.player.name, count, found);
  const bool marked = index >= 0 && markPlaying(index, "findMember");
  endStep(fileStart, allRecords, "findMember");
  if (index < 0) return UpdateResult::goneFromNewFile;
  if (!marked) return UpdateResult::playingElsewhere;
  session.playerIndex = index;
  session.memberCount = count;
  return UpdateResult::foundAgain;
}

}  // namespace

void resetMemberFile() {
  if (memberFile.handle >= 0 && memberFile.handle != memberFile.markHandle)
    fileClose(memberFile.handle);
  if (memberFile.markHandle >= 0) fileClose(memberFile.markHandle);
  memberFile = {};
}

void openMemberFile() {
  openHandle(fileOpenOrCreate, "openMemberFile");
}

// While the session holds its playing mark, a step goes through the mark's
// own handle: the session never has two handles of the file, so that where
// locks belong to the process (platform/files.h), closing a step's handle
// cannot drop the mark.
void reopenMemberFile() {
  if (memberFile.markHandle >= 0) {
    memberFile.handle = memberFile.markHandle;
    return;
  }
  openHandle(fileOpen, "reopenMemberFile");
}

void closeMemberFile() {
  int handle = memberFile.handle;
  memberFile.handle = -1;
  checkFile(fileClose(handle), "closeMemberFile");
}

void releaseMemberMark() {
  const int mark = memberFile.markHandle;
  memberFile.markHandle = -1;
  if (mark < 0) return;
  // A step going on with the handle keeps it, without the mark.
  if (mark == memberFile.handle) {
    fileUnlock(mark, FileOffset{playingMarkOffset}, ByteCount{0});
  } else {
    fileClose(mark);
  }
}

bool readNextMember(MemberRecord& record) {
  MemberBytes bytes;
  std::size_t got = 0;
  checkFile(fileRead(memberFile.handle, bytes.data(), bytes.size(), got), "readMember");
  if (got == 0) return false;
  if (got != bytes.size()) shortRead("readMember");
  record = decodeMember(bytes);
  return true;
}

void findMember(const std::string& name) {
  lockRange(FileLock::shared, fileStart, allRecords, "findMember");
  std::int64_t count = 0;
  MemberRecord found;
  const std::int64_t index = scanFor(name, count, found);
  session.memberCount = count;
  session.playerFound = index >= 0;
  memberFile.playingElsewhere = false;
  if (session.playerFound) {
    session.player = found;
    session.playerIndex = index;
    memberFile.playingElsewhere = !markPlaying(index, "findMember");
  }
  endStep(fileStart, allRecords, "findMember");
}

MemberRecord readMember(std::int64_t index) {
  seekRecord(index, "readMember");
  MemberBytes bytes;
  readExactly(bytes.data(), bytes.size(), "readMember");
  return decodeMember(bytes);
}

void writeMember(std::int64_t index, const MemberRecord& record) {
  std::int64_t sizeBefore = 0;
  checkFile(fileSize(memberFile.handle, sizeBefore), "writeMember");
  const bool overwrite = (index + 1) * memberRecordSize <= sizeBefore;
  MemberBytes old{};
  if (overwrite) {
    seekRecord(index, "writeMember");
    readExactly(old.data(), old.size(), "writeMember");
  }
  seekRecord(index, "writeMember");
  MemberBytes bytes = encodeMember(record);
  const int error = fileWrite(memberFile.handle, bytes.data(), bytes.size());
  if (error == 0) return;
  // The write may have changed part of the record. An overwrite puts the old
  // bytes back, which the caller's lock kept as they were read; part of an
  // appended record would be read as a record cut short from then on, so
  // the file goes back to its size before the write.
  const std::string reason = fileFailureText();
  if (overwrite) {
    if (fileSeek(memberFile.handle, index * memberRecordSize) == 0)
      fileWrite(memberFile.handle, old.data(), old.size());
  } else {
    fileTruncate(memberFile.handle, sizeBefore);
  }
  runtimeError(static_cast<std::int16_t>(error), "writeMember", reason);
}

UpdateResult updateMember(std::int64_t index, const std::function<void(MemberRecord&)>& change) {
  UpdateResult result = UpdateResult::written;
  for (;;) {
    reopenMemberFile();
    const bool marked = memberFile.markHandle >= 0;
    const FileOffset start{index * memberRecordSize};
    lockRange(FileLock::exclusive, start, oneRecord, "readMember");
    // lockRange drops a mark whose file is no longer at the name.
    if (!marked || memberFile.markHandle >= 0) {
      MemberRecord record = readMember(index);
      change(record);
      writeMember(index, record);
      endStep(start, oneRecord, "writeMember");
      return result;
    }
    // The file was replaced since the member was marked (a restore from a
    // backup): the record number may now be somebody else's.
    endStep(start, oneRecord, "readMember");
    result = findPlayerAgain();
    if (result != UpdateResult::foundAgain) return result;
    index = session.playerIndex;
  }
}

AppendResult appendMember(const MemberRecord& record) {
  reopenMemberFile();
  lockRange(FileLock::exclusive, fileStart, allRecords, "writeMember");
  std::int64_t count = 0;
  MemberRecord found;
  const std::int64_t index = scanFor(record.name, count, found);
  AppendResult result = AppendResult::appended;
  if (index >= 0) {
    result = markPlaying(index, "writeMember") ? AppendResult::alreadyThere
                                               : AppendResult::playingElsewhere;
    session.playerFound = result == AppendResult::alreadyThere;
    session.playerIndex = index;
  } else if (count >= memberRecordLimit) {
    result = AppendResult::fileFull;
  } else {
    writeMember(count, record);
    markPlaying(count, "writeMember");
    session.playerFound = true;
    session.playerIndex = count;
  }
  session.memberCount = std::max<std::int64_t>(count, session.playerIndex + 1);
  endStep(fileStart, allRecords, "writeMember");
  return result;
}

void lockMembersForReading() {
  lockRange(FileLock::shared, fileStart, allRecords, "exportMembers");
}

bool replaceMemberFile(std::string_view bytes) {
  for (int absent = 0;;) {
    int handle = -1;
    const int error = fileOpen(memberFileName, handle);
    if (error == fileErrorNotFound && absent < 2) {
      // No file to lock: the new one goes in place only while there is
      // still none; a session that has created one meanwhile is waited for.
      std::string temporary;
      checkFile(fileWriteTemporary(memberFileName, bytes, temporary), "importMembers");
      bool placed = false;
      const int placing = fileReplaceIfAbsent(temporary.c_str(), memberFileName, placed);
      const std::string reason = fileFailureText();
      if (placing != 0 || !placed) fileRemove(temporary.c_str());
      if (placing != 0) runtimeError(static_cast<std::int16_t>(placing), "importMembers", reason);
      if (placed) return true;
      ++absent;
      continue;
    }
    checkFile(error, "importMembers");
    memberFile.handle = handle;
    lockRange(FileLock::exclusive, fileStart, allRecords, "importMembers");
    bool playing = false;
    checkFile(
        fileRangeLocked(memberFile.handle, FileOffset{playingMarkOffset}, ByteCount{0}, playing),
        "importMembers");
    if (!playing) {
      // Other sessions wait for this lock, then find the new file at the name.
      checkFile(fileWriteWhole(memberFileName, bytes, memberFile.handle), "importMembers");
    }
    closeMemberFile();
    return !playing;
  }
}

void newMember(MemberRecord& record) {
  std::string name = record.name;
  record = MemberRecord{};
  record.name = name;
  record.createdOn = dateString();
}

std::int64_t loadMembers(std::vector<MemberRecord>& members, std::int64_t limit) {
  reopenMemberFile();
  lockRange(FileLock::shared, fileStart, allRecords, "loadMembers");
  const std::int64_t count = recordCount("loadMembers");
  members.clear();
  if (count <= limit) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count) * memberRecordSize);
    seekRecord(0, "loadMembers");
    readExactly(bytes.data(), bytes.size(), "loadMembers");
    members.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
      MemberBytes one;
      std::copy_n(bytes.begin() + i * memberRecordSize, one.size(), one.begin());
      members.push_back(decodeMember(one));
    }
  }
  endStep(fileStart, allRecords, "loadMembers");
  return count;
}

double overallAverage(const MemberRecord& record) {
  if (record.games == 0) return 0;
  std::int32_t net = wrap32(std::int64_t{record.totalHits} -
                            std::int64_t{missPenalty(isGpMember(record))} * record.totalMisses);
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
