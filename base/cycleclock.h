// CycleClock: a free-running counter used only to order events (LRU cache stamps).
// On AArch64 it reads the virtual counter register; elsewhere a monotonic clock stands in.
// Thread-safe; no state.
#ifndef ZUD_BASE_CYCLECLOCK_H_
#define ZUD_BASE_CYCLECLOCK_H_

#include <cstdint>

#if !defined(__aarch64__)
#include <time.h>
#endif

namespace zud {

class CycleClock {
 public:
  static inline uint64_t Now() {
#if defined(__aarch64__)
    uint64_t count;
    asm volatile("mrs %0, cntvct_el0" : "=r"(count));
    return count;
#else
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
#endif
  }
};

}  // namespace zud

#endif  // ZUD_BASE_CYCLECLOCK_H_
