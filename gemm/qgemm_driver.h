// The drivers of one quantised product: the single-threaded blocked product and the parallel
// product over the context's workers, instantiated per bit depth, storage orders, offset kind
// and output pipeline.
//
// The caller must not run two products on one context at once; nothing here locks for it.
#ifndef ZUD_GEMM_QGEMM_DRIVER_H_
#define ZUD_GEMM_QGEMM_DRIVER_H_

#include <algorithm>
#include <cstdint>
#include <memory>

#include "base/logging.h"
#include "gemm/block_sizes.h"
#include "gemm/kernel.h"
#include "gemm/matrix_view.h"
#include "gemm/packed_panel.h"
#include "gemm/qgemm_context.h"
#include "gemm/scratch_arena.h"
#include "gemm/unpack.h"
#include "gemm/worker_pool.h"

namespace zud::gemm {

// Threads for a rows x cols x depth product: at most max_threads (0: the configured
// processors; negative counts as 1), at most one per 16 rows and one per 65,536
// multiply-adds, at least 1. The work estimate is computed without overflow.
int32_t ChooseThreadCount(int32_t max_threads, int32_t rows, int32_t cols, int32_t depth);

// The end row of slice t of `threads` slices: min(rows, RoundUp12(rows * (t + 1) / threads)).
int32_t SliceEnd(int32_t rows, int32_t t, int32_t threads);

namespace internal {

// The left rows r .. r + rows - 1 (all of depth) as a packing side.
template <MapOrder kOrder>
SideView LhsSide(const MatrixView<const uint8_t, kOrder>& lhs, int32_t r, int32_t rows) {
  if (kOrder == MapOrder::kRowMajor) {
    return {lhs.At(r, 0), rows, lhs.cols, lhs.stride, SideOrder::kWidthMajor};
  }
  return {lhs.At(r, 0), rows, lhs.cols, lhs.stride, SideOrder::kDepthMajor};
}

// The right columns c .. c + cols - 1 (all of depth) as a packing side.
template <MapOrder kOrder>
SideView RhsSide(const MatrixView<const uint8_t, kOrder>& rhs, int32_t c, int32_t cols) {
  if (kOrder == MapOrder::kColMajor) {
    return {rhs.At(0, c), cols, rhs.rows, rhs.stride, SideOrder::kWidthMajor};
  }
  return {rhs.At(0, c), cols, rhs.rows, rhs.stride, SideOrder::kDepthMajor};
}

// The share of the product of one thread: rows bounds.start_row .. of the left matrix against
// the shared right panel of one column block. Unpacks with the scalar form.
template <QGemmBitDepth kBits, typename LhsView, typename ResultView, typename LhsOffset,
          typename ScaleStage>
class PackedRhsTask final : public QGemmTask {
 public:
  PackedRhsTask(const QGemmKernel& kernel, const LhsView& lhs, const PackedPanel& rhs_panel,
                const ResultView& result, const BlockBounds& bounds, const LhsOffset* lhs_offset,
                const ConstantOffset* rhs_offset, const OutputPipeline<ScaleStage>* pipeline)
      : kernel_(kernel),
        lhs_(lhs),
        rhs_panel_(rhs_panel),
        result_(result),
        bounds_(bounds),
        lhs_offset_(lhs_offset),
        rhs_offset_(rhs_offset),
        pipeline_(pipeline) {}

  void Run() override {
    const int32_t depth = lhs_.cols;
    const BlockSizes sizes =
        BlockSizes::Choose(kernel_.shape(), bounds_.rows, bounds_.cols, depth, 1);
    ScratchArena* arena = this->arena();
    PackedPanel lhs_panel(PanelSide::kLhs, arena, sizes);
    PackedAccumulators acc(arena, &sizes);
    arena->Commit();
    for (int32_t c = 0; c < bounds_.cols; c += sizes.l2_cols) {
      const int32_t cs = std::min(sizes.l2_cols, bounds_.cols - c);
      for (int32_t r = 0; r < bounds_.rows; r += sizes.l2_rows) {
        const int32_t rs = std::min(sizes.l2_rows, bounds_.rows - r);
        PackPanel(&lhs_panel, LhsSide(lhs_, r, rs), LhsFormat(kBits));
        ComputePanels(kernel_, sizes, acc, &lhs_panel, &rhs_panel_, c, cs);
        UnpackBlock<UnpackForm::kScalar, kBits>(
            result_, {bounds_.start_row + r, bounds_.start_col + c, rs, cs}, acc.View(), depth,
            lhs_panel.Sums(), rhs_panel_.Sums() + c, *lhs_offset_, *rhs_offset_, *pipeline_);
      }
    }
    arena->Decommit();
  }

