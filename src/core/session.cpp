// The session record of the run.
#include "core/session.h"

SessionState session;

void resetSession() {
  session = SessionState{};
}
