// Placeholder for the ranking until it is built: an orderly end after a key.
#include "console/keyboard.h"
#include "console/textscreen.h"
#include "members/ranking.h"
#include "shell/session.h"
#include "shell/shutdown.h"

void showRanking() {
  clearScreen();
  setColour(10);
  putText("** VELOX RANKING ** /");
  waitKey();
  shutdown(session.savedVideoMode, 0);
}
