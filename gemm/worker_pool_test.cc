/*
 * Exercises the countdown latch, the wait for an atomic value and the worker pool on real threads.
 * The pool test resets the latch, hands one task to each worker and waits, and that wait is what
 * makes the tasks' results readable afterwards. A failing thread creator takes the place of
 * pthread_create to reach the path without workers.
 */
#include "gemm/worker_pool.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace zud::gemm {
namespace {

TEST(CountdownLatchTest, WaitReturnsWhenEveryThreadHasCountedDown) {
  CountdownLatch latch;
  latch.Reset(3);
  EXPECT_EQ(latch.initial(), 3u);
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i) {
    threads.emplace_back([&] {
      // Comes before CountDown, so once Wait returns all three increments are visible, though no
      // thread is joined yet.
      done.fetch_add(1);
      latch.CountDown();
    });
  }
  latch.Wait();
  EXPECT_EQ(done.load(), 3);
  for (std::thread& t : threads) t.join();
  latch.Reset(0);
  latch.Wait();  // an empty latch does not wait
}

TEST(WaitForChangeTest, ReturnsTheNewValueOnceAWriterChangesIt) {
  Mutex mutex;
  CondVar cond;
  std::atomic<int32_t> value{7};
  EXPECT_EQ(WaitForChange(value, int32_t{3}, &cond, &mutex), 7);  // already different
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Storing under the mutex keeps the signal from falling between the waiter's last check and
    // its sleep.
    MutexLock lock(&mutex);
    value.store(9, std::memory_order_release);
    cond.SignalAll();
  });
  EXPECT_EQ(WaitForChange(value, int32_t{7}, &cond, &mutex), 9);
  writer.join();
}

// Records which thread ran it, and with which arena, and whether it was deleted.
class RecordingTask : public QGemmTask {
 public:
  RecordingTask(std::atomic<int>* deleted, std::thread::id* ran_on, ScratchArena** arena_seen)
      : deleted_(deleted), ran_on_(ran_on), arena_seen_(arena_seen) {}
  ~RecordingTask() override { deleted_->fetch_add(1); }
  void Run() override {
    *ran_on_ = std::this_thread::get_id();
    *arena_seen_ = arena();
  }

 private:
  std::atomic<int>* deleted_;
  std::thread::id* ran_on_;
  ScratchArena** arena_seen_;
};

TEST(QGemmWorkerPoolTest, WorkersRunTheirTasksWithTheirOwnArenas) {
  QGemmWorkerPool pool;
  EXPECT_EQ(pool.EnsureWorkers(3), 3);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(pool.worker(i).state(), kIdle);
  for (int round = 0; round < 3; ++round) {
    std::atomic<int> deleted{0};
    std::thread::id ran_on[3];
    ScratchArena* arenas[3] = {};
    // Must precede the hand-over: the latch stands at 0 after EnsureWorkers, and a worker that
    // finished first would fail the CHECK in CountDown.
    pool.ready_counter()->Reset(3);
    for (int32_t i = 0; i < 3; ++i) {
      pool.StartWorker(i, std::make_unique<RecordingTask>(&deleted, &ran_on[i], &arenas[i]));
    }
    pool.ready_counter()->Wait();
    // A worker destroys its task before it counts down, so no deletion is still pending here.
    EXPECT_EQ(deleted.load(), 3);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_NE(ran_on[i], std::this_thread::get_id());
      ASSERT_NE(arenas[i], nullptr);
      for (int32_t j = 0; j < i; ++j) {
        EXPECT_NE(ran_on[i], ran_on[j]);
        EXPECT_NE(arenas[i], arenas[j]);
      }
      EXPECT_EQ(pool.worker(i).state(), kIdle);
    }
  }
  EXPECT_EQ(pool.EnsureWorkers(2), 2);  // never shrinks
  EXPECT_EQ(pool.size(), 3);
  pool.DestroyWorkers();
  EXPECT_EQ(pool.size(), 0);
}

int FailingCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST(QGemmWorkerPoolTest, ThreadsThatCannotBeCreatedAreNotWaitedFor) {
  QGemmWorkerPool pool;
  pool.set_thread_create_for_testing(FailingCreate);
  // The pool counts down for each failed thread itself; otherwise this call would wait forever.
  EXPECT_EQ(pool.EnsureWorkers(4), 0);
  pool.set_thread_create_for_testing(pthread_create);
  EXPECT_EQ(pool.EnsureWorkers(2), 2);
}

}  // namespace
}  // namespace zud::gemm
