// Per-thread slots of the cryptography code.
//
// Each thread has an array of kNumThreadLocals pointers, created on its first store. When a
// thread exits, the destructor registered for each slot runs on that slot's value (null values
// included) and the array is freed. Slot 0 holds the thread's error queue; the others are free.
//
// Thread-safety: any thread; each thread sees only its own slots. The process-wide key is made
// once under a once word; the destructor table is guarded by a mutex.
#ifndef ZUD_CRYPTO_THREAD_LOCAL_H_
#define ZUD_CRYPTO_THREAD_LOCAL_H_

namespace zud {

enum ThreadLocalSlot {
  kThreadLocalErr = 0,
  kThreadLocalSlot1 = 1,
  kThreadLocalSlot2 = 2,
  kThreadLocalSlot3 = 3,
  kNumThreadLocals = 4,
};

using ThreadLocalDestructor = void (*)(void*);

// The calling thread's value in `slot`, or null when none was stored (or the key is missing).
void* CRYPTO_get_thread_local(ThreadLocalSlot slot);

// Stores `value` in the calling thread's `slot` and registers `destructor` for that slot.
// Returns 1; on failure calls `destructor(value)` and returns 0.
int CRYPTO_set_thread_local(ThreadLocalSlot slot, void* value, ThreadLocalDestructor destructor);

}  // namespace zud

#endif  // ZUD_CRYPTO_THREAD_LOCAL_H_
