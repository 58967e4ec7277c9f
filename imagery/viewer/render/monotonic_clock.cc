/*
 * Reads std::chrono::steady_clock as int64 nanoseconds; its epoch is unspecified, so only
 * differences between readings mean anything.
 */
#include "imagery/viewer/render/monotonic_clock.h"

#include <chrono>

namespace geo_imagery_viewer_lib_render {

namespace {

class SteadyClock : public MonotonicClock {
 public:
  int64_t NowNanoseconds() const override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace

const MonotonicClock& SystemMonotonicClock() {
  // Never deleted, so the reference stays valid during static destruction at exit.
  static const SteadyClock* const clock = new SteadyClock;
  return *clock;
}

}  // namespace geo_imagery_viewer_lib_render
