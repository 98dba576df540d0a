// The session: one sign-in, rounds for as long as the player answers Y, then
// the ranking, which ends the program.
#include "members/ranking.h"
#include "round/round.h"
#include "shell/program.h"
#include "shell/signin.h"

void runSession() {
  signIn();
  do {
    prepareRound();
    runRound();
  } while (finishRound());
  showRanking();
}
