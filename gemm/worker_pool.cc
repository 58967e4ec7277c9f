#include "gemm/worker_pool.h"

namespace zud::gemm {

namespace internal {
void SpinNops256() {
  for (int i = 0; i < 256 / 8; ++i) {
    asm volatile("nop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop\n\tnop");
  }
}
}  // namespace internal

void CountdownLatch::Reset(uint64_t n) {
  MutexLock lock(&mutex_);
  count_.store(n, std::memory_order_release);
  initial_ = n;
}

void CountdownLatch::CountDown() {
  MutexLock lock(&mutex_);
  const uint64_t count = count_.load(std::memory_order_relaxed);
  CHECK_GT(count, 0u);
  count_.store(count - 1, std::memory_order_release);
  if (count == 1) cond_.SignalAll();
}

void CountdownLatch::Wait() {
  uint64_t v;
  while ((v = count_.load(std::memory_order_acquire)) != 0) {
    WaitForChange(count_, v, &cond_, &mutex_);
  }
}

QGemmWorker::QGemmWorker(CountdownLatch* ready_counter, ThreadCreateFunction create)
    : ready_counter_(ready_counter) {
  started_ = create(&thread_, nullptr, &QGemmWorker::ThreadMain, this) == 0;
}

QGemmWorker::~QGemmWorker() {
  if (!started_) return;
  ChangeState(kExiting);
  CHECK_EQ(pthread_join(thread_, nullptr), 0);
  // A task handed over is always run before the worker sees kExiting.
  CHECK(task_ == nullptr);
}

void QGemmWorker::ChangeState(WorkerState new_state) {
  MutexLock lock(&state_mutex_);
  CHECK_LE(state_.load(std::memory_order_relaxed), kBusy) << "worker is exiting";
  state_.store(new_state, std::memory_order_release);
  state_cond_.SignalAll();
  // Lock order: the state mutex is held while the latch takes its own.
  if (new_state == kIdle) ready_counter_->CountDown();
}

void QGemmWorker::Start(std::unique_ptr<QGemmTask> task) {
  task->set_arena(&arena_);
  task_ = std::move(task);
  // The release store of the state publishes the task to the worker's acquire load.
  ChangeState(kBusy);
}

void* QGemmWorker::ThreadMain(void* self) {
  static_cast<QGemmWorker*>(self)->Loop();
  return nullptr;
}

void QGemmWorker::Loop() {
  ChangeState(kIdle);
  for (;;) {
    const int32_t s = WaitForChange(state_, int32_t{kIdle}, &state_cond_, &state_mutex_);
    if (s == kBusy) {
      task_->Run();
      task_.reset();
      ChangeState(kIdle);
      continue;
    }
    CHECK_EQ(s, kExiting) << "worker woken in state " << s;
    return;
  }
}

int32_t QGemmWorkerPool::EnsureWorkers(int32_t n) {
  const int32_t have = size();
  if (have >= n) return n;
  ready_counter_.Reset(static_cast<uint64_t>(n - have));
  for (int32_t i = have; i < n; ++i) {
    auto worker = std::make_unique<QGemmWorker>(&ready_counter_, create_);
    if (worker->started()) {
      workers_.push_back(std::move(worker));
    } else {
      // No thread will count this one down.
      ready_counter_.CountDown();
    }
  }
  ready_counter_.Wait();
  return size();
}

void QGemmWorkerPool::StartWorker(int32_t i, std::unique_ptr<QGemmTask> task) {
  CHECK_EQ(workers_[i]->state(), kIdle);
  workers_[i]->Start(std::move(task));
}

void QGemmWorkerPool::DestroyWorkers() {
  // Each worker's destructor changes its state to kExiting and joins its thread; its arena's
  // storage goes with it.
  for (auto& worker : workers_) worker.reset();
  workers_.clear();
  workers_.shrink_to_fit();
}

}  // namespace zud::gemm
