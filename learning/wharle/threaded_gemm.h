// RunGemm, the layers' entry to the matrix product: it runs GemmDispatch on the calling thread
// or, for products large enough, hands two halves to the engine's pool of at most two
// persistent workers and waits for both. The pool is created on first use and its workers are
// stopped and joined at process exit. Threaded products are serialised by the pool's mutex;
// products below the thresholds run on their callers concurrently with anything else.
#ifndef ZUD_LEARNING_WHARLE_THREADED_GEMM_H_
#define ZUD_LEARNING_WHARLE_THREADED_GEMM_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "learning/wharle/gemm_dispatch.h"

namespace zud {
namespace wharle {

// The engine's thread count: the thread-count setting when it is not 0; else the value of
// WHARLE_NUM_THREADS, read and parsed (base 10, clamped to int32) on the first call, when it
// is not 0 (negative values included); else the number of configured processors.
int NumThreads();
void SetNumThreadsSetting(int threads);

// In modes 6 and 7, or with fewer than 2 threads, GemmDispatch on the calling thread; else
// ThreadedGemm.
void RunGemm(const GemmOperand& a, const GemmOperand& b, const GemmOperand& c);
// Splits the product over the pool when PlanThreadedGemm cuts it, else runs it on the caller.
// The halves run in the calling thread's matrix-product mode.
void ThreadedGemm(const GemmOperand& a, const GemmOperand& b, const GemmOperand& c);

// The pieces [start, end) of the split dimension (m, or n when m = 1) that a product of
// m × k by n × k is cut into on `threads` threads; empty when it runs on the caller: with a
// split dimension or thread count below 2, or when k · m · n, wrapped to 32-bit signed, is at
// most 99999.
std::vector<std::pair<int, int>> PlanThreadedGemm(int m, int n, int k, int threads);

// Workers the pool has started so far (0 before the first threaded product).
int ThreadedGemmWorkerCount();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_THREADED_GEMM_H_
