// Who may play under a name: the refusal line, the turn-away, and the new
// member's entry at its first round.
#include "members/admission.h"

#include <string>

#include "console/keyboard.h"
#include "console/shutdown.h"
#include "console/textscreen.h"
#include "core/session.h"
#include "members/memberfile.h"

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

bool enterNewMember() {
  switch (appendMember(session.player)) {
    case AppendResult::appended:
      return true;
    case AppendResult::alreadyThere:
      return false;
    case AppendResult::playingElsewhere:
      turnAway(playingElsewhereText);
    case AppendResult::fileFull:
      turnAway(memberFileFullText);
  }
  return false;
}
