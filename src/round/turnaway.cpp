// Turning a player away: the refusal line under the prompt, the last line
// and exit code 1, and what a round does when its member's record could not
// be written because velox.mem was replaced.
#include "round/turnaway.h"

#include <string>

#include "console/keyboard.h"
#include "console/textscreen.h"
#include "core/session.h"
#include "core/shutdown.h"

void showRefusal(std::string_view why) {
  putTextAt(10, 11, 7, session.player.name + " : " + std::string(why));
}

// At a new member's first round the confirmation is still on the screen: it
// goes, since the key that follows ends the game.
void turnAway(std::string_view why) {
  clearRow(13);
  showRefusal(why);
  waitKey();
  shutdown(session.savedVideoMode, 1);
}

void goOnAfterUpdate(UpdateResult result) {
  std::string_view why;
  switch (result) {
    case UpdateResult::written:
    case UpdateResult::foundAgain:
      return;
    case UpdateResult::goneFromNewFile:
      why = goneFromNewFileText;
      break;
    case UpdateResult::playingElsewhere:
      why = playingElsewhereText;
      break;
  }
  clearScreen();
  putTextAt(10, 10, 7, replacedText);
  turnAway(why);
}