 private:
  const QGemmKernel& kernel_;
  LhsView lhs_;
  PackedPanel rhs_panel_;
  ResultView result_;
  BlockBounds bounds_;
  const LhsOffset* lhs_offset_;
  const ConstantOffset* rhs_offset_;
  const OutputPipeline<ScaleStage>* pipeline_;
};

}  // namespace internal

// The single-threaded product on context->arena. Column-major results are unpacked by the
// vector form.
template <QGemmBitDepth kBits, typename LhsView, typename RhsView, typename ResultView,
          typename LhsOffset, typename ScaleStage>
void RunBlockedGemm(QGemmContext* context, const QGemmKernel& kernel, const LhsView& lhs,
                    const RhsView& rhs, const ResultView& result, const LhsOffset& lhs_offset,
                    const ConstantOffset& rhs_offset, const OutputPipeline<ScaleStage>& pipeline) {
  const int32_t rows = lhs.rows, depth = lhs.cols, cols = rhs.cols;
  const BlockSizes sizes = BlockSizes::Choose(kernel.shape(), rows, cols, depth, 1);
  ScratchArena* arena = &context->arena;
  PackedPanel lhs_panel(PanelSide::kLhs, arena, sizes);
  PackedPanel rhs_panel(PanelSide::kRhs, arena, sizes);
  PackedAccumulators acc(arena, &sizes);
  arena->Commit();
  const PackFormat lhs_format = LhsFormat(kBits);
  const PackFormat rhs_format = RhsFormat(kernel.shape(), kBits);
  // An equality test: when the rounded column block is wider than the matrix, the right side
  // is packed again for every row block.
  const bool pack_rhs_once = sizes.l2_cols == cols;
  if (pack_rhs_once) PackPanel(&rhs_panel, internal::RhsSide(rhs, 0, cols), rhs_format);
  for (int32_t r = 0; r < rows; r += sizes.l2_rows) {
    const int32_t rs = std::min(sizes.l2_rows, rows - r);
    PackPanel(&lhs_panel, internal::LhsSide(lhs, r, rs), lhs_format);
    for (int32_t c = 0; c < cols; c += sizes.l2_cols) {
      const int32_t cs = std::min(sizes.l2_cols, cols - c);
      if (!pack_rhs_once) PackPanel(&rhs_panel, internal::RhsSide(rhs, c, cs), rhs_format);
      ComputePanels(kernel, sizes, acc, &lhs_panel, &rhs_panel, 0, sizes.l2_cols);
      UnpackBlock<UnpackForm::kVector, kBits>(result, {r, c, rs, cs}, acc.View(), depth,
                                              lhs_panel.Sums(), rhs_panel.Sums(), lhs_offset,
                                              rhs_offset, pipeline);
    }
  }
  arena->Decommit();
}

// One product on `context`: single-threaded when ChooseThreadCount gives 1 (or no worker
// thread can be had), otherwise split by rows among the workers and the calling thread, the
// right panel packed once per column block and shared. rows, cols and depth are at least 1.
template <QGemmBitDepth kBits, typename LhsView, typename RhsView, typename ResultView,
          typename LhsOffset, typename ScaleStage>
void RunParallelGemm(QGemmContext* context, const QGemmKernel& kernel, const LhsView& lhs,
                     const RhsView& rhs, const ResultView& result, const LhsOffset& lhs_offset,
                     const ConstantOffset& rhs_offset, const OutputPipeline<ScaleStage>& pipeline) {
  const int32_t rows = lhs.rows, depth = lhs.cols, cols = rhs.cols;
  CHECK(rows > 0 && cols > 0 && depth > 0);
  int32_t threads = ChooseThreadCount(context->max_threads, rows, cols, depth);
  int32_t workers = threads > 1 ? context->workers.EnsureWorkers(threads - 1) : 0;
  if (workers == 0) {
    RunBlockedGemm<kBits>(context, kernel, lhs, rhs, result, lhs_offset, rhs_offset, pipeline);
    return;
  }
  // Threads that could not be created leave their share to the others.
  threads = workers + 1;
  using Task = internal::PackedRhsTask<kBits, LhsView, ResultView, LhsOffset, ScaleStage>;
  // The thread argument counts the workers, not the caller.
  const BlockSizes sizes = BlockSizes::Choose(kernel.shape(), rows, cols, depth, workers);
  PackedPanel rhs_panel(PanelSide::kRhs, &context->arena, sizes);
  context->arena.Commit();
  const PackFormat rhs_format = RhsFormat(kernel.shape(), kBits);
  CountdownLatch* latch = context->workers.ready_counter();
  for (int32_t c = 0; c < cols; c += sizes.l2_cols) {
    const int32_t cs = std::min(sizes.l2_cols, cols - c);
    PackPanel(&rhs_panel, internal::RhsSide(rhs, c, cs), rhs_format);
    latch->Reset(static_cast<uint64_t>(workers));
    int32_t next = 0;
    for (int32_t t = 0; t < threads; ++t) {
      const int32_t start = next;
      next = SliceEnd(rows, t, threads);
      const int32_t block_rows = next - start;
      if (block_rows <= 0) {
        if (t < workers) latch->CountDown();
        continue;
      }
      auto task = std::make_unique<Task>(kernel, lhs.Block(start, 0, block_rows, depth), rhs_panel,
                                         result, BlockBounds{start, c, block_rows, cs}, &lhs_offset,
                                         &rhs_offset, &pipeline);
      if (t < workers) {
        context->workers.StartWorker(t, std::move(task));
      } else {
        task->set_arena(&context->task_arena);
        task->Run();
      }
    }
    latch->Wait();
  }
  context->arena.Decommit();
}

}  // namespace zud::gemm

#endif  // ZUD_GEMM_QGEMM_DRIVER_H_
