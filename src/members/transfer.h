// Maintenance: the member file to and from the text file velox.tmp, one line
// per record. Reached from the sign-in with velox.mem open; both end the
// program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/record.h"

inline constexpr const char* transferFileName = "velox.tmp";

// Writes every record from the open velox.mem's position to velox.tmp, put
// in place of the old one whole; ends with exit code 0. A velox.mem that
// ends inside a record gets the lines of the records before it written,
// then ends with error 100. On any failure to write, the old velox.tmp
// stays as it was.
[[noreturn]] void exportMembers();
// Rebuilds velox.mem from velox.tmp, built beside it and put in its place
// whole; ends with exit code 0, or 1 after "Can't find: velox.tmp". On any
// failure no file is created or changed. Needs no velox.mem open.
[[noreturn]] void importMembers();

// One record as a text line, ended by CR LF.
std::string memberLine(const MemberRecord& record);
// 17 characters: blank or "-", d.dddddddddd, "E", exponent sign, two digits.
std::string formatExponential(double value);
// The records of a whole velox.tmp text. False at the first number that is
// not valid; `records` then holds the lines before it.
bool readMemberLines(std::string_view text, std::vector<MemberRecord>& records);
