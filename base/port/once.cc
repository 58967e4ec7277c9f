/*
 * Runs an initialiser once per word. CallOnceImpl tries to claim an idle word; a thread that loses
 * goes to WaitForClaimOrDone, which polls the word with growing pauses. Nobody is woken
 * explicitly: waiters notice the final store of done by themselves.
 */
#include "base/port/once.h"

#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cerrno>

namespace zud {
namespace {

struct OnceTransition {
  uint32_t from;
  uint32_t to;
  bool finishes_wait;
};

// kOnceWaiter has no row on purpose: a word already marked that way needs no change, so the lookup
// fails and the thread backs off.
constexpr OnceTransition kOnceTransitions[] = {
    {kOnceIdle, kOnceRunning, true},
    {kOnceRunning, kOnceWaiter, false},
    {kOnceDone, kOnceDone, true},
};

// Shared by all waiters; races between them only perturb the random sequence.
std::atomic<uint64_t> backoff_state{0};

void Backoff(int pass) {
  if (pass == 0) return;
  // yield and sleep may change errno, which the caller of a lock or initialiser would not expect.
  int saved_errno = errno;
  if (pass == 1) {
    sched_yield();
  } else {
    uint64_t state = backoff_state.load(std::memory_order_relaxed);
    uint64_t delay = once_internal::BackoffDelayNanos(&state, pass);
    backoff_state.store(state, std::memory_order_relaxed);
    // The delay stays below 2^24 ns, about 17 ms, so it fits tv_nsec with zero seconds.
    struct timespec ts = {0, static_cast<long>(delay)};
    nanosleep(&ts, nullptr);
  }
  errno = saved_errno;
}

// Waits until the word is claimed by this thread (returns kOnceIdle, now running) or holds
// done (returns kOnceDone).
uint32_t WaitForClaimOrDone(OnceWord* once) {
  for (int pass = 0;; ++pass) {
    uint32_t seen = once->load(std::memory_order_acquire);
    const OnceTransition* match = nullptr;
    for (const OnceTransition& t : kOnceTransitions) {
      if (t.from == seen) {
        match = &t;
        break;
      }
    }
    if (match == nullptr) {
      Backoff(pass);
      continue;
    }
    if (match->to != seen &&
        !once->compare_exchange_strong(seen, match->to, std::memory_order_acquire)) {
      // Another thread changed the word first, so it is read afresh.
      continue;
    }
    if (match->finishes_wait) return match->from;
  }
}

}  // namespace

namespace once_internal {

uint64_t BackoffDelayNanos(uint64_t* state, int pass) {
  *state = *state * 0x5DEECE66DULL + 0xB;
  // The shift falls from 44 to 40 as passes grow, so delays stay below 2^20 ns at first and 2^24
  // ns from pass 32.
  int shift = 44 - std::min(pass, 32) / 8;
  return (*state << 16) >> shift;
}

}  // namespace once_internal

void CallOnceImpl(OnceWord* once, void (*func)(), void (*func_with_arg)(void*), void* arg) {
  uint32_t expected = kOnceIdle;
  if (!once->compare_exchange_strong(expected, kOnceRunning, std::memory_order_acquire)) {
    if (WaitForClaimOrDone(once) == kOnceDone) return;
  }
  if (func != nullptr) {
    func();
  } else {
    func_with_arg(arg);
  }
  // Overwrites running or waiter alike; release publishes the initialiser's writes to threads that
  // load done.
  once->store(kOnceDone, std::memory_order_release);
}

}  // namespace zud
