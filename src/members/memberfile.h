// The member file velox.mem: one 42-byte record per member, no header, in
// the order the members were created. It is opened for one short sequence of
// operations and closed again; every failed file operation ends the program
// through runtimeError with its error number (100 for a short read).
//
// Called by the sign-in (openMemberFile, findMember), the round start and end
// (reopenMemberFile, readMember, newMember, writeMember, closeMemberFile,
// updateRecent), the export and import (the file the sign-in opened) and the
// ranking (loadMembers, overallAverage, missPercent).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "members/record.h"

inline constexpr const char* memberFileName = "velox.mem";

// The open member file, if any.
struct MemberFile {
  int handle = -1;
  bool isOpen = false;
};
extern MemberFile memberFile;
// Closes a file left open (a test that ended in a run-time error) and forgets it.
void resetMemberFile();

// Opens velox.mem for reading and writing at record 0; a directory of that
// name does not count, and a missing file is created empty.
void openMemberFile();
// Opens the existing velox.mem for reading and writing.
void reopenMemberFile();
void closeMemberFile();

// Scans the open file from record 0 to its end and closes it. Sets
// session.memberCount to the number of records; every record whose name
// equals `name` exactly is copied into session.player and sets
// session.playerFound and session.playerIndex, so the last one wins.
// session.playerFound is false when none matched.
void findMember(const std::string& name);

// The next record from the open file's position into `record`; false at the
// end of the file. A partial record at the end is a short read (100).
bool readNextMember(MemberRecord& record);

MemberRecord readMember(int index);
// Index equal to the number of records appends one.
void writeMember(int index, const MemberRecord& record);

// A new member's record: today's date and every counter 0; the name stays.
void newMember(MemberRecord& record);

// Records 0 to count - 1 of velox.mem with one read; opens and closes the file.
std::vector<MemberRecord> loadMembers(int count);

// Misses cost 50 points for a GP member, 1 for everybody else.
std::int32_t missPenalty(const MemberRecord& record);
// (hits - penalty x misses) / games, 0 without games; Real48 precision.
double overallAverage(const MemberRecord& record);
// misses / (hits + misses) x 100, 0 without keys; Real48 precision.
double missPercent(const MemberRecord& record);
// After a round already counted in games, hits and misses: recent becomes the
// mean of the last three scores (from the third game on, else the overall
// average), and the score moves into lastScore, lastScore into previousScore.
void updateRecent(std::int16_t score, MemberRecord& record);
