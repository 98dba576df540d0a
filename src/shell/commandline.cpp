// The command line: names and options. The old program read one command tail
// split at blanks; the words come here as the shell split them and are split
// at blanks again, so quoting changes nothing. Only the first two characters
// of an option and the first eight of a name matter, so cutting every
// argument to 16 characters changes no outcome.
#include "shell/commandline.h"

#include <algorithm>
#include <cstdint>

#include "console/textscreen.h"
#include "core/session.h"
#include "platform/keydecoder.h"

namespace {
bool isOption(const std::string& argument) {
  return !argument.empty() && (argument[0] == '-' || argument[0] == '/');
}

bool isSilenceOption(const std::string& argument) {
  return argument.size() >= 2 && (argument[1] == 's' || argument[1] == 'S');
}

std::vector<std::string> splitAtBlanks(const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  for (const std::string& argument : arguments) {
    std::size_t start = 0;
    while ((start = argument.find_first_not_of(' ', start)) != std::string::npos) {
      std::size_t end = std::min(argument.find(' ', start), argument.size());
      words.push_back(argument.substr(start, end - start));
      start = end;
    }
  }
  return words;
}

// The decoded keys of a name, kept as the prompt's line editor keeps them.
std::string lineCharacters(const std::string& keys) {
  std::string line;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto key = static_cast<std::uint8_t>(keys[i]);
    if (key == 0) {
      ++i;  // a cursor or function key: 0 and its scan code, no part of a name
    } else if (key >= 32 && key != 127) {  // 127: a typed "⌂", which the prompt drops too
      line.push_back(keys[i]);
    }
  }
  return line;
}
}  // namespace

std::string nameFromArgument(std::string_view argument) {
  KeyDecoder decoder;
  keyDecoderReset(decoder);
  std::string keys;
  // All the bytes come at once, and then nothing more: what is pending (a
  // lone Esc, a cut-off sequence) is taken once its delay is over.
  for (char byte : argument) keyDecoderFeed(decoder, static_cast<std::uint8_t>(byte), 0, keys);
  if (std::int64_t deadline = keyDecoderDeadline(decoder); deadline >= 0) {
    keyDecoderExpire(decoder, deadline, keys);
  }
  return lineCharacters(keys);
}

bool readCommandLine(const std::vector<std::string>& arguments) {
  for (const std::string& word : splitAtBlanks(arguments)) {
    if (isOption(word)) {
      if (!isSilenceOption(word)) return false;
      session.soundOn = false;
    } else {
      session.enteredName = nameFromArgument(word).substr(0, argumentLimit);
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
