// Test helper: the bytes that the global operator new has handed out and not yet taken back,
// so that a test can bound the memory of one call deterministically. Linking allocation_meter.cc
// replaces the global operator new and delete of the binary (the aligned forms excepted); each
// block then carries its size in a 16-byte prefix.
//
// One meter at a time; the counts are process-wide atomics, so allocations of other threads
// while a meter is active are counted too.
#ifndef ZUD_OFFLINE_PAINT_TESTING_ALLOCATION_METER_H_
#define ZUD_OFFLINE_PAINT_TESTING_ALLOCATION_METER_H_

#include <cstdint>

namespace zud {

class AllocationMeter {
 public:
  // Starts measuring from the bytes held now. An allocation that would hold more than `limit`
  // bytes above that throws std::bad_alloc, so a call that would exhaust the machine fails
  // the test instead.
  explicit AllocationMeter(int64_t limit);
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;
  ~AllocationMeter();

  // The most bytes held at once above the start, so far.
  int64_t peak() const;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_TESTING_ALLOCATION_METER_H_
