// The wall clock on POSIX: CLOCK_REALTIME and localtime_r, which faked time
// from outside the process also covers.
#include <time.h>

#include <algorithm>
#include <ctime>

#include "platform/system/system.h"

LocalTime systemWallTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return LocalTime{local.tm_year + 1900, local.tm_mon + 1,           local.tm_mday, local.tm_hour,
                   local.tm_min,         std::min(local.tm_sec, 59),  // a leap second counts as :59
                   now.tv_nsec / 1000};
}
