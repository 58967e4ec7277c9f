/*
 * Checks which function a once word runs, how often, and what state it ends in, first on one
 * thread and then under a race. The delay generator is tested separately as pure arithmetic,
 * without sleeping.
 */
#include "base/port/once.h"

#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

int plain_calls = 0;
void CountPlain() { ++plain_calls; }

void CountWithArg(void* arg) { ++*static_cast<int*>(arg); }

TEST(OnceTest, RunsPlainFunctionOnceAndNeverTheOther) {
  OnceWord once{kOnceIdle};
  int arg_calls = 0;
  plain_calls = 0;
  CallOnceImpl(&once, &CountPlain, &CountWithArg, &arg_calls);
  // The word is already done, so the inline fast path returns and the count stays 1.
  OnceInit(&once, &CountPlain);
  EXPECT_EQ(plain_calls, 1);
  EXPECT_EQ(arg_calls, 0);
  EXPECT_EQ(once.load(), kOnceDone);
}

TEST(OnceTest, RunsFunctionWithArgumentWhenNoPlainFunction) {
  OnceWord once{kOnceIdle};
  int arg_calls = 0;
  CallOnceImpl(&once, nullptr, &CountWithArg, &arg_calls);
  // Skips the fast path on purpose: CallOnceImpl must itself notice a done word.
  CallOnceImpl(&once, nullptr, &CountWithArg, &arg_calls);
  EXPECT_EQ(arg_calls, 1);
}

TEST(OnceTest, DoneWordCallsNothing) {
  OnceWord once{kOnceDone};
  int arg_calls = 0;
  CallOnceImpl(&once, nullptr, &CountWithArg, &arg_calls);
  EXPECT_EQ(arg_calls, 0);
}

std::atomic<int> slow_calls{0};
void SlowInit() {
  // Keeps the word claimed long enough for other threads to arrive and go through the waiting
  // path.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ++slow_calls;
}

TEST(OnceTest, RacingThreadsRunItOnceAndAllReturnAfterDone) {
  OnceWord once{kOnceIdle};
  slow_calls = 0;
  std::atomic<int> saw_done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      OnceInit(&once, &SlowInit);
      // Counts threads that find the initialiser finished on return; one released too early would
      // read 0 and leave saw_done below 8.
      if (slow_calls.load() == 1) ++saw_done;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(slow_calls.load(), 1);
  EXPECT_EQ(saw_done.load(), 8);
  EXPECT_EQ(once.load(), kOnceDone);  // never left as waiter
}

TEST(OnceBackoffTest, DelayFollowsGeneratorAndShift) {
  uint64_t state = 0;
  // r = 0xB, (0xB << 16) >> 44 == 0.
  EXPECT_EQ(once_internal::BackoffDelayNanos(&state, 2), 0u);
  EXPECT_EQ(state, 0xBu);
  const struct {
    int pass;
    int bits;
  } cases[] = {{2, 20}, {7, 20}, {8, 21}, {16, 22}, {31, 23}, {32, 24}, {1000, 24}};
  // bits is 64 minus the shift: pass 7 still shifts by 44 and leaves 20 bits, pass 8 shifts by 43
  // and leaves 21, and from pass 32 it stays at 24.
  for (const auto& c : cases) {
    uint64_t s = 0x123456789ABCDEFULL;
    // Unsigned multiplication wraps modulo 2^64, the same as in the generator.
    uint64_t expected_state = s * 0x5DEECE66DULL + 0xB;
    uint64_t delay = once_internal::BackoffDelayNanos(&s, c.pass);
    EXPECT_EQ(s, expected_state);
    EXPECT_EQ(delay, (expected_state << 16) >> (64 - c.bits)) << c.pass;
    EXPECT_LT(delay, uint64_t{1} << c.bits) << c.pass;
  }
}

}  // namespace
}  // namespace zud
