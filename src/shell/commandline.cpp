// The command line: names and options, split at blanks by the shell. Only the
// first two characters of an option and the first eight of a name matter, so
// cutting every argument to 16 characters changes no outcome.
#include "shell/commandline.h"

#include "console/textscreen.h"
#include "shell/session.h"

namespace {
bool isOption(const std::string& argument) {
  return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

bool isSilenceOption(const std::string& argument) {
  return argument.size() >= 2 && (argument[1] == 's' || argument[1] == 'S');
}
}  // namespace

bool readCommandLine(const std::vector<std::string>& arguments) {
  for (const std::string& whole : arguments) {
    const std::string argument = whole.substr(0, argumentLimit);
    if (isOption(argument)) {
      if (!isSilenceOption(argument)) return false;
      session.soundOn = false;
    } else {
      session.enteredName = argument;
      ++session.nameArgCount;
    }
  }
  return true;
}

void showUsage() {
  consoleWriteLine("VELOX ver1.07h for HP95/100/200LX");
  consoleWriteLine("                      by the VELOX team");
  consoleWriteLine("Usage: velox [yourname] [options]");
  consoleWriteLine("options: -s for silence");
  consoleWriteLine("         -? for this help");
}
