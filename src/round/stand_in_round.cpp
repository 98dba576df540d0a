// Placeholder for the round until it is built: enough to walk the session
// from the sign-in to an orderly end.
#include "console/keyboard.h"
#include "console/textscreen.h"
#include "round/round.h"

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
