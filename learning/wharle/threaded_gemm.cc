#include "learning/wharle/threaded_gemm.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "base/port/mutex.h"
#include "learning/wharle/settings.h"

namespace zud {
namespace wharle {
namespace {

constexpr int32_t kThreadingThreshold = 99999;

std::atomic<int> num_threads_setting{0};

int ThreadsFromEnvironmentOrProcessors() {
  const char* value = std::getenv("WHARLE_NUM_THREADS");
  if (value != nullptr) {
    // No end check: text that is no number parses as 0.
    const long parsed = std::strtol(value, nullptr, 10);
    const int threads = static_cast<int>(std::clamp<long>(parsed, INT_MIN, INT_MAX));
    if (threads != 0) return threads;
  }
  return static_cast<int>(sysconf(_SC_NPROCESSORS_CONF));
}

// One persistent worker: waits for a piece, computes it holding its mutex, reports it done.
struct Worker {
  Mutex mu;
  CondVar started_cv;
  CondVar work_cv;
  CondVar done_cv;
  bool started = false;
  bool has_work = false;
  bool done = true;
  int mode = 0;
  GemmOperand a, b, c;
  pthread_t thread{};
};

void* WorkerMain(void* arg) {
  Worker* worker = static_cast<Worker*>(arg);
  MutexLock lock(&worker->mu);
  worker->started = true;
  worker->started_cv.SignalAll();
  for (;;) {
    while (!worker->has_work) worker->work_cv.Wait(&worker->mu);
    const GemmOperand a = worker->a, b = worker->b, c = worker->c;
    GemmDispatchInMode(worker->mode, a, b, c);
    worker->has_work = false;
    worker->done = true;
    worker->done_cv.SignalAll();
  }
}

// The process's pool of at most two workers. It is never destroyed: a product may still run
// on another thread while the process exits, and a forked child (which has none of the
// parent's threads) must not wait for workers that do not exist there. The workers sleep on
// their conditions until the process ends.
class Pool {
 public:
  Pool() = default;
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void Run(int mode, const std::vector<std::pair<int, int>>& pieces, const GemmOperand& a,
           const GemmOperand& b, const GemmOperand& c) {
    MutexLock lock(&mu_);
    const int m = a.rows, k = a.columns;
    int next = 0;
    for (const auto& [start, end] : pieces) {
      GemmOperand pa = Piece(a), pb = Piece(b), pc = Piece(c);
      if (m > 1) {
        Advance(&pa, start * k, end - start, pa.columns);
        Advance(&pc, start * c.columns, end - start, pc.columns);
      } else {
        Advance(&pb, start * k, end - start, pb.columns);
        Advance(&pc, start, 1, end - start);
      }
      Worker* worker = WorkerAt(next);
      if (worker == nullptr) {
        // No thread could be started for this piece: the caller computes it.
        GemmDispatchInMode(mode, pa, pb, pc);
        continue;
      }
      MutexLock worker_lock(&worker->mu);
      worker->a = pa;
      worker->b = pb;
      worker->c = pc;
      worker->mode = mode;
      worker->done = false;
      worker->has_work = true;
      worker->work_cv.SignalAll();
      ++next;
    }
    for (auto& worker : workers_) {
      MutexLock worker_lock(&worker->mu);
      while (!worker->done) worker->done_cv.Wait(&worker->mu);
    }
  }

  int worker_count() {
    MutexLock lock(&mu_);
    return static_cast<int>(workers_.size());
  }

 private:
  // A piece keeps the operand's range but no per-row ranges.
  static GemmOperand Piece(const GemmOperand& operand) {
    GemmOperand piece = operand;
    piece.row_mins.clear();
    piece.row_maxs.clear();
    return piece;
  }

  static void Advance(GemmOperand* operand, int offset, int rows, int columns) {
    if (operand->float_data != nullptr) operand->float_data += offset;
    if (operand->eight_bit_data != nullptr) operand->eight_bit_data += offset;
    operand->rows = rows;
    operand->columns = columns;
  }

  // The worker at `index`, started when the list is shorter; null when it cannot be started.
  Worker* WorkerAt(int index) {
    if (index < static_cast<int>(workers_.size())) return workers_[index].get();
    auto worker = std::make_unique<Worker>();
    MutexLock lock(&worker->mu);
    if (pthread_create(&worker->thread, nullptr, &WorkerMain, worker.get()) != 0) return nullptr;
    while (!worker->started) worker->started_cv.Wait(&worker->mu);
    workers_.push_back(std::move(worker));
    return workers_.back().get();
  }

  Mutex mu_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

Pool& ThePool() {
  static Pool* const pool = new Pool;
  return *pool;
}

}  // namespace

int NumThreads() {
  const int setting = num_threads_setting.load(std::memory_order_relaxed);
  if (setting != 0) return setting;
  static const int threads = ThreadsFromEnvironmentOrProcessors();
  return threads;
}

void SetNumThreadsSetting(int threads) {
  num_threads_setting.store(threads, std::memory_order_relaxed);
}

std::vector<std::pair<int, int>> PlanThreadedGemm(int m, int n, int k, int threads) {
  const int split = m == 1 ? n : m;
  if (std::min(split, threads) < 2) return {};
  // k · m · n as the 32-bit signed product wraps it.
  const uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(k)) *
                           static_cast<uint32_t>(m) * static_cast<uint32_t>(n);
  if (static_cast<int32_t>(static_cast<uint32_t>(product)) <= kThreadingThreshold) return {};
  // (split + 1) / 2 without overflow; the second piece ends at the split dimension.
  const int half = split / 2 + split % 2;
  return {{0, half}, {half, split}};
}

void ThreadedGemm(const GemmOperand& a, const GemmOperand& b, const GemmOperand& c) {
  const std::vector<std::pair<int, int>> pieces =
      PlanThreadedGemm(a.rows, b.rows, a.columns, NumThreads());
  if (pieces.empty()) {
    const GemmOperand ca = a, cb = b, cc = c;
    GemmDispatch(ca, cb, cc);
    return;
  }
  ThePool().Run(MatrixProductMode(), pieces, a, b, c);
}

void RunGemm(const GemmOperand& a, const GemmOperand& b, const GemmOperand& c) {
  const int mode = MatrixProductMode();
  if (mode == 6 || mode == 7 || NumThreads() < 2) {
    const GemmOperand ca = a, cb = b, cc = c;
    GemmDispatch(ca, cb, cc);
    return;
  }
  ThreadedGemm(a, b, c);
}

int ThreadedGemmWorkerCount() { return ThePool().worker_count(); }

}  // namespace wharle
}  // namespace zud
