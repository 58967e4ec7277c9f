/*
 * The replaced operators all end in Allocate and Free, which keep one running total of the
 * requested sizes whether or not a meter exists. A meter only takes that total as its base and
 * arms a budget check and a high-water mark in Allocate. Blocks made before a meter can therefore
 * be freed under it, and blocks that outlive it count in the next base.
 */
#include "offline/paint/testing/allocation_meter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace zud {
namespace {

// Keeps the blocks 16-byte aligned, as malloc's are.
constexpr size_t kPrefix = 16;

std::atomic<int64_t> held{0};  // by every block that carries a prefix
std::atomic<bool> active{false};
std::atomic<int64_t> base{0};
std::atomic<int64_t> limit{0};
std::atomic<int64_t> peak_bytes{0};

void* Allocate(size_t size) {
  if (active.load(std::memory_order_relaxed)) {
    // With base 1000, held 1200 and limit 500, a request for 400 gives 600 and throws before
    // malloc, leaving held unchanged.
    const int64_t after = held.load(std::memory_order_relaxed) + static_cast<int64_t>(size) -
                          base.load(std::memory_order_relaxed);
    if (after > limit.load(std::memory_order_relaxed)) throw std::bad_alloc();
  }
  char* block = static_cast<char*>(std::malloc(size + kPrefix));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<size_t*>(block) = size;
  // fetch_add returns the old total, so adding size gives the total right after this call even
  // when other threads allocate in between.
  const int64_t now = held.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  if (active.load(std::memory_order_relaxed)) {
    const int64_t above = now - base.load(std::memory_order_relaxed);
    int64_t seen = peak_bytes.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop also ends once another thread has stored a
    // higher peak.
    while (above > seen && !peak_bytes.compare_exchange_weak(seen, above)) {
    }
  }
  return block + kPrefix;
}

void Free(void* pointer) {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - kPrefix;
  // The size comes from the prefix, so the pointer must be one that Allocate returned.
  held.fetch_sub(static_cast<int64_t>(*reinterpret_cast<size_t*>(block)));
  std::free(block);
}

}  // namespace

AllocationMeter::AllocationMeter(int64_t bytes) {
  base.store(held.load());
  limit.store(bytes);
  peak_bytes.store(0);
  // Armed last, so that this thread's next allocation is judged by the new base and limit.
  active.store(true);
}

AllocationMeter::~AllocationMeter() { active.store(false); }

int64_t AllocationMeter::peak() const { return peak_bytes.load(); }

}  // namespace zud

void* operator new(size_t size) { return zud::Allocate(size); }
void* operator new[](size_t size) { return zud::Allocate(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    // A request over the meter's limit also comes back as nullptr here, not only a failed malloc.
    return zud::Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return zud::Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* pointer) noexcept { zud::Free(pointer); }
void operator delete[](void* pointer) noexcept { zud::Free(pointer); }
void operator delete(void* pointer, size_t) noexcept { zud::Free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { zud::Free(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { zud::Free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { zud::Free(pointer); }
