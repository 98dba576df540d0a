// The ranking report at the end of a session: every member of the mode just
// played, sorted by the recent average, on the screen (the first twelve, and
// the player's own row when placed lower) and in the report file.
#pragma once

#include <span>

#include "core/record.h"

// The most members the ranking can take.
inline constexpr int maxRankedMembers = 99;
inline constexpr const char* normalReportFileName = "velox.rnk";
inline constexpr const char* gpReportFileName = "velox.gpr";

// Loads, sorts and lists the members, waits for a key and ends with exit
// code 0; with more than 99 members it shows a message and ends with 1.
[[noreturn]] void showRanking();

// Highest recent first; members with equal recent keep their file order.
void sortByRecent(std::span<MemberRecord> members);

// The screen row and the report line (without its line end) of one member.
std::string rankingScreenRow(int rankNumber, const MemberRecord& record, bool gp);
std::string rankingReportLine(int rankNumber, const MemberRecord& record, bool gp);
