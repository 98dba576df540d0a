// The two ways the program ends on its own: the orderly shutdown and the stop
// after a failed file operation or another run-time fault.
#include "console/shutdown.h"

#include <cstdio>
#include <string>

#include "console/textscreen.h"
#include "platform/files.h"
#include "platform/process.h"

void shutdown(std::uint8_t videoMode, std::int16_t exitCode) {
  setVideoMode(videoMode);
  showCursor(true);
  processExit(exitCode);
}

void runtimeError(std::int16_t errorNumber, std::string_view place, std::string_view detail) {
  char number[8];
  std::snprintf(number, sizeof number, "%03d", static_cast<int>(errorNumber));
  std::string report = "Runtime error ";
  report += number;
  report += " at ";
  report += place.empty() ? std::string_view("velox") : place;
  if (!detail.empty()) {
    report += " (";
    report += detail;
    report += ")";
  }
  report += ".\r\n";
  processExitWithMessage(errorNumber, report);
}

void checkFile(int error, std::string_view place) {
  if (error != 0) runtimeError(static_cast<std::int16_t>(error), place, fileFailureText());
}
