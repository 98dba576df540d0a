// Another session on the member file: a child process with its own open of
// velox.mem, which takes and gives back locks when this process asks. It has
// to be another process: where the system has no open file description
// locks, record locks belong to the process and never keep out another open
// of the same process. The child takes classic record locks, which meet both
// kinds the game may take.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>

#include "members/memberfile.h"

class OtherSession {
 public:
  OtherSession() {
    int toChild[2];
    int toParent[2];
    if (pipe(toChild) != 0) return;
    if (pipe(toParent) != 0) {
      closeBoth(toChild);
      return;
    }
    child = fork();
    if (child == 0) serve(toChild[0], toParent[1]);
    close(toChild[0]);
    close(toParent[1]);
    requests = toChild[1];
    replies = toParent[0];
    if (child < 0 || !answer()) release();
  }
  ~OtherSession() { release(); }
  OtherSession(const OtherSession&) = delete;
  OtherSession& operator=(const OtherSession&) = delete;

  // Takes (or with F_UNLCK gives back) the range without waiting; false when
  // another holder keeps it out.
  bool lock(short type, off_t start, off_t length) {
    const Request request{type, start, length};
    return child > 0 && write(requests, &request, sizeof request) == sizeof request && answer();
  }
  bool markPlaying(std::int64_t index) { return lock(F_WRLCK, playingMarkOffset + index, 1); }
  // The session ends: its open of the file and every lock on it are gone.
  void release() {
    if (requests >= 0) close(requests);
    if (replies >= 0) close(replies);
    requests = replies = -1;
    if (child > 0) waitpid(child, nullptr, 0);
    child = -1;
  }

 private:
  struct Request {
    short type;
    off_t start, length;
  };
  pid_t child = -1;
  int requests = -1;
  int replies = -1;

  static void closeBoth(int (&ends)[2]) {
    close(ends[0]);
    close(ends[1]);
  }

  bool answer() {
    char taken = 0;
    return read(replies, &taken, 1) == 1 && taken == 1;
  }

  // The child keeps no descriptor of this process's: a copy of one of its
  // opens would keep that open's locks alive after this process closes it.
  [[noreturn]] static void serve(int requests, int replies) {
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != requests && fd != replies) close(fd);
    }
    const int file = open(memberFileName, O_RDWR);
    char ready = file >= 0 ? 1 : 0;
    if (write(replies, &ready, 1) != 1) _exit(1);
    Request request{};
    while (read(requests, &request, sizeof request) == sizeof request) {
      flock range{};
      range.l_type = request.type;
      range.l_whence = SEEK_SET;
      range.l_start = request.start;
      range.l_len = request.length;
      char taken = fcntl(file, F_SETLK, &range) == 0 ? 1 : 0;
      if (write(replies, &taken, 1) != 1) break;
    }
    _exit(0);
  }
};
