// The ranking report at the end of a session: every member of the mode just
// played, sorted by the recent average, on the screen (the first twelve, and
// the player's own row when placed lower) and in the report file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"

// The most members the ranking can take.
inline constexpr int maxRankedMembers = 99;
inline constexpr const char* normalReportFileName = "velox.rnk";
inline constexpr const char* gpReportFileName = "velox.gpr";

// Loads, sorts and lists the members, writes the report, shows the ranking,
// waits for a key and ends with exit code 0; with more than 99 members it
// shows a message and ends with 1. The report is written before the ranking
// is on the screen, so a key typed as soon as it shows is taken.
[[noreturn]] void showRanking();

// One member's row on the ranking screen.
struct RankingRow {
  std::int16_t y = 0;     // rows 3 to 14, or 15 for the player placed lower
  bool isPlayer = false;  // shown in the player's colour
  std::string text;
};
// The listed members of the mode as the screen and the report show them.
struct RankingLists {
  std::vector<RankingRow> rows;
  std::vector<std::string> reportLines;  // without their line ends
};
// The members of `sorted` (sorted by recent) that the ranking of the mode
// lists, with their rank numbers: the first twelve on the screen and the
// player's own row placed lower, every one in the report.
RankingLists listRanking(std::span<const MemberRecord> sorted, std::string_view player, bool gp);
// The whole report file: title, column header and the member lines, each
// ended by CR LF; date and time as the clock gave them.
std::string rankingReport(const RankingLists& lists, std::string_view date, std::string_view time,
                          bool gp);

// Highest recent first; members with equal recent keep their file order.
void sortByRecent(std::span<MemberRecord> members);

// The screen row and the report line (without its line end) of one member.
std::string rankingScreenRow(int rankNumber, const MemberRecord& record, bool gp);
std::string rankingReportLine(int rankNumber, const MemberRecord& record, bool gp);
