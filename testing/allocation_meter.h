// Test helper: what the global operator new hands out while a meter lives (the bytes held above
// its start, the most held at once, the number of allocations), with optional limits so that a
// test of work that should stay small fails at once when the work grows instead of exhausting
// the machine. Linking allocation_meter.cc replaces every form of the global operator new and
// delete of the binary (plain, array, sized, nothrow and aligned), over malloc and free; outside
// a meter they only keep the count of bytes held. A block counts as the bytes malloc reports
// usable for it (the requested size under the sanitizers, a little more with glibc's malloc).
//
// One meter at a time (starting a second while one lives ends the process). The counts are
// process-wide atomics: allocations of other threads while a meter lives count too.
#ifndef ZUD_TESTING_ALLOCATION_METER_H_
#define ZUD_TESTING_ALLOCATION_METER_H_

#include <cstdint>
#include <limits>

namespace zud {

class AllocationMeter {
 public:
  struct Limits {
    // An allocation that would hold more than this many bytes above the start throws
    // std::bad_alloc (the nothrow forms return null), so the call under test fails instead.
    int64_t bytes = std::numeric_limits<int64_t>::max();
    // The allocation past this many since the start ends the process with the message
    // "allocation budget exceeded".
    uint64_t allocations = std::numeric_limits<uint64_t>::max();
  };

  // Starts measuring from the bytes held now, with no limits.
  AllocationMeter();
  explicit AllocationMeter(const Limits& limits);
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;
  ~AllocationMeter();

  // The bytes held now above the start (negative when more was freed than allocated).
  int64_t held() const;
  // The most bytes held at once above the start, so far (0 when never above it).
  int64_t peak() const;
  // The allocations made since the start.
  uint64_t count() const;
};

}  // namespace zud

#endif  // ZUD_TESTING_ALLOCATION_METER_H_
