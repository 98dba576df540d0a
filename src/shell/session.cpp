// The session: one sign-in, rounds for as long as the player answers Y, then
// the ranking, which ends the program.
#include "shell/session.h"

#include "members/ranking.h"
#include "round/round.h"
#include "shell/signin.h"

SessionState session;

void resetSession() {
  session = SessionState{};
}

void runSession() {
  signIn();
  do {
    prepareRound();
    runRound();
  } while (finishRound());
  showRanking();
}
