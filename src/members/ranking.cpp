// The ranking report: screen rows 3 to 14 (15 for a player placed lower) and
// the report file velox.rnk or velox.gpr, lines ended by CR LF. In the GP
// mode the score values are shown divided by 10.
#include "members/ranking.h"

#include <string>
#include <utility>
#include <vector>

#include "console/clock.h"
#include "console/format.h"
#include "console/keyboard.h"
#include "console/textscreen.h"
#include "core/real48.h"
#include "core/session.h"
#include "core/shutdown.h"
#include "core/titles.h"
#include "members/memberfile.h"
#include "platform/files.h"

namespace {

constexpr int screenRows = 12;
constexpr std::int16_t firstListRow = 3;
constexpr std::int16_t lowerPlayerRow = 15;
constexpr std::uint8_t titleColour = 10;
constexpr std::uint8_t headerColour = 3;
constexpr std::uint8_t memberColour = 7;
constexpr std::uint8_t playerColour = 20;

void addReportLine(std::string& report, std::string_view text) {
  report += text;
  report += "\r\n";
}

std::string nameColumn(const MemberRecord& record) {
  std::string name = record.name.substr(0, 8);
  name.resize(8, ' ');
  return name;
}

// The name column of the report file. A name from an older member file may
// hold control bytes; the screen shows them as their glyphs, but in a text
// file they would reach the terminal of whoever prints it, so each one is
// written as the keyboard's stand-in instead.
std::string reportName(const MemberRecord& record) {
  std::string name = nameColumn(record);
  for (char& c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return name;
}

std::string titleColumn(const MemberRecord& record) {
  std::string title(rankTitle(titleScore(record.best, isGpMember(record))));
  title.resize(16, ' ');
  return title;
}

// A score value as the GP lists show it.
double tenth(double value) {
  return roundReal48(value / 10);
}

bool isListed(const MemberRecord& record, bool gp) {
  return isGpMember(record) == gp;
}

[[noreturn]] void tooManyMembers() {
  gotoXY(1, 10);
  setColour(memberColour);
  consoleWriteLine("Too many members to make ranking, m(..)m");
  waitKey();
  shutdown(session.savedVideoMode, 1);
}

// The title and the column header, rows 1 and 2.
void drawHeadings(std::string_view date, std::string_view time, bool gp) {
  clearScreen();
  setColour(titleColour);
  gotoXY(1, 1);
  putText(std::string(gp ? "*VELOX RANKING(GP)* /" : "** VELOX RANKING ** /") + std::string(date) +
          " " + std::string(time));
  gotoXY(1, 2);
  setColour(headerColour);
  putText(gp ? "    Recent  Name    Average  Best  Miss%"
             : "    Recent  Name    Average Best   Miss%");
}

void drawRows(std::span<const RankingRow> rows) {
  for (const RankingRow& row : rows) {
    setColour(row.isPlayer ? playerColour : memberColour);
    gotoXY(1, row.y);
    putText(row.text);
  }
  setColour(memberColour);
}

}  // namespace

void sortByRecent(std::span<MemberRecord> members) {
  // Adjacent exchanges only, so members with equal recent never pass each other.
  const std::size_t n = members.size();
  for (std::size_t i = 1; i < n; ++i) {
    for (std::size_t j = n - 1; j >= i; --j) {
      if (members[j - 1].recent < members[j].recent) std::swap(members[j - 1], members[j]);
    }
  }
}

std::string rankingScreenRow(int rankNumber, const MemberRecord& record, bool gp) {
  if (gp) {
    return formatInt(rankNumber, 2) + formatReal(tenth(record.recent), 8, 2) + "  " +
           nameColumn(record) + formatReal(tenth(overallAverage(record)), 7, 2) +
           formatReal(tenth(record.best), 6, 1) + formatReal(missPercent(record), 6, 2) + "%";
  }
  return formatInt(rankNumber, 2) + " " + formatReal(record.recent, 7, 2) + "  " +
         nameColumn(record) + formatReal(overallAverage(record), 7, 2) + formatInt(record.best, 5) +
         formatReal(missPercent(record), 7, 2) + "%";
}

std::string rankingReportLine(int rankNumber, const MemberRecord& record, bool gp) {
  double recent = gp ? tenth(record.recent) : record.recent;
  double average = gp ? tenth(overallAverage(record)) : overallAverage(record);
  std::string best = gp ? formatReal(tenth(record.best), 7, 1) : formatInt(record.best, 7);
  return formatInt(rankNumber, 2) + " " + formatReal(recent, 7, 2) + "  " + reportName(record) +
         "  " + titleColumn(record) + "  " + formatReal(average, 7, 2) + best +
         formatReal(missPercent(record), 8, 2) + "%";
}

RankingLists listRanking(std::span<const MemberRecord> sorted, std::string_view player, bool gp) {
  RankingLists lists;
  int rankNumber = 1;
  int position = 1;
  const MemberRecord* previous = nullptr;
  for (const MemberRecord& record : sorted) {
    if (!isListed(record, gp)) continue;
    if (previous != nullptr && record.recent < previous->recent) rankNumber = position;
    const bool isPlayer = record.name == player;
    if (position <= screenRows || isPlayer) {
      const int y = position <= screenRows ? position + firstListRow - 1 : lowerPlayerRow;
      lists.rows.push_back(
          {static_cast<std::int16_t>(y), isPlayer, rankingScreenRow(rankNumber, record, gp)});
    }
    lists.reportLines.push_back(rankingReportLine(rankNumber, record, gp));
    previous = &record;
    ++position;
  }
  return lists;
}

std::string rankingReport(const RankingLists& lists, std::string_view date, std::string_view time,
                          bool gp) {
  std::string report;
  addReportLine(report, "* VELOX ver1.07h * / RANKING: " + std::string(date) + " " +
                            std::string(time) + (gp ? " ** GP mode **" : " *Normal mode*"));
  addReportLine(report, "");
  addReportLine(report, "    Recent  Name      Rank              Average   Best    Miss%");
  addReportLine(report, "");
  for (const std::string& line : lists.reportLines) addReportLine(report, line);
  return report;
}

void showRanking() {
  // The members as they are now, other sessions' new members included.
  std::vector<MemberRecord> members;
  session.memberCount = loadMembers(members, maxRankedMembers);
  if (session.memberCount > maxRankedMembers) tooManyMembers();
  const bool gp = session.gpMode;
  sortByRecent(members);

  // The screen's date and time, then the report's, read anew. A read of the
  // clock shows what is drawn so far, so nothing of the ranking is drawn
  // until the report is written: from the moment it shows, the keyboard is
  // read (waitKey's flush comes first and drops only keys typed before).
  const std::string screenDate = dateString();
  const std::string screenTime = timeString();
  const std::string reportDate = dateString();
  const std::string reportTime = timeString();
  const RankingLists lists = listRanking(members, session.player.name, gp);
  members.clear();
  members.shrink_to_fit();

  // Sessions ending together each put a whole report in place, one after
  // the other; a reader sees one of them, never a mixture.
  checkFile(fileWriteWhole(gp ? gpReportFileName : normalReportFileName,
                           rankingReport(lists, reportDate, reportTime, gp)),
            "showRanking");
  drawHeadings(screenDate, screenTime, gp);
  drawRows(lists.rows);
  waitKey();
  shutdown(session.savedVideoMode, 0);
}
