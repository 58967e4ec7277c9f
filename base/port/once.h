// One-time initialisation over a 32-bit once word.
//
// The word passes from idle (0, which zero-filled storage holds) to running when one thread
// claims it, to waiter when another thread starts waiting, and to done when the initialiser has
// returned. Waiters neither spin nor block on a futex: they yield once, then sleep for
// randomised, growing intervals until they see done. Safe from any thread, including during
// static initialisation; an initialiser must not re-enter its own once word.
#ifndef ZUD_BASE_PORT_ONCE_H_
#define ZUD_BASE_PORT_ONCE_H_

#include <atomic>
#include <cstdint>

namespace zud {

using OnceWord = std::atomic<uint32_t>;

constexpr uint32_t kOnceIdle = 0;
constexpr uint32_t kOnceRunning = 0x65C2937B;
constexpr uint32_t kOnceWaiter = 0x05A308D2;
constexpr uint32_t kOnceDone = 0x3F2D8AB0;

// Runs exactly one of `func` (when not null) or `func_with_arg(arg)` once over the life of the
// word. Callers load the word first and call this only when it is not done.
void CallOnceImpl(OnceWord* once, void (*func)(), void (*func_with_arg)(void*), void* arg);

// The fast path for a plain function: returns at once when the word holds done.
inline void OnceInit(OnceWord* once, void (*func)()) {
  if (once->load(std::memory_order_acquire) != kOnceDone) {
    CallOnceImpl(once, func, nullptr, nullptr);
  }
}

namespace once_internal {
// The sleep, in nanoseconds, of waiting pass `pass` (2 or more): advances the generator state
// `*state` (r = r * 0x5DEECE66D + 0xB) and returns ((r << 16) >> (44 - min(pass, 32) / 8)).
uint64_t BackoffDelayNanos(uint64_t* state, int pass);
}  // namespace once_internal

}  // namespace zud

#endif  // ZUD_BASE_PORT_ONCE_H_
