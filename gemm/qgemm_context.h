// The context a quantised product runs on: its scratch arenas, its thread limit and its
// worker pool.
//
// A context serves one product at a time; the process-wide context is guarded by
// QGemmGlobalLock, a context that a caller owns by the caller.
#ifndef ZUD_GEMM_QGEMM_CONTEXT_H_
#define ZUD_GEMM_QGEMM_CONTEXT_H_

#include <cstdint>

#include "base/port/mutex.h"
#include "gemm/scratch_arena.h"
#include "gemm/worker_pool.h"

namespace zud::gemm {

struct QGemmContext {
  // The packed right panel of the parallel path, every block of the single-threaded path.
  ScratchArena arena;
  // The upper bound of the thread count; 0 means the number of configured processors.
  int32_t max_threads = 0;
  // The arena of the task that runs on the calling thread.
  ScratchArena task_arena;
  QGemmWorkerPool workers;
};

// Joins and deletes every worker of `context` (with their arenas), then frees the storage of
// task_arena and arena. The context stays usable (empty) afterwards; the process-wide context
// is never destroyed.
void DestroyQGemmContext(QGemmContext* context);

// The process-wide mutex of QGemmMultiply, usable from the first call on.
Mutex* QGemmGlobalLock();

// The process-wide context, created on the first call (max_threads 0, empty arenas, no
// workers) and never destroyed. Only while QGemmGlobalLock is held.
QGemmContext* QGemmGlobalContext() ZUD_REQUIRES(QGemmGlobalLock());

}  // namespace zud::gemm

#endif  // ZUD_GEMM_QGEMM_CONTEXT_H_
