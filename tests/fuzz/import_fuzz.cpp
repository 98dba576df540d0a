// Fuzz target: the import of velox.tmp into velox.mem.
//
// The input is the text of velox.tmp; velox.mem holds three members before
// the import. A failed import must leave velox.mem byte for byte as it was
// (and no half-built file beside it); a finished one must hold exactly the
// records the text parses to. Every parsed record with full-length strings
// must also survive an export and a second import.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "members/transfer.h"

namespace {

const std::vector<MemberRecord>& membersBefore() {
  static const std::vector<MemberRecord> members = {
      member("GUEST   ", 3, 450, 12, 150, 146, 150, 140),
      member(".GP     ", 1, 900, 2, 800, 800, 800, 0, "2026-12- 7"),
      member("BOB     ", 0, 0, 0, 0, 0, 0, 0, "2026-12-22"),
  };
  return members;
}

bool agreesToElevenDigits(double a, double b) {
  return a == b || std::fabs(a - b) <= 1e-10 * std::max(std::fabs(a), std::fabs(b));
}

void checkRoundTrip(const std::vector<MemberRecord>& records) {
  std::string text;
  std::vector<MemberRecord> exported;
  for (const MemberRecord& record : records) {
    if (record.name.size() != 8 || record.createdOn.size() != 10) continue;
    text += memberLine(record);
    exported.push_back(record);
  }
  std::vector<MemberRecord> back;
  fuzz::check(readMemberLines(text, back), "an exported text imports again");
  fuzz::check(back.size() == exported.size(), "one record per exported line");
  for (std::size_t i = 0; i < back.size(); ++i) {
    MemberRecord expected = exported[i];
    fuzz::check(agreesToElevenDigits(back[i].recent, expected.recent),
                "recent comes back to its eleven digits");
    expected.recent = back[i].recent;
    fuzz::check(sameRecord(back[i], expected), "strings and integers come back the same");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fuzz::Run run;
  const std::string before = memberBytes(membersBefore());
  writeWholeFile(memberFileName, before);
  writeWholeFile(transferFileName, text);

  const int code = simExitCodeOf(importMembers);
  std::vector<MemberRecord> records;
  const bool parsed = readMemberLines(text, records);
  const std::string after = readWholeFile(memberFileName);
  if (code != 0) {
    fuzz::check(!parsed, "only a text that does not parse fails the import");
    fuzz::check(after == before, "a failed import leaves velox.mem as it was");
    const auto entries = std::distance(std::filesystem::directory_iterator("."),
                                       std::filesystem::directory_iterator());
    fuzz::check(entries == 2, "a failed import leaves no other file");
    return 0;
  }
  fuzz::check(parsed, "a text that does not parse fails the import");
  fuzz::check(after == memberBytes(records), "velox.mem holds the records of the text");
  checkRoundTrip(records);
  return 0;
}
