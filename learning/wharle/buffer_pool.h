// BufferPool: the process-wide recycling allocator behind the storage of owning tensors.
//
// Released buffers are kept and handed out again: a request of `size` bytes takes the smallest
// free buffer of capacity in [size, 2 * size), else grows the largest free buffer of capacity
// in [size / 2, size) with realloc, else allocates. After a release the free buffers are
// freed whenever the cached total (all capacities) exceeds twice the in-use total, and the
// whole pool is deleted whenever nothing is in use; the next acquisition makes a new one.
//
// Every operation holds the pool mutex (created by the library's load-time steps) for its
// whole run, so tensors on any thread share the one pool. With UseBufferPool off, buffers are
// plain malloc and free and Trim does nothing.
#ifndef ZUD_LEARNING_WHARLE_BUFFER_POOL_H_
#define ZUD_LEARNING_WHARLE_BUFFER_POOL_H_

#include <cstddef>
#include <cstdint>

#include "base/port/mutex.h"

namespace zud {
namespace wharle {

class BufferPool {
 public:
  // Null for size 0 (no pool is created); otherwise a buffer of at least `size` bytes.
  // Allocation failure is fatal: the pool never hands out a null buffer.
  static void* Acquire(uint64_t size);
  // The same, except that a request the allocator refuses gives null and leaves the pool as
  // it was: the loading path turns that into a refused model.
  static void* TryAcquire(uint64_t size);
  // Hands back a buffer with the size it was acquired with; null does nothing. An address the
  // pool did not hand out, a buffer released twice or a size other than the acquired one is
  // fatal rather than corrupting the totals.
  static void Release(void* address, uint64_t size);
  // Frees every buffer that is not in use.
  static void Trim();

  // What the pool holds now, for tests and diagnostics.
  struct Stats {
    bool exists = false;
    uint64_t in_use = 0;  // sum of the sizes of the buffers handed out
    uint64_t cached = 0;  // sum of the capacities of all buffers the pool holds
    size_t buffers = 0;   // buffers the pool holds, in use or free
  };
  static Stats GetStats();

  // Failure injection for tests: every request of more than `bytes` is refused as the
  // allocator would refuse it (fatal through Acquire, null through TryAcquire); 0 lifts it.
  static void RefuseRequestsAboveForTesting(uint64_t bytes);
};

// The pooling switch, true by default; read and set without the pool mutex. Flip it only
// while no pooled buffer is outstanding.
bool UseBufferPool();
void SetUseBufferPool(bool use);

// The pool mutex. It lives from constant initialisation to the end of the process (it is
// never destroyed), so buffers may be released from destructors that run at exit; the
// load-time steps still ask for it first.
Mutex& BufferPoolMutex();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_BUFFER_POOL_H_
