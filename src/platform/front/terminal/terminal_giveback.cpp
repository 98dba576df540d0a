// The terminal given back from a fatal signal's handler or an uncaught
// exception (frontGiveBackNow), with what terminalPrepareGiveBack was given
// before the first change to the terminal and at every change after it:
// the give-back bytes and the modes as found, written with async-signal-safe
// calls only. The log standard error went to is removed there too, when
// nothing was written to it.
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platform/front/front_end.h"
#include "platform/front/terminal/terminal.h"
#include "platform/give_back.h"

namespace {

GiveBack<termios> giveBack;
char logPath[4096] = {};  // standard error's log, "" for none

}  // namespace

// terminalWriteAll calls write alone, which a handler may.
void frontGiveBackNow() {
  if (!giveBackTake(giveBack)) return;
  terminalWriteAll(giveBackBytes(giveBack));
  tcsetattr(STDOUT_FILENO, TCSANOW, &giveBack.found);
  terminalRemoveEmptyLog();
}

void terminalPrepareGiveBack(std::string_view bytes, const termios& found) {
  giveBackPrepare(giveBack, bytes, found);
}

void terminalDisarmGiveBack() {
  giveBackDisarm(giveBack);
}

void terminalNoteLog(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length >= sizeof logPath) return;  // kept: too long to remove safely
  std::memcpy(logPath, path, length + 1);
}

void terminalRemoveEmptyLog() {
  if (logPath[0] == 0) return;
  struct stat log {
  }, named{};
  if (fstat(STDERR_FILENO, &log) == 0 && S_ISREG(log.st_mode) && log.st_size == 0 &&
      lstat(logPath, &named) == 0 && named.st_dev == log.st_dev && named.st_ino == log.st_ino) {
    unlink(logPath);
  }
  logPath[0] = 0;
}
