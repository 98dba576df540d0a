// The sign-in: the welcome screen and name prompt, the normalised name, the
// member lookup with its report, Grand-Prix mode and the confirmation.
#include "shell/signin.h"

#include <array>

#include "console/clock.h"
#include "console/keyboard.h"
#include "console/textscreen.h"
#include "core/session.h"
#include "core/shutdown.h"
#include "core/titles.h"
#include "members/memberfile.h"
#include "members/transfer.h"
#include "platform/files.h"
#include "round/turnaway.h"

namespace {
constexpr std::size_t nameLength = 8;
constexpr std::size_t lineLimit = 127;  // what the old line input held

// VELOX in full blocks; the second row stays within column 23 so "for"
// follows a blank at column 24.
constexpr std::array<std::string_view, 5> logo{
    "\xDB  \xDB \xDB\xDB\xDB\xDB \xDB     \xDB\xDB  \xDB \xDB",
    "\xDB  \xDB \xDB    \xDB    \xDB  \xDB \xDB \xDB",
    "\xDB  \xDB \xDB\xDB\xDB  \xDB    \xDB  \xDB  \xDB ",
    "\xDB  \xDB \xDB    \xDB    \xDB  \xDB \xDB \xDB",
    " \xDB\xDB  \xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB  \xDB\xDB  \xDB \xDB",
};

// Why the member found (or not found) cannot play; empty when it can. A
// member whose statistics another session is changing would get them wrong.
std::string_view refusal() {
  if (session.playerFound && memberFile.playingElsewhere) return playingElsewhereText;
  if (!session.playerFound && session.memberCount >= memberRecordLimit) return memberFileFullText;
  return {};
}

// The welcome screen and the prompt; the line of a refused attempt stays
// under the prompt while the next name is typed, and goes once it is given,
// so the next report (shorter than the line) leaves nothing of it behind.
void askName(std::string_view refused) {
  welcomeScreen();
  if (!refused.empty()) showRefusal(refused);
  setColour(7);
  gotoXY(10, 9);
  consoleWrite("Your Name? ");
  showCursor(true);
  session.enteredName = readLine(lineLimit);
  showCursor(false);
  if (!refused.empty()) clearRow(11);
}

// The two maintenance names end the program; no other name reaches them.
// The import creates nothing when it fails, so it runs before the member
// file is opened (and created); the export takes over the file just opened.
void runImport(const std::string& name) {
  if (name == "TMP2MEM ") importMembers();
}
void runExport(const std::string& name) {
  if (name == "MEM2TMP ") exportMembers();
}

void reportMember(const std::string& name) {
  gotoXY(10, 11);
  setColour(7);
  if (session.playerFound) {
    putText(name + " : ");
    setColour(15);
    putText(rankTitle(titleScore(session.player.best, isGpMember(session.player))));
    return;
  }
  consoleWrite(name);
  consoleWriteLine(" : New Entry");
  // The new record goes right behind the last one, at the first round start.
  session.playerIndex = session.memberCount;
  ++session.memberCount;
}

// A name from the command line is signed in without a wait, and the round
// clears the screen at once: the line about other machines would never be
// seen. It is held on the screen until the second has changed twice.
void holdOthersUnseenLine() {
  waitNextSecond();
  waitNextSecond();
}

void showGrandPrixMode() {
  session.gpMode = !session.player.name.empty() && session.player.name[0] == '.';
  if (session.gpMode) putTextAt(13, 12, 7, "Grand-Prix mode");
}
}  // namespace

void welcomeScreen() {
  putTextAt(1, 1, 15, " Hey! Welcome to the VELOX-OLYMPIC !!   ");
  for (std::size_t row = 0; row < logo.size(); ++row) {
    putTextAt(1, static_cast<int>(row) + 3, 7, logo[row]);
  }
  putTextAt(24, 4, 7, " for");
  putTextAt(26, 5, 7, "HP95/100/200LX");
  putTextAt(25, 7, 15, "  (c) VELOX team");
  putTextAt(1, 15, 7, ".<name> for GP mode");
  putTextAt(27, 15, 15, "VELOX ver1.07h");
}

std::string upperName(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string normaliseName(std::string_view text) {
  std::string name = (upperName(text) + std::string(nameLength, ' ')).substr(0, nameLength);
  if (name == "        ") return "GUEST   ";
  if (name == ".       ") return ".GUEST  ";
  return name;
}

bool confirmSignIn(std::uint8_t videoMode) {
  putTextAt(12, 13, 23, "OK? (Yes/No/Quit)");
  setColour(7);
  flushKeys();
  std::uint8_t key;
  while ((key = pollKey()) < 27) {
  }
  if (key == 27 || key == 'q' || key == 'Q') shutdown(videoMode, 0);
  return key == 'y' || key == 'Y';
}

void signIn() {
  // The folder's share is looked at once; its line stays on every attempt.
  const bool othersUnseen = fileLocksStayOnThisMachine();
  std::string_view refused;
  for (;;) {
    releaseMemberMark();
    clearScreen();
    if (othersUnseen) putTextAt(1, 2, 15, othersUnseenText);
    session.playerFound = false;
    if (session.nameArgCount == 0) askName(refused);
    const std::string name = normaliseName(session.enteredName);
    session.player.name = name;
    runImport(name);
    openMemberFile();
    runExport(name);
    findMember(name);
    refused = refusal();
    if (!refused.empty()) {
      if (session.nameArgCount > 0) turnAway(refused);
      continue;
    }
    reportMember(name);
    showGrandPrixMode();
    if (session.nameArgCount > 0) {
      if (othersUnseen) holdOthersUnseenLine();
      return;
    }
    if (confirmSignIn(session.savedVideoMode)) return;
  }
}
