// MonotonicClock: the viewer's source of time for tile cross-fades and change times, in
// nanoseconds of a clock that never goes back. The system clock is safe on any thread.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_MONOTONIC_CLOCK_H_
#define ZUD_IMAGERY_VIEWER_RENDER_MONOTONIC_CLOCK_H_

#include <atomic>
#include <cstdint>

namespace geo_imagery_viewer_lib_render {

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual int64_t NowNanoseconds() const = 0;
};

// CLOCK_MONOTONIC through std::chrono::steady_clock; one process-wide instance.
const MonotonicClock& SystemMonotonicClock();

// A clock that moves only when told (tests and replays).
class FakeMonotonicClock : public MonotonicClock {
 public:
  explicit FakeMonotonicClock(int64_t start = 0) : now_(start) {}
  int64_t NowNanoseconds() const override { return now_.load(); }
  void Set(int64_t nanoseconds) { now_.store(nanoseconds); }
  void AdvanceMilliseconds(int64_t ms) { now_.fetch_add(ms * 1000000); }

 private:
  std::atomic<int64_t> now_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_MONOTONIC_CLOCK_H_
