// The member file velox.mem: one 42-byte record per member, no header, in
// the order the members were created. It is opened for one short sequence of
// operations and closed again; every failed file operation ends the program
// through runtimeError with its error number (100 for a short read).
//
// Many players may share one folder. Every read-modify-write of the file is
// one locked step: the sign-in scan, the ranking and the export read under a
// shared lock on the whole file, a new member is appended under an
// exclusive one, and a round's writes lock the player's record. A step that
// finds the file at the name replaced since it opened it (an import renames
// a new one into place) opens the name again. A session also holds, for as
// long as it runs, a lock on one byte far past the end that stands for "this
// member is playing"; no record lock ever meets it.
//
// Called by the sign-in (openMemberFile, findMember, appendMember), the
// round start and end (updateMember, newMember, updateRecent), the export
// and import (the file the sign-in opened) and the ranking (loadMembers,
// overallAverage, missPercent).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"

inline constexpr const char* memberFileName = "velox.mem";

// The records lie below this offset; the "playing" marks start at it, one
// byte per record number.
inline constexpr std::int64_t playingMarkOffset = std::int64_t{1} << 40;
// The most records the game can address.
inline constexpr std::int64_t maxMemberRecords = playingMarkOffset / memberRecordSize;
// A file holding this many records takes no new member (lowered by tests).
extern std::int64_t memberRecordLimit;

// The open member file, if any, and the session's own mark.
struct MemberFile {
  int handle = -1;                // -1 while the file is closed
  int markHandle = -1;            // holds the lock that marks the player as playing
  bool playingElsewhere = false;  // the member findMember found plays in another session
};
extern MemberFile memberFile;
// Closes files left open (a test that ended in a run-time error) and forgets them.
void resetMemberFile();

// Opens velox.mem for reading and writing at record 0, creating it empty
// when there is none; a name that is not a regular file is refused (5).
void openMemberFile();
// Opens the existing velox.mem for reading and writing; while the session
// holds its playing mark, takes the mark's handle instead.
void reopenMemberFile();
void closeMemberFile();

// Scans the open file from record 0 to its end under a shared lock and
// closes it. Sets session.memberCount to the number of records; every record
// whose name equals `name` exactly is copied into session.player and sets
// session.playerFound and session.playerIndex, so the last one wins.
// session.playerFound is false when none matched. A member found is marked
// as playing for this session, unless another session has marked it: then
// memberFile.playingElsewhere is true.
void findMember(const std::string& name);
// Gives up the playing mark findMember took for this session's member (a new
// sign-in attempt).
void releaseMemberMark();

// The next record from the open file's position into `record`; false at the
// end of the file. A partial record at the end is a short read (100).
bool readNextMember(MemberRecord& record);

MemberRecord readMember(std::int64_t index);
// Index equal to the number of records appends one. A failed write puts the
// file back as it was: an append is cut back to the size before it, so no
// partial record is left, and an overwrite writes the record's old bytes
// back (read under the caller's lock).
void writeMember(std::int64_t index, const MemberRecord& record);

// What a round's update of the player's record came to. When velox.mem was
// replaced since the member was marked as playing, the member is looked for
// by name in the new file: found and marked there, the record is written
// there (foundAgain, session.playerIndex says where); otherwise nothing is
// written, because the new file has no such member (goneFromNewFile) or
// another session plays it there (playingElsewhere).
enum class UpdateResult { written, foundAgain, goneFromNewFile, playingElsewhere };
// Reads record `index`, lets `change` change it and writes it back, all
// under the record's lock.
UpdateResult updateMember(std::int64_t index, const std::function<void(MemberRecord&)>& change);

enum class AppendResult { appended, alreadyThere, playingElsewhere, fileFull };
// A new member's record, appended at the file's real end under the lock and
// marked as playing: sets session.playerIndex, playerFound and memberCount.
// When another session has added a member of that name since the sign-in,
// nothing is written: alreadyThere (it has ended; the record is the
// player's now, playerIndex and playerFound say where) or playingElsewhere.
// fileFull when the file already holds memberRecordLimit records.
AppendResult appendMember(const MemberRecord& record);

// Locks the whole open file against writers until it is closed (the
// export's consistent copy).
void lockMembersForReading();
// The import's swap of the whole file: a new velox.mem of these bytes put in
// place of the old one under its exclusive lock, flushed to disk before and
// after (true); false, nothing changed, when a member is playing, whose
// record number would then point into the new file. Without a velox.mem the
// new one is put in place only while there is still none.
bool replaceMemberFile(std::string_view bytes);

// A new member's record: today's date and every counter 0; the name stays.
void newMember(MemberRecord& record);

// Every record of velox.mem, read under one lock so that the set is
// consistent; opens and closes the file. Gives the number of records; when
// it is larger than `limit`, nothing is read into `members`.
std::int64_t loadMembers(std::vector<MemberRecord>& members, std::int64_t limit);

// (hits - penalty x misses) / games, 0 without games; Real48 precision.
double overallAverage(const MemberRecord& record);
// misses / (hits + misses) x 100, 0 without keys; Real48 precision.
double missPercent(const MemberRecord& record);
// After a round already counted in games, hits and misses: recent becomes the
// mean of the last three scores (from the third game on, else the overall
// average), and the score moves into lastScore, lastScore into previousScore.
void updateRecent(std::int16_t score, MemberRecord& record);
