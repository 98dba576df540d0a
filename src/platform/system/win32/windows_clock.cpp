// The wall clock on Win32: GetLocalTime, which faked time from outside the
// process also covers under wine.
#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/system/system.h"

LocalTime systemWallTime() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return LocalTime{now.wYear,
                   now.wMonth,
                   now.wDay,
                   now.wHour,
                   now.wMinute,
                   std::min<int>(now.wSecond, 59),
                   now.wMilliseconds * std::int64_t{1000}};
}
