#include "testing/allocation_meter.h"

#include <malloc.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace zud {
namespace {

// Kept by every allocation, meter or not, so that a meter can start from the bytes held now.
// Constant-initialised, so that allocations made before main are counted too.
std::atomic<int64_t> g_held{0};
std::atomic<uint64_t> g_allocations{0};

// The live meter's start and limits, read only while g_active is set.
std::atomic<bool> g_active{false};
std::atomic<int64_t> g_base_held{0};
std::atomic<uint64_t> g_base_allocations{0};
std::atomic<int64_t> g_byte_limit{0};
std::atomic<uint64_t> g_allocation_limit{0};
std::atomic<int64_t> g_peak{0};

// Nothing here may allocate: it runs inside operator new.
[[noreturn]] void Fail(const char* message, size_t length) {
  (void)!write(STDERR_FILENO, message, length);
  std::abort();
}

// A block's bytes as the allocator reports them, so that every form of delete, sized or not,
// takes back exactly what its new added, whatever size or alignment it was made with.
int64_t BlockBytes(void* block) { return static_cast<int64_t>(malloc_usable_size(block)); }

void RaisePeak(int64_t above) {
  int64_t seen = g_peak.load(std::memory_order_relaxed);
  while (above > seen && !g_peak.compare_exchange_weak(seen, above, std::memory_order_relaxed)) {
  }
}

// Null when the allocator has no room or the meter's byte limit would be passed.
void* Allocate(size_t size, size_t alignment) {
  const bool active = g_active.load(std::memory_order_acquire);
  const uint64_t made = g_allocations.fetch_add(1, std::memory_order_relaxed) + 1;
  if (active && made - g_base_allocations.load(std::memory_order_relaxed) >
                    g_allocation_limit.load(std::memory_order_relaxed)) {
    static constexpr char kMessage[] = "allocation budget exceeded\n";
    Fail(kMessage, sizeof kMessage - 1);
  }
  if (size == 0) size = 1;  // each call must return a distinct block
  void* block = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    block = std::malloc(size);
  } else if (posix_memalign(&block, alignment, size) != 0) {
    block = nullptr;
  }
  if (block == nullptr) return nullptr;
  const int64_t bytes = BlockBytes(block);
  const int64_t now = g_held.fetch_add(bytes, std::memory_order_relaxed) + bytes;
  if (active) {
    const int64_t above = now - g_base_held.load(std::memory_order_relaxed);
    if (above > g_byte_limit.load(std::memory_order_relaxed)) {
      g_held.fetch_sub(bytes, std::memory_order_relaxed);
      std::free(block);
      return nullptr;
    }
    RaisePeak(above);
  }
  return block;
}

void* AllocateOrThrow(size_t size, size_t alignment) {
  void* block = Allocate(size, alignment);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void Free(void* block) {
  if (block == nullptr) return;
  g_held.fetch_sub(BlockBytes(block), std::memory_order_relaxed);
  std::free(block);
}

constexpr size_t kPlain = alignof(std::max_align_t);

}  // namespace

AllocationMeter::AllocationMeter() : AllocationMeter(Limits()) {}

AllocationMeter::AllocationMeter(const Limits& limits) {
  if (g_active.load()) {
    static constexpr char kMessage[] = "an allocation meter is already running\n";
    Fail(kMessage, sizeof kMessage - 1);
  }
  g_base_held.store(g_held.load());
  g_base_allocations.store(g_allocations.load());
  g_byte_limit.store(limits.bytes);
  g_allocation_limit.store(limits.allocations);
  g_peak.store(0);
  g_active.store(true, std::memory_order_release);
}

AllocationMeter::~AllocationMeter() { g_active.store(false); }

int64_t AllocationMeter::held() const { return g_held.load() - g_base_held.load(); }

int64_t AllocationMeter::peak() const { return g_peak.load(); }

uint64_t AllocationMeter::count() const {
  return g_allocations.load() - g_base_allocations.load();
}

}  // namespace zud

// Every form is replaced, so that no block made by a form of the sanitizers' runtime comes back
// to one of ours, nor one of ours to theirs.
void* operator new(size_t size) { return zud::AllocateOrThrow(size, zud::kPlain); }
void* operator new[](size_t size) { return zud::AllocateOrThrow(size, zud::kPlain); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return zud::Allocate(size, zud::kPlain);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return zud::Allocate(size, zud::kPlain);
}
void* operator new(size_t size, std::align_val_t alignment) {
  return zud::AllocateOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
  return zud::AllocateOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return zud::Allocate(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return zud::Allocate(size, static_cast<size_t>(alignment));
}

void operator delete(void* p) noexcept { zud::Free(p); }
void operator delete[](void* p) noexcept { zud::Free(p); }
void operator delete(void* p, size_t) noexcept { zud::Free(p); }
void operator delete[](void* p, size_t) noexcept { zud::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { zud::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { zud::Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { zud::Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { zud::Free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { zud::Free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { zud::Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { zud::Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  zud::Free(p);
}
