/*
 * Exercises lazy creation from zeroed, static and ordinary storage, then mutual exclusion,
 * broadcast wake-up and a failing destroy.
 */
#include "base/port/mutex.h"

#include <cstring>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(MutexTest, ZeroFilledStorageWorksWithoutConstructor) {
  alignas(Mutex) static unsigned char storage[sizeof(Mutex)];
  // All-zero bytes give once_ the idle value and destroy_ false, so the first Lock creates the
  // POSIX mutex.
  std::memset(storage, 0, sizeof(storage));
  auto* mu = reinterpret_cast<Mutex*>(storage);
  mu->Lock();
  mu->Unlock();
  mu->~Mutex();  // flag clear: leaves the POSIX mutex alone
}

TEST(MutexTest, NeverLockedMutexStillDestroysCleanly) {
  // Destruction without any Lock makes the destructor create the POSIX mutex first.
  auto mu = std::make_unique<Mutex>();
  mu.reset();
}

Mutex static_mu(kLinkerInitialized);

TEST(MutexTest, ExcludesConcurrentIncrements) {
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        MutexLock lock(&static_mu);
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads times 10000 increments of a plain int; an unprotected increment could lose updates.
  EXPECT_EQ(counter, 40000);
}

TEST(CondVarTest, SignalAllWakesEveryWaiter) {
  Mutex mu;
  CondVar cv;
  bool go = false;
  int woken = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([&] {
      // Wait gives up this mutex while blocked and holds it again on return, so go and woken are
      // only touched under it.
      MutexLock lock(&mu);
      while (!go) cv.Wait(&mu);
      ++woken;
    });
  }
  {
    MutexLock lock(&mu);
    // Set under the mutex, so no waiter can test go and then miss the broadcast; a thread that
    // starts later skips waiting.
    go = true;
    cv.SignalAll();
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(woken, 3);
}

TEST(MutexDeathTest, FailingDestroyIsFatalWithItsText) {
  // glibc reports destroying a mutex that is still held as EBUSY.
  EXPECT_DEATH(
      {
        Mutex mu;
        mu.Lock();
        mu.~Mutex();
      },
      "mutex.cc:87 Check failed: 0 == pthread_mutex_destroy\\(&pthread_mutex_\\) ");
}

}  // namespace
}  // namespace zud
