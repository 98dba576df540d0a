// Placeholders for the round and the ranking until they are built: enough to
// walk the session from the sign-in to an orderly end.
#include "console/keyboard.h"
#include "console/textscreen.h"
#include "members/ranking.h"
#include "round/round.h"
#include "shell/session.h"
#include "shell/shutdown.h"

void prepareRound() {
  clearScreen();
  setColour(9);
  putText("VELOX ver1.07h");
}

void runRound() {}

bool finishRound() {
  gotoXY(13, 13);
  setColour(23);
  putText("Try again? (Y/N)");
  gotoXY(29, 13);
  setColour(7);
  return askYesNo();
}

void showRanking() {
  clearScreen();
  setColour(10);
  putText("** VELOX RANKING ** /");
  waitKey();
  shutdown(session.savedVideoMode, 0);
}
