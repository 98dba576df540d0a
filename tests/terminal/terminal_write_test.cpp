// Frames written to a terminal that takes them slowly and refuses writes
// for a while (its output set non-blocking, as another program sharing the
// terminal may leave it): every frame still arrives whole, so the screen
// ends as the cells are. A frame cut short and counted as shown would leave
// the later frames drawn over the wrong picture. Run in a child on a
// pseudo-terminal whose other end this process reads slowly into libvterm.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/idle.h"
#include "platform/keyboard_service.h"
#include "platform/process.h"
#include "platform/video.h"

namespace {

constexpr int frames = 60;

// Every cell changes from one frame to the next.
char characterOf(int cell, int frame) {
  return static_cast<char>('A' + (cell + frame) % 26);
}
bool reversed(int cell, int frame) {
  return (cell + frame) % 3 == 0;
}

[[noreturn]] void drawFrames(int terminal) {
  dup2(terminal, STDIN_FILENO);
  dup2(terminal, STDOUT_FILENO);
  close(terminal);
  fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
  setenv("TERM", "xterm-256color", 1);
  processStart();
  videoSetMode(videoTextMode);
  for (int frame = 0; frame < frames; ++frame) {
    std::uint8_t* cells = videoMemory();
    for (int cell = 0; cell < videoColumns * videoRows; ++cell) {
      cells[2 * cell] = static_cast<std::uint8_t>(characterOf(cell, frame));
      cells[2 * cell + 1] = reversed(cell, frame) ? 0x70 : 0x07;
    }
    idleBeginWait();
    keyboardRead();  // presents the cells
  }
  _exit(0);  // the last frame stays on the screen
}

TEST(TerminalWrite, FramesRefusedForAWhileStillArriveWhole) {
  winsize size{};
  size.ws_row = videoRows;
  size.ws_col = videoColumns;
  int master = -1, terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, &size), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(master);
    drawFrames(terminal);
  }
  close(terminal);

  VTerm* vt = vterm_new(videoRows, videoColumns);
  vterm_set_utf8(vt, 1);
  VTermScreen* shown = vterm_obtain_screen(vt);
  vterm_screen_enable_altscreen(shown, 1);
  vterm_screen_reset(shown, 1);
  // Slowly: a little at a time, with pauses, so the terminal fills up.
  char bytes[512];
  for (;;) {
    pollfd output{master, POLLIN, 0};
    if (poll(&output, 1, 10000) <= 0) break;
    const ssize_t got = read(master, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EIO: the child has closed the terminal
    vterm_input_write(vt, bytes, static_cast<std::size_t>(got));
    usleep(300);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(master);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  int wrongCells = 0;
  for (int cell = 0; cell < videoColumns * videoRows; ++cell) {
    VTermScreenCell at{};
    vterm_screen_get_cell(shown, VTermPos{cell / videoColumns, cell % videoColumns}, &at);
    const bool right = at.chars[0] == static_cast<std::uint32_t>(characterOf(cell, frames - 1)) &&
                       static_cast<bool>(at.attrs.reverse) == reversed(cell, frames - 1);
    wrongCells += right ? 0 : 1;
  }
  vterm_free(vt);
  EXPECT_EQ(wrongCells, 0);
}

}  // namespace
