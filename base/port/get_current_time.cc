/*
 * Reads the real-time clock as one 64-bit nanosecond count, reporting a failed read through
 * RawLog, which aborts.
 */
#include "base/port/get_current_time.h"

#include <time.h>

#include "base/logging.h"

namespace zud {
namespace {

constexpr char kLogFile[] = "./base/port/get_current_time_posix.inc";
constexpr int kClockCheckLine = 15;

}  // namespace

int64_t GetCurrentTimeNanos() {
  struct timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) {
    RawLog(LOG_FATAL, kLogFile, kClockCheckLine, "Check %s failed: %s",
           "clock_gettime(CLOCK_REALTIME, &ts) == 0", "Failed to read real-time clock.");
  }
  // Widened before multiplying, so a 32-bit tv_sec cannot overflow the product.
  return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace zud
