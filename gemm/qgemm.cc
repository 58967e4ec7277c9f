/*
 * Turns the runtime choices of a quantised product into one compile-time instantiation of the
 * driver. QGemmMultiply takes the process-wide lock, checks its arguments, wraps the raw pointers
 * in views and picks the result order; DispatchBits then fixes the bit depth and WithKernelFor the
 * kernel, and RunParallelGemm does the work. The driver calls back into ChooseThreadCount and
 * SliceEnd to split the rows. RunPerChannelGemm joins at the kernel step, on its caller's context
 * and without the lock.
 */
#include "gemm/qgemm.h"

#include <unistd.h>

#include "base/logging.h"
#include "gemm/kernel.h"
#include "gemm/qgemm_driver.h"

namespace zud::gemm {
namespace {

int32_t ConfiguredProcessors() {
  // Queried once, on the first call; sysconf returns -1 on failure, which counts as one processor.
  static const int32_t count = [] {
    const long n = sysconf(_SC_NPROCESSORS_CONF);
    return n < 1 ? 1 : static_cast<int32_t>(std::min<long>(n, INT32_MAX));
  }();
  return count;
}

// Calls fn with the kernel for `cols` columns, built on this stack: 12x8 unless cols is 1.
template <typename Fn>
void WithKernelFor(int32_t cols, Fn&& fn) {
  // The kernel dies when fn returns, yet worker tasks hold a reference to it. This works because
  // RunParallelGemm waits on its latch before returning, so fn must leave no work running.
  if (cols != 1) {
    const NeonKernel12x8 kernel;
    fn(kernel);
  } else {
    const NeonKernel4Nx1 kernel;
    fn(kernel);
  }
}

template <typename ResultView>
void DispatchBits(QGemmContext* context, bool requantise,
                  const MatrixView<const uint8_t, MapOrder::kRowMajor>& lhs,
                  const MatrixView<const uint8_t, MapOrder::kColMajor>& rhs,
                  const ResultView& result, const ConstantOffset& lhs_offset,
                  const ConstantOffset& rhs_offset,
                  const OutputPipeline<ScaleToUint8Stage>& pipeline) {
  WithKernelFor(rhs.cols, [&](const QGemmKernel& kernel) {
    if (requantise) {
      RunParallelGemm<QGemmBitDepth::kLhs7Rhs5>(context, kernel, lhs, rhs, result, lhs_offset,
                                                rhs_offset, pipeline);
    } else {
      RunParallelGemm<QGemmBitDepth::kLhs8Rhs8>(context, kernel, lhs, rhs, result, lhs_offset,
                                                rhs_offset, pipeline);
    }
  });
}

}  // namespace

int32_t ChooseThreadCount(int32_t max_threads, int32_t rows, int32_t cols, int32_t depth) {
  // A negative count would reach the latch as a huge unsigned value.
  int64_t n = max_threads < 0 ? 1 : max_threads;
  if (n == 0) n = ConfiguredProcessors();
  // One thread per started 16 rows: 100 rows allow 115 / 16 = 7. The sum is 64-bit because rows +
  // 15 can pass INT32_MAX.
  int64_t t = std::min<int64_t>(n, (int64_t{rows} + 15) / 16);
  if (t <= 1) return static_cast<int32_t>(std::max<int64_t>(t, 1));
  // Two 31-bit factors fit in 64 bits; the third can take the product to 93.
  const unsigned __int128 work =
      static_cast<unsigned __int128>(static_cast<uint64_t>(std::max(rows, 0)) *
                                     static_cast<uint64_t>(std::max(cols, 0))) *
      static_cast<uint64_t>(std::max(depth, 0));
  // 64 x 64 x 64 gives 262,144 >> 16 = 4 threads at most; work below 65,536 gives 0, raised to 1
  // at the end.
  const unsigned __int128 per_thread = work >> 16;
  if (per_thread < static_cast<unsigned __int128>(t)) t = static_cast<int64_t>(per_thread);
  return static_cast<int32_t>(std::max<int64_t>(t, 1));
}

// 100 rows over 3 threads end at 36, 72 and 100. The last share is rows itself, so no row is left
// over. Rounding can empty a later slice (10 rows over 2 threads end at 10 and 10), which the
// driver skips.
int32_t SliceEnd(int32_t rows, int32_t t, int32_t threads) {
  const int64_t share = int64_t{rows} * (t + 1) / threads;
  return static_cast<int32_t>(std::min<int64_t>(rows, (share + 11) / 12 * 12));
}

// Square results qualify from 100 x 100 up; with 50 or fewer rows or columns none does.
bool RequantizationPays(int32_t rows, int32_t cols) {
  return 2 * int64_t{rows} * cols >= 100 * (int64_t{rows} + cols);
}

void DestroyQGemmContext(QGemmContext* context) {
  context->workers.DestroyWorkers();
  context->task_arena.Release();
  context->arena.Release();
}

Mutex* QGemmGlobalLock() {
  static Mutex lock(kLinkerInitialized);
  return &lock;
}

QGemmContext* QGemmGlobalContext() {
  // Never destroyed: its workers may outlive every static destructor.
  static QGemmContext* const context = new QGemmContext;
  return context;
}

void QGemmMultiply(bool result_row_major, int32_t rows, int32_t cols, int32_t depth,
                   const uint8_t* lhs, int32_t lhs_offset, int32_t lhs_stride, const uint8_t* rhs,
                   int32_t rhs_offset, int32_t rhs_stride, uint8_t* result, int32_t result_offset,
                   int32_t result_mult_int, int32_t result_stride, int32_t bit_depth) {
  MutexLock lock(QGemmGlobalLock());
  QGemmContext* context = QGemmGlobalContext();
  // Tested before the zero-dimension return, so a bad bit depth aborts even for an empty product.
  if (bit_depth != static_cast<int32_t>(QGemmBitDepth::kLhs8Rhs8) &&
      bit_depth != static_cast<int32_t>(QGemmBitDepth::kLhs7Rhs5)) {
    LOG(FATAL) << "unknown quantised product bit depth " << bit_depth;
  }
  if (rows == 0 || cols == 0 || depth == 0) return;
  CHECK(rows > 0 && cols > 0 && depth > 0);
  const MatrixView<const uint8_t, MapOrder::kRowMajor> lhs_view{lhs, rows, depth, lhs_stride};
  const MatrixView<const uint8_t, MapOrder::kColMajor> rhs_view{rhs, depth, cols, rhs_stride};
  const ConstantOffset lhs_off{lhs_offset, rows};
  const ConstantOffset rhs_off{rhs_offset, cols};
  const OutputPipeline<ScaleToUint8Stage> pipeline{
      {result_offset, result_mult_int, kQGemmResultShift}, {}};
  const bool requantise =
      bit_depth == static_cast<int32_t>(QGemmBitDepth::kLhs7Rhs5) && RequantizationPays(rows, cols);
  if (result_row_major) {
    const MatrixView<uint8_t, MapOrder::kRowMajor> out{result, rows, cols, result_stride};
    DispatchBits(context, requantise, lhs_view, rhs_view, out, lhs_off, rhs_off, pipeline);
  } else {
    const MatrixView<uint8_t, MapOrder::kColMajor> out{result, rows, cols, result_stride};
    DispatchBits(context, requantise, lhs_view, rhs_view, out, lhs_off, rhs_off, pipeline);
  }
}

void RunPerChannelGemm(QGemmContext* context,
                       const MatrixView<const uint8_t, MapOrder::kRowMajor>& lhs,
                       const MatrixView<const uint8_t, MapOrder::kColMajor>& rhs,
                       const MatrixView<uint8_t, MapOrder::kColMajor>& result,
                       const PerRowOffset& lhs_offset, const ConstantOffset& rhs_offset,
                       const OutputPipeline<PerRowScaleToUint8Stage>& pipeline) {
  // Must come before the driver, whose CHECK aborts on a zero dimension. Depth is taken from
  // lhs.cols, so rhs.rows has to match it.
  if (lhs.rows == 0 || rhs.cols == 0 || lhs.cols == 0) return;
  WithKernelFor(rhs.cols, [&](const QGemmKernel& kernel) {
    RunParallelGemm<QGemmBitDepth::kLhs8Rhs8>(context, kernel, lhs, rhs, result, lhs_offset,
                                              rhs_offset, pipeline);
  });
}

}  // namespace zud::gemm
