// The persistent worker threads of a quantised-product context: tasks, the worker state
// machine, the countdown latch the driver waits on, and the spin-then-sleep wait of both.
//
// Worker states: kStarting -> kIdle (thread started) -> kBusy (task handed over) -> kIdle
// (task done) ... -> kExiting (context destroyed). Each change to kIdle counts the pool's
// latch down. Lock order: a worker's state mutex, then the latch mutex; never the reverse.
// The waiters spin on atomic loads (acquire) of the state and the count, which the writers
// store (release) under their mutexes, before sleeping on the condition variable.
//
// A pool is driven by one thread at a time (the thread running a product on its context).
#ifndef ZUD_GEMM_WORKER_POOL_H_
#define ZUD_GEMM_WORKER_POOL_H_

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/logging.h"
#include "base/port/mutex.h"
#include "gemm/scratch_arena.h"

namespace zud::gemm {

// A unit of work; made by the driver and destroyed by the thread that ran it.
class QGemmTask {
 public:
  virtual ~QGemmTask() = default;
  virtual void Run() = 0;

  // The arena the task packs into, lent by the thread that runs it; set before Run.
  void set_arena(ScratchArena* arena) { arena_ = arena; }
  ScratchArena* arena() const { return arena_; }

 private:
  ScratchArena* arena_ = nullptr;
};

enum WorkerState : int32_t { kStarting = 0, kIdle = 1, kBusy = 2, kExiting = 3 };

// The spin budget of a waiter before it sleeps, in no-operation instructions executed in
// blocks of 256.
constexpr int64_t kMaxSpinNops = 32000000;

// Returns the value of `variable` once it differs from old_value: spins for up to
// kMaxSpinNops, then sleeps on `cond` under `mutex` (the writers change the variable while
// holding `mutex` and signal `cond`).
template <typename T>
T WaitForChange(const std::atomic<T>& variable, T old_value, CondVar* cond, Mutex* mutex);

class CountdownLatch {
 public:
  CountdownLatch() = default;
  CountdownLatch(const CountdownLatch&) = delete;
  CountdownLatch& operator=(const CountdownLatch&) = delete;

  void Reset(uint64_t n);
  void CountDown();
  // Returns when the count is 0.
  void Wait();

  uint64_t initial() const { return initial_; }

 private:
  CondVar cond_;
  Mutex mutex_;
  std::atomic<uint64_t> count_{0};
  uint64_t initial_ = 0;
};

// pthread_create or a stand-in (tests make thread creation fail through it).
using ThreadCreateFunction = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

class QGemmWorker {
 public:
  // Starts the thread with default attributes; started() tells whether that succeeded.
  QGemmWorker(CountdownLatch* ready_counter, ThreadCreateFunction create);
  QGemmWorker(const QGemmWorker&) = delete;
  QGemmWorker& operator=(const QGemmWorker&) = delete;
  // Stops and joins the thread (if it started).
  ~QGemmWorker();

  bool started() const { return started_; }
  int32_t state() const { return state_.load(std::memory_order_acquire); }

  // Hands `task` over; the worker must be idle. The worker destroys it once it has run.
  void Start(std::unique_ptr<QGemmTask> task);
  // Aborts when the worker is exiting.
  void ChangeState(WorkerState new_state);

 private:
  static void* ThreadMain(void* self);
  void Loop();

  pthread_t thread_{};
  bool started_ = false;
  std::unique_ptr<QGemmTask> task_;
  CondVar state_cond_;
  Mutex state_mutex_;
  std::atomic<int32_t> state_{kStarting};
  ScratchArena arena_;
  CountdownLatch* ready_counter_;
};

class QGemmWorkerPool {
 public:
  QGemmWorkerPool() = default;
  QGemmWorkerPool(const QGemmWorkerPool&) = delete;
  QGemmWorkerPool& operator=(const QGemmWorkerPool&) = delete;
  // Joins every worker (DestroyWorkers).
  ~QGemmWorkerPool() { DestroyWorkers(); }

  // Makes the pool hold up to n workers, all idle, before it returns; returns how many it
  // holds, which is below n only when a thread could not be created (that worker is dropped
  // and not waited for).
  int32_t EnsureWorkers(int32_t n);
  // Hands a task to worker i, which must be idle; its arena is lent to the task.
  void StartWorker(int32_t i, std::unique_ptr<QGemmTask> task);
  // Waits until every worker handed a task since the last Reset has finished it.
  CountdownLatch* ready_counter() { return &ready_counter_; }

  // Stops, joins and deletes the workers in creation order.
  void DestroyWorkers();

  int32_t size() const { return static_cast<int32_t>(workers_.size()); }
  const QGemmWorker& worker(int32_t i) const { return *workers_[i]; }

  void set_thread_create_for_testing(ThreadCreateFunction create) { create_ = create; }

 private:
  std::vector<std::unique_ptr<QGemmWorker>> workers_;
  CountdownLatch ready_counter_;
  ThreadCreateFunction create_ = pthread_create;
};

namespace internal {
// Executes 256 no-operation instructions.
void SpinNops256();
}  // namespace internal

template <typename T>
T WaitForChange(const std::atomic<T>& variable, T old_value, CondVar* cond, Mutex* mutex) {
  T v = variable.load(std::memory_order_acquire);
  if (v != old_value) return v;
  for (int64_t spent = 0; spent < kMaxSpinNops; spent += 256) {
    internal::SpinNops256();
    v = variable.load(std::memory_order_acquire);
    if (v != old_value) return v;
  }
  MutexLock lock(mutex);
  while ((v = variable.load(std::memory_order_acquire)) == old_value) cond->Wait(mutex);
  return v;
}

}  // namespace zud::gemm

#endif  // ZUD_GEMM_WORKER_POOL_H_
