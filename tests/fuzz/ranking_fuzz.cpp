// Fuzz target: the ranking report.
//
// The input is one byte of choices and the bytes of velox.mem. Bit 0 picks
// the GP mode, bit 1 makes the count seen at sign-in one more than the file
// holds (the ranking must count the file as it is now), and the rest picks
// the player among the records.
// The report must be a text of CR LF lines with no other control byte, one
// line per listed member after the four heading lines, with rank numbers that
// start at 1 and never pass the position.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "members/ranking.h"

namespace {

std::vector<std::string> linesOf(const std::string& report) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < report.size()) {
    const std::size_t end = report.find("\r\n", start);
    fuzz::check(end != std::string::npos, "every report line ends with CR LF");
    lines.push_back(report.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

void checkReport(const std::string& report, std::size_t listed) {
  const std::vector<std::string> lines = linesOf(report);
  fuzz::check(lines.size() == 4 + listed, "four heading lines and one line per member");
  for (const std::string& line : lines) {
    for (char c : line) {
      fuzz::check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F,
                  "no control byte in the report");
    }
  }
  int previous = 1;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    const int rank = std::stoi(lines[i].substr(0, 2));
    fuzz::check(rank >= previous && rank <= static_cast<int>(i - 3),
                "rank numbers grow and never pass the position");
    fuzz::check(i > 4 || rank == 1, "the first member ranks 1");
    previous = rank;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choices = data[0];
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t whole = file.size() / memberRecordSize;

  fuzz::Run run;
  writeWholeFile(memberFileName, file);
  session.gpMode = (choices & 1) != 0;
  const bool cutShort = (choices & 2) != 0;
  session.memberCount = static_cast<std::int64_t>(whole + (cutShort ? 1 : 0));
  if (whole > 0) session.player = memberAt(file, (choices >> 2) % whole);
  simSetTypist(10'000'000, [] { return 13; });  // the key that ends the ranking

  const int code = simExitCodeOf(showRanking);
  const char* reportName = session.gpMode ? gpReportFileName : normalReportFileName;
  fuzz::check(session.memberCount == static_cast<std::int64_t>(whole),
              "the ranking counts the records the file holds");
  if (whole > maxRankedMembers) {
    fuzz::check(code == 1 && !std::filesystem::exists(reportName),
                "too many members: 1, no report");
    return 0;
  }
  fuzz::check(code == 0, "the ranking ends with 0");
  std::size_t listed = 0;
  for (std::size_t i = 0; i < whole; ++i) {
    if (isGpMember(memberAt(file, i)) == session.gpMode) ++listed;
  }
  checkReport(readWholeFile(reportName), listed);
  return 0;
}
