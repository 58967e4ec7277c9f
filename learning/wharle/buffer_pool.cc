#include "learning/wharle/buffer_pool.h"

#include <atomic>
#include <cstdlib>
#include <unordered_map>

#include "base/logging.h"

namespace zud {
namespace wharle {
namespace {

struct Entry {
  uint64_t capacity;
  uint64_t in_use;  // 0: the buffer is free
};

struct Pool {
  std::unordered_map<void*, Entry> entries;
  uint64_t in_use_total = 0;
  uint64_t cached_total = 0;
};

std::atomic<bool> use_buffer_pool{true};
// Constant-initialised and never destroyed: buffers are released at exit by the destructors
// of objects made before the pool was first used (the process classifier's tensors among
// them), after every function-local static made later is gone.
constinit Mutex buffer_pool_mutex(kLinkerInitialized);

Pool* pool = nullptr;  // guarded by buffer_pool_mutex

// Frees the free buffers unless every buffer is fully in use. Holds the pool mutex.
void EvictUnpinned(Pool* p) {
  if (p->in_use_total == p->cached_total) return;
  for (auto it = p->entries.begin(); it != p->entries.end();) {
    if (it->second.in_use == 0) {
      std::free(it->first);
      p->cached_total -= it->second.capacity;
      it = p->entries.erase(it);
    } else {
      ++it;
    }
  }
}

std::atomic<uint64_t> refuse_above{0};  // 0: every request goes to the allocator

bool Refused(uint64_t size) {
  const uint64_t limit = refuse_above.load(std::memory_order_relaxed);
  return limit != 0 && size > limit;
}

void* Malloc(uint64_t size) { return Refused(size) ? nullptr : std::malloc(size); }

void* Realloc(void* old, uint64_t size) {
  return Refused(size) ? nullptr : std::realloc(old, size);
}

// A buffer of `size` (> 0) bytes from the pool, or null when the allocator refuses it; the
// pool is then as it was.
void* AcquireOrNull(uint64_t size) {
  MutexLock lock(&BufferPoolMutex());
  if (pool == nullptr) pool = new Pool;
  // Reuse: the smallest free capacity in [size, 2 * size); the first met among equals.
  auto best = pool->entries.end();
  for (auto it = pool->entries.begin(); it != pool->entries.end(); ++it) {
    const uint64_t c = it->second.capacity;
    if (it->second.in_use != 0 || c < size || c / 2 >= size) continue;
    if (best == pool->entries.end() || c < best->second.capacity) best = it;
  }
  if (best != pool->entries.end()) {
    best->second.in_use = size;
    pool->in_use_total += size;
    return best->first;
  }
  // Growth: the largest free capacity in [size / 2, size).
  for (auto it = pool->entries.begin(); it != pool->entries.end(); ++it) {
    const uint64_t c = it->second.capacity;
    if (it->second.in_use != 0 || c < size / 2 || c >= size) continue;
    if (best == pool->entries.end() || c > best->second.capacity) best = it;
  }
  void* buffer = nullptr;
  if (best != pool->entries.end()) {
    // A refused realloc leaves the old buffer as it was, free in the pool.
    buffer = Realloc(best->first, size);
    if (buffer != nullptr) {
      pool->cached_total -= best->second.capacity;
      // The entry goes before the new one, whose address may be the old one.
      pool->entries.erase(best);
    }
  }
  if (buffer == nullptr) buffer = Malloc(size);
  if (buffer == nullptr) {
    // Nothing handed out: a pool made for this request goes again.
    if (pool->entries.empty()) {
      delete pool;
      pool = nullptr;
    }
    return nullptr;
  }
  pool->entries[buffer] = Entry{size, size};
  pool->in_use_total += size;
  pool->cached_total += size;
  return buffer;
}

}  // namespace

bool UseBufferPool() { return use_buffer_pool.load(std::memory_order_relaxed); }

void SetUseBufferPool(bool use) { use_buffer_pool.store(use, std::memory_order_relaxed); }

Mutex& BufferPoolMutex() { return buffer_pool_mutex; }

void* BufferPool::Acquire(uint64_t size) {
  void* buffer = TryAcquire(size);
  CHECK(size == 0 || buffer != nullptr) << "out of memory allocating " << size << " bytes";
  return buffer;
}

void* BufferPool::TryAcquire(uint64_t size) {
  if (size == 0) return nullptr;
  if (!UseBufferPool()) return Malloc(size);
  return AcquireOrNull(size);
}

void BufferPool::Release(void* address, uint64_t size) {
  if (!UseBufferPool()) {
    std::free(address);
    return;
  }
  if (address == nullptr) return;
  MutexLock lock(&BufferPoolMutex());
  CHECK(pool != nullptr) << "released a buffer the pool did not hand out";
  auto it = pool->entries.find(address);
  CHECK(it != pool->entries.end()) << "released a buffer the pool did not hand out";
  CHECK(it->second.in_use != 0) << "released a free buffer";
  CHECK(it->second.in_use == size) << "released " << size << " bytes of a buffer acquired with "
                                   << it->second.in_use;
  it->second.in_use = 0;
  pool->in_use_total -= size;
  if (pool->cached_total > 2 * pool->in_use_total) EvictUnpinned(pool);
  if (pool->in_use_total == 0) {
    EvictUnpinned(pool);
    delete pool;
    pool = nullptr;
  }
}

void BufferPool::Trim() {
  if (!UseBufferPool()) return;
  MutexLock lock(&BufferPoolMutex());
  if (pool != nullptr) EvictUnpinned(pool);
}

void BufferPool::RefuseRequestsAboveForTesting(uint64_t bytes) {
  refuse_above.store(bytes, std::memory_order_relaxed);
}

BufferPool::Stats BufferPool::GetStats() {
  MutexLock lock(&BufferPoolMutex());
  Stats stats;
  if (pool == nullptr) return stats;
  stats.exists = true;
  stats.in_use = pool->in_use_total;
  stats.cached = pool->cached_total;
  stats.buffers = pool->entries.size();
  return stats;
}

}  // namespace wharle
}  // namespace zud
