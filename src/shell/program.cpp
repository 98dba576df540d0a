// Start-up: the steps before the session, in their order, and the one reset
// of the game's records that start-up and the tests share.
#include "shell/program.h"

#include "console/clock.h"
#include "console/textscreen.h"
#include "core/random.h"
#include "core/session.h"
#include "members/memberfile.h"
#include "platform/process.h"
#include "platform/speaker_service.h"
#include "round/roundstate.h"
#include "shell/commandline.h"

void resetGameState() {
  resetSession();
  resetTextScreen();
  resetTickTimer();
  resetRoundState();
  resetMemberFile();
}

void runProgramFromCommandLine(int argc, char** argv) {
  runProgram(processArguments(argc, argv));
}

void runProgram(const std::vector<std::string>& arguments) {
  processStart();
  resetGameState();
  randomSeed(timeOfDaySeed());
  session.soundOn = true;
  if (!readCommandLine(arguments)) {
    showUsage();
    processExit(1);
  }
  session.savedVideoMode = getVideoMode();
  setVideoMode(7);
  showCursor(false);
  // Opened once, after the screen is set so nothing the audio library says
  // reaches the terminal; a silent run needs no device at all.
  if (session.soundOn) speakerOpen();
  runSession();
}
