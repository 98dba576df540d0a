// Fuzz target: the member-file reader and the sign-in lookup.
//
// The input is a name argument, a line end, and the bytes of velox.mem (no
// line end: all of it is the file, and the name is empty). The name goes the
// way of a command-line name to its normalised form; the lookup must then
// agree with a plain scan of the records, and every record must read back
// the same after writing it again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "shell/commandline.h"
#include "shell/signin.h"

namespace {

bool isControl(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// The normalised name: eight characters and never a control byte.
std::string nameOf(std::string_view argument) {
  if (!readCommandLine({std::string(argument)})) session.enteredName.clear();
  fuzz::check(session.enteredName.size() <= argumentLimit, "a name argument is cut to 16");
  for (char c : session.enteredName) fuzz::check(!isControl(c), "no control byte in a name");
  const std::string name = normaliseName(session.enteredName);
  fuzz::check(name.size() == 8, "a normalised name has eight characters");
  for (char c : name) fuzz::check(!isControl(c), "no control byte in a normalised name");
  return name;
}

void checkRecordsReadBack(std::string_view file) {
  for (std::size_t i = 0; i < file.size() / memberRecordSize; ++i) {
    const MemberRecord record = memberAt(file, i);
    fuzz::check(record.name.size() <= 8 && record.createdOn.size() <= 10,
                "strings stay within their fields");
    fuzz::check(sameRecord(decodeMember(encodeMember(record)), record),
                "a record reads back as it was written");
  }
}

void checkLookup(std::string_view file, const std::string& name, int code) {
  const std::size_t whole = file.size() / memberRecordSize;
  if (file.size() % memberRecordSize != 0) {
    fuzz::check(code == fileErrorShortRead, "a partial last record stops the lookup with 100");
    return;
  }
  fuzz::check(code == -1, "a file of whole records is read to its end");
  fuzz::check(memberFile.handle == -1, "the lookup closes the file");
  fuzz::check(static_cast<std::size_t>(session.memberCount) == whole, "every record is counted");
  int last = -1;
  for (std::size_t i = 0; i < whole; ++i) {
    if (memberAt(file, i).name == name) last = static_cast<int>(i);
  }
  fuzz::check(session.playerFound == (last >= 0), "found exactly when a record has the name");
  if (last >= 0) {
    fuzz::check(session.playerIndex == last, "the last record with the name wins");
    fuzz::check(sameRecord(session.player, memberAt(file, static_cast<std::size_t>(last))),
                "the player is that record");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = input.find('\n');
  const std::string_view argument =
      lineEnd == std::string_view::npos ? "" : input.substr(0, lineEnd);
  const std::string_view file =
      lineEnd == std::string_view::npos ? input : input.substr(lineEnd + 1);

  fuzz::Run run;
  const std::string name = nameOf(argument);
  writeWholeFile(memberFileName, file);
  const int code = simExitCodeOf([&name] {
    openMemberFile();
    findMember(name);
  });
  checkLookup(file, name, code);
  checkRecordsReadBack(file);
  return 0;
}
