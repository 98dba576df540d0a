// Start-up: the steps before the session, in their order.
#include "shell/program.h"

#include "console/clock.h"
#include "console/textscreen.h"
#include "platform/process.h"
#include "shell/commandline.h"
#include "shell/random.h"
#include "shell/session.h"

void runProgram(const std::vector<std::string>& arguments) {
  processStart();
  resetSession();
  resetTextScreen();
  resetTickTimer();
  randomSeed(timeOfDaySeed());
  session.soundOn = true;
  if (!readCommandLine(arguments)) {
    showUsage();
    processExit(1);
  }
  session.savedVideoMode = getVideoMode();
  setVideoMode(7);
  showCursor(false);
  runSession();
}
