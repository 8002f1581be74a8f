/*
 * Reads the local wall clock and the kernel's memory report. HundredthsSinceMidnight is built on
 * Now, so it falls back to 0 at midnight and jumps when the clock is set.
 */
#include "platform/os/clock.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>

namespace os {

TimeOfDay Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm local{};
  const std::time_t seconds = tv.tv_sec;
  localtime_r(&seconds, &local);
  // Microseconds become hundredths, rounded down: 987654 gives 98.
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 10000)};
}

std::int32_t HundredthsSinceMidnight() {
  const TimeOfDay t = Now();
  // At 23:59:59.99 this gives 8639999, well within 32 bits.
  return ((t.hours * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
}

std::int64_t FreeMemory() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (f == nullptr) return 0;
  char line[256];
  std::int64_t result = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) {
    long long kb = 0;
    if (std::sscanf(line, "MemAvailable: %lld kB", &kb) == 1) {
      result = static_cast<std::int64_t>(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
  return result;
}

}  // namespace os
