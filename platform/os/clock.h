// Time of day (local time) and the system's available memory.
#pragma once

#include <cstdint>

namespace os {

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

TimeOfDay Now();

// Hundredths of a second since midnight, local time.
std::int32_t HundredthsSinceMidnight();

// Bytes of memory the system has available (MemAvailable), or 0 when it can not be told.
std::int64_t FreeMemory();

}  // namespace os
