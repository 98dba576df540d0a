// The idle rule shared by both platforms: a poll loop that has gone round once
// without finding anything new sleeps until the next event it could see.
#include "platform/idle.h"

namespace {
unsigned kindsReadInVain = 0;
}

bool idleNoteRead(unsigned kind, bool foundNew) {
  if (kind == 0) return false;
  if (foundNew) {
    kindsReadInVain = 0;
    return false;
  }
  if ((kindsReadInVain & kind) == 0) {
    kindsReadInVain |= kind;
    return false;
  }
  const unsigned kinds = kindsReadInVain;
  kindsReadInVain = 0;
  idleWait(kinds);
  return true;
}

void idleBeginWait() {
  kindsReadInVain = 0;
}
