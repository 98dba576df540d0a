// Export and import of the member file as text lines.
//
// A line is the name and the date without a separator, then seven numbers
// separated by blanks, the recent average in an 11-digit exponential form.
// The reader follows the old text-file rules: the name and the date end
// early only at CR or Ctrl-Z (a bare LF is an ordinary character there),
// while a number skips every control character and blank, across line ends.
#include "members/transfer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "console/format.h"
#include "console/keyboard.h"
#include "console/textscreen.h"
#include "core/real48.h"
#include "core/session.h"
#include "core/shutdown.h"
#include "members/memberfile.h"
#include "platform/files.h"

namespace {

constexpr std::int16_t errorBadNumber = 106;
constexpr char ctrlZ = 0x1A;
constexpr std::size_t integerTextLimit = 32;
constexpr std::size_t realTextLimit = 64;

// ---- Reading -------------------------------------------------------------

struct TextReader {
  std::string_view text;
  std::size_t pos = 0;
};

// The end of the file, or a Ctrl-Z, which ends a text file wherever it stands.
bool atTextEnd(const TextReader& reader) {
  return reader.pos >= reader.text.size() || reader.text[reader.pos] == ctrlZ;
}

std::uint8_t current(const TextReader& reader) {
  return static_cast<std::uint8_t>(reader.text[reader.pos]);
}

// Up to `limit` characters, ending early before a CR (or at the text's end).
std::string readField(TextReader& reader, std::size_t limit) {
  std::string field;
  while (field.size() < limit && !atTextEnd(reader) && current(reader) != '\r') {
    field += reader.text[reader.pos++];
  }
  return field;
}

// Skips blanks and control characters, then takes the run of characters
// above 20h; empty when the text ends first.
std::string_view readNumberText(TextReader& reader, std::size_t limit) {
  while (!atTextEnd(reader) && current(reader) <= 0x20) ++reader.pos;
  std::size_t first = reader.pos;
  while (reader.pos < reader.text.size() && reader.pos - first < limit && current(reader) > 0x20) {
    ++reader.pos;
  }
  return reader.text.substr(first, reader.pos - first);
}

// The rest of the line, through its CR and an LF right after it.
void skipLine(TextReader& reader) {
  while (!atTextEnd(reader) && current(reader) != '\r') ++reader.pos;
  if (atTextEnd(reader)) return;
  ++reader.pos;
  if (reader.pos < reader.text.size() && reader.text[reader.pos] == '\n') ++reader.pos;
}

int digitValue(char c, int base) {
  int value = 36;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// An optional sign, then decimal digits or "$" and hexadecimal digits, the
// whole text used up, the value within signed 32 bits. Empty text is 0.
std::optional<std::int32_t> parseInteger(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t i = 0;
  bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  }
  if (i == text.size()) return std::nullopt;
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    int digit = digitValue(text[i], base);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > limit) return std::nullopt;
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::size_t skipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  return i;
}

// An optional sign, digits, an optional point with fraction digits, an
// optional exponent; the whole text used up, the value within Real48's
// range. Empty text is 0.
std::optional<double> parseReal(std::string_view text) {
  if (text.empty()) return 0.0;
  std::size_t i = 0;
  bool negative = text[i] == '-';
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t first = i;
  std::size_t end = skipDigits(text, i);
  if (end == i) return std::nullopt;
  i = end;
  if (i < text.size() && text[i] == '.') {
    end = skipDigits(text, i + 1);
    if (end == i + 1) return std::nullopt;
    i = end;
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    end = skipDigits(text, i);
    if (end == i) return std::nullopt;
    i = end;
  }
  if (i != text.size()) return std::nullopt;
  double magnitude = 0;
  auto result = std::from_chars(text.data() + first, text.data() + text.size(), magnitude);
  if (result.ec != std::errc{} || !fitsReal48(magnitude)) return std::nullopt;
  return roundReal48(negative ? -magnitude : magnitude);
}

std::optional<std::int32_t> readInteger(TextReader& reader) {
  return parseInteger(readNumberText(reader, integerTextLimit));
}

// The 16-bit fields keep the low 16 bits of the value read.
std::int16_t low16(std::int32_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFF));
}

bool readMemberLine(TextReader& reader, MemberRecord& record) {
  record = MemberRecord{};
  record.name = readField(reader, 8);
  record.createdOn = readField(reader, 10);
  auto games = readInteger(reader);
  if (!games) return false;
  auto totalHits = readInteger(reader);
  if (!totalHits) return false;
  auto totalMisses = readInteger(reader);
  if (!totalMisses) return false;
  auto best = readInteger(reader);
  if (!best) return false;
  auto recent = parseReal(readNumberText(reader, realTextLimit));
  if (!recent) return false;
  auto lastScore = readInteger(reader);
  if (!lastScore) return false;
  auto previousScore = readInteger(reader);
  if (!previousScore) return false;
  skipLine(reader);
  record.games = low16(*games);
  record.totalHits = *totalHits;
  record.totalMisses = *totalMisses;
  record.best = low16(*best);
  record.recent = *recent;
  record.lastScore = low16(*lastScore);
  record.previousScore = low16(*previousScore);
  return true;
}

