// The part of the files service that makes no system call of its own, linked
// with either implementation: the wait for a lock over fileTryLock and the
// signals held back while a step holds it, the rewrite of a whole file over
// fileWriteTemporary and fileReplace, and the report of the last failure.
#include "platform/file_steps.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"

int fileLockWaitMilliseconds = 5000;

namespace {
// The handles holding the lock of a step, during which signals are held.
std::vector<int> stepHandles;
std::string lastFailure;

void stepBegins(int handle) {
  if (std::find(stepHandles.begin(), stepHandles.end(), handle) != stepHandles.end()) return;
  stepHandles.push_back(handle);
  processHoldSignals();
}
}  // namespace

int fileFailedOn(int handle, int otherwise) {
  return fileFailed(fileNameOf(handle), otherwise);
}

int fileNotRegular(const char* name) {
  fileNoteFailure(name, "Not a regular file");
  return fileErrorAccessDenied;
}

void fileStepEnds(int handle) {
  if (std::erase(stepHandles, handle) > 0) processReleaseSignals();
}

int fileLock(int handle, FileLock kind, FileOffset start, ByteCount length) {
  // Other holders keep their locks for one short step; a short sleep between
  // tries keeps the wait cheap, and a deadline keeps a stuck holder from
  // hanging the game.
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(fileLockWaitMilliseconds);
  std::chrono::milliseconds pause{1};
  for (;;) {
    processPollSignals();  // a break while waiting ends the game at once
    bool taken = false;
    if (int error = fileTryLock(handle, kind, start, length, taken); error != 0) return error;
    if (taken) {
      stepBegins(handle);
      return 0;
    }
    if (Clock::now() >= deadline) {
      fileNoteFailure(fileNameOf(handle), "Locked by another player for too long");
      return fileErrorLockViolation;
    }
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(16)) pause *= 2;
  }
}

int fileWriteWhole(const char* name, std::string_view bytes) {
  std::string temporary;
  if (int error = fileWriteTemporary(name, bytes, temporary); error != 0) return error;
  const int error = fileReplace(temporary.c_str(), name);
  if (error != 0) {
    // The report names the failed replacement, not the removal after it.
    const std::string reason = lastFailure;
    fileRemove(temporary.c_str());
    lastFailure = reason;
  }
  return error;
}

std::string fileFailureText() {
  return lastFailure;
}

void fileNoteFailure(std::string_view name, std::string_view reason) {
  lastFailure = std::string(name) + ": " + std::string(reason);
}
