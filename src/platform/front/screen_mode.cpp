// The video mode and the console stream of every front end: mode 7 takes
// the front end's screen, any other mode gives it back; what the program
// writes to its standard output goes out as UTF-8.
#include "platform/console_stream.h"
#include "platform/cp437.h"
#include "platform/front/front_end.h"
#include "platform/video.h"

std::uint8_t videoGetMode() {
  return frontScreenIsSet() ? videoTextMode : 3;
}

void videoSetMode(std::uint8_t mode) {
  videoResetCells();
  if (mode == videoTextMode) {
    if (!frontScreenIsSet()) frontTakeScreen();
  } else {
    frontGiveScreenBack();
  }
}

bool videoScreenIsSet() {
  return frontScreenIsSet();
}

void consoleStreamToOutput(std::string_view text) {
  frontWriteOutput(cp437TextToUtf8(text));
}