// ---- Files ---------------------------------------------------------------

std::string readTransferFile() {
  int handle = -1;
  checkFile(fileOpenRead(transferFileName, handle), "importMembers");
  std::string text;
  char chunk[16384];
  std::size_t got = 0;
  do {
    checkFile(fileRead(handle, chunk, sizeof chunk, got), "importMembers");
    text.append(chunk, got);
  } while (got > 0);
  checkFile(fileClose(handle), "importMembers");
  return text;
}

std::string memberFileBytes(const std::vector<MemberRecord>& records) {
  std::string bytes;
  bytes.reserve(records.size() * memberRecordSize);
  for (const MemberRecord& record : records) {
    MemberBytes one = encodeMember(record);
    bytes.append(one.begin(), one.end());
  }
  return bytes;
}

// The line of every record from the open member file's position on, added
// to `text`; false when the file ends inside a record.
bool readWholeMembers(std::string& text) {
  for (;;) {
    MemberBytes bytes;
    std::size_t got = 0;
    checkFile(fileRead(memberFile.handle, bytes.data(), bytes.size(), got), "readMember");
    if (got == 0) return true;
    if (got != bytes.size()) return false;
    text += memberLine(decodeMember(bytes));
  }
}

}  // namespace

std::string formatExponential(double value) {
  // The digits exactly (a double needs fewer than 800), rounded here to
  // eleven significant digits with a tie away from zero.
  char exact[900];
  auto result = std::to_chars(exact, exact + sizeof exact, std::fabs(value),
                              std::chars_format::scientific, 800);
  std::string_view text(exact, static_cast<std::size_t>(result.ptr - exact));
  std::size_t e = text.find('e');
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  std::string digits(1, text[0]);
  digits.append(text.substr(2, 10));
  if (text[12] >= '5') digits = roundUpDigits(digits);
  if (digits.size() > 11) {
    digits.pop_back();
    ++exponent;
  }
  if (value == 0) exponent = 0;
  char exponentText[12];
  std::snprintf(exponentText, sizeof exponentText, "%02d", std::abs(exponent));
  std::string form(1, value < 0 ? '-' : ' ');
  form += digits[0];
  form += '.';
  form.append(digits, 1);
  form += 'E';
  form += exponent < 0 ? '-' : '+';
  form += exponentText;
  return form;
}

std::string memberLine(const MemberRecord& record) {
  return record.name + record.createdOn + " " + std::to_string(record.games) + " " +
         std::to_string(record.totalHits) + " " + std::to_string(record.totalMisses) + " " +
         std::to_string(record.best) + " " + formatExponential(record.recent) + " " +
         std::to_string(record.lastScore) + " " + std::to_string(record.previousScore) + "\r\n";
}

bool readMemberLines(std::string_view text, std::vector<MemberRecord>& records) {
  TextReader reader{text};
  while (!atTextEnd(reader)) {
    MemberRecord record;
    if (!readMemberLine(reader, record)) return false;
    records.push_back(record);
  }
  return true;
}

void exportMembers() {
  lockMembersForReading();
  std::string text;
  const bool whole = readWholeMembers(text);
  closeMemberFile();
  // Written whole in place of the old export, or not at all. A record cut
  // short can only be the last: the lines of all the members before it are
  // written first, so a damaged member file is mended by an export and an
  // import.
  checkFile(fileWriteWhole(transferFileName, text), "exportMembers");
  if (!whole) {
    fileNoteFailure(memberFileName, "The file ends inside a record");
    runtimeError(fileErrorShortRead, "readMember", fileFailureText());
  }
  shutdown(session.savedVideoMode, 0);
}

void importMembers() {
  // Nothing is created or changed before velox.tmp is read whole.
  if (memberFile.handle >= 0) closeMemberFile();
  if (!fileIsPlain(transferFileName)) {
    consoleWrite("Can't find: ");
    consoleWriteLine(transferFileName);
    waitKey();
    shutdown(session.savedVideoMode, 1);
  }
  std::string text = readTransferFile();
  std::vector<MemberRecord> records;
  if (!readMemberLines(text, records)) {
    fileNoteFailure(transferFileName, "Invalid numeric format");
    runtimeError(errorBadNumber, "importMembers", fileFailureText());
  }
  // A member playing now would write a round into whatever record of the
  // new file has its number, so the import waits for a quiet folder.
  if (!replaceMemberFile(memberFileBytes(records))) {
    consoleWriteLine("Can't import: a member is playing");
    waitKey();
    shutdown(session.savedVideoMode, 1);
  }
  shutdown(session.savedVideoMode, 0);
}
