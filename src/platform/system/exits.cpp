// The ways out of the program on every system: the screen given back first,
// whatever the game's own shutdown did or did not do, the speaker closed,
// then the last message on the restored screen (kept up where the window
// would close with the program), then the exit code.
#include <cstdlib>

#include "platform/console_stream.h"
#include "platform/front/front_end.h"
#include "platform/process.h"
#include "platform/speaker_service.h"

void processExit(int code) {
  processExitWithMessage(code, {});
}

void processExitWithMessage(int code, std::string_view message) {
  frontGiveScreenBack();
  speakerClose();
  consoleStreamToOutput(message);
  frontLastMessageShown(code);
  std::exit(code);
}

void processBreak() {
  processExit(processBreakCode);
}
