// Throughput of the quantised product beside Eigen's float product and Eigen's int32 product
// of widened operands on the same shapes, and the time of packing and unpacking alone.
//
// Arguments of every benchmark: rows, cols, depth, threads. Counters: "GOP/s" counts a
// multiply and an add per term (2 * rows * cols * depth per product).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <Eigen/Core>
#include <algorithm>
#include <random>
#include <vector>

#include "gemm/block_sizes.h"
#include "gemm/packed_panel.h"
#include "gemm/qgemm.h"
#include "gemm/qgemm_driver.h"
#include "gemm/scratch_arena.h"
#include "gemm/unpack.h"

namespace zud::gemm {
namespace {

// The fixed seed gives every run the same operands; the cast keeps the low 8 bits of each draw, so
// the full range 0 to 255 occurs.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> v(n);
  for (uint8_t& b : v) b = uint8_t(rng());
  return v;
}

// The counter is given the work of one iteration; the library multiplies it by the iteration count
// and divides by the elapsed time. A 64 x 64 x 64 product counts 524,288 operations. The leading
// 2.0 makes the whole product floating-point.
void SetOps(benchmark::State& state, int64_t rows, int64_t cols, int64_t depth) {
  state.counters["GOP/s"] = benchmark::Counter(2.0 * rows * cols * depth * 1e-9,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void QGemm(benchmark::State& state, int32_t bit_depth) {
  const int32_t rows = state.range(0), cols = state.range(1), depth = state.range(2);
  const std::vector<uint8_t> lhs = RandomBytes(size_t(rows) * depth, 1);
  const std::vector<uint8_t> rhs = RandomBytes(size_t(cols) * depth, 2);
  std::vector<uint8_t> result(size_t(rows) * cols);
  {
    // The braces release the lock before the timed loop, where QGemmMultiply takes it itself. The
    // limit stays in the process-wide context, so each run sets its own.
    MutexLock lock(QGemmGlobalLock());
    QGemmGlobalContext()->max_threads = state.range(3);
  }
  for (auto _ : state) {
    // Both operands are packed tightly with stride depth, and the result is column-major with
    // stride rows. The offsets of -128 centre the bytes on zero, and a multiplier of 100 under the
    // shift of 21 makes one output step about 20,972 accumulator units.
    QGemmMultiply(false, rows, cols, depth, lhs.data(), -128, depth, rhs.data(), -128, depth,
                  result.data(), 0, 100, rows, bit_depth);
    benchmark::DoNotOptimize(result.data());
  }
  SetOps(state, rows, cols, depth);
}
void BM_QGemm8(benchmark::State& state) { QGemm(state, 0); }
// Shapes that fail RequantizationPays run the same 8-bit path as BM_QGemm8: 64 x 64, 32 x 12544
// and 1000 x 1 among those listed.
void BM_QGemm75(benchmark::State& state) { QGemm(state, 1); }

template <typename Scalar>
void EigenProduct(benchmark::State& state) {
  using Matrix = Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>;
  const int64_t rows = state.range(0), cols = state.range(1), depth = state.range(2);
  // Has an effect only when Eigen is built with threading support.
  Eigen::setNbThreads(int(state.range(3)));
  // For int32_t the division by 2^23 brings any value into -256 to 255, so a term is at most
  // 65,536 and even a depth of 1152 sums far below overflow. For float it merely scales.
  const Matrix lhs =
      Matrix::Random(rows, depth).unaryExpr([](Scalar x) { return Scalar(x) / Scalar(1 << 23); });
  const Matrix rhs =
      Matrix::Random(depth, cols).unaryExpr([](Scalar x) { return Scalar(x) / Scalar(1 << 23); });
  Matrix result(rows, cols);
  for (auto _ : state) {
    // noalias writes straight into result, without a temporary, which is valid because neither
    // operand shares its storage.
    result.noalias() = lhs * rhs;
    benchmark::DoNotOptimize(result.data());
  }
  SetOps(state, rows, cols, depth);
}
void BM_EigenFloat(benchmark::State& state) { EigenProduct<float>(state); }
void BM_EigenInt32(benchmark::State& state) { EigenProduct<int32_t>(state); }

// Packing of the whole left and right matrices, block by block, as the single-threaded product
// does it (8 bits).
void BM_Pack(benchmark::State& state) {
  const int32_t rows = state.range(0), cols = state.range(1), depth = state.range(2);
  const std::vector<uint8_t> lhs = RandomBytes(size_t(rows) * depth, 1);
  const std::vector<uint8_t> rhs = RandomBytes(size_t(cols) * depth, 2);
  // The same choice as WithKernelFor, so the panels get the layout that the real product would
  // use.
  const KernelShape shape = cols == 1 ? KernelShape::k4Nx1 : KernelShape::k12x8;
  const BlockSizes sizes = BlockSizes::Choose(shape, rows, cols, depth, 1);
  ScratchArena arena;
  // As in RunBlockedGemm, both panels are set up on the arena before Commit, and packing starts
  // only after it.
  PackedPanel lhs_panel(PanelSide::kLhs, &arena, sizes);
  PackedPanel rhs_panel(PanelSide::kRhs, &arena, sizes);
  arena.Commit();
  const MatrixView<const uint8_t, MapOrder::kRowMajor> lhs_view{lhs.data(), rows, depth, depth};
  const MatrixView<const uint8_t, MapOrder::kColMajor> rhs_view{rhs.data(), depth, cols, depth};
  for (auto _ : state) {
    for (int32_t r = 0; r < rows; r += sizes.l2_rows) {
      PackPanel(&lhs_panel, internal::LhsSide(lhs_view, r, std::min(sizes.l2_rows, rows - r)),
                LhsFormat(QGemmBitDepth::kLhs8Rhs8));
    }
    // Each column block is packed once per iteration, whereas RunBlockedGemm packs them again for
    // every row block when l2_cols differs from cols.
    for (int32_t c = 0; c < cols; c += sizes.l2_cols) {
      PackPanel(&rhs_panel, internal::RhsSide(rhs_view, c, std::min(sizes.l2_cols, cols - c)),
                RhsFormat(shape, QGemmBitDepth::kLhs8Rhs8));
    }
    benchmark::DoNotOptimize(lhs_panel.Data());
  }
  arena.Decommit();
  // Counts the operations of the full product although none is executed, so the figure compares
  // directly with BM_QGemm8.
  SetOps(state, rows, cols, depth);
}

// Unpacking of every result element by the vector form (column-major, 8/8).
void BM_Unpack(benchmark::State& state) {
  const int32_t rows = state.range(0), cols = state.range(1), depth = state.range(2);
  std::vector<int32_t> acc(size_t(rows) * cols, 12345), lhs_sums(rows, 3000), rhs_sums(cols, 4000);
  std::vector<uint8_t> result(size_t(rows) * cols);
  const OutputPipeline<ScaleToUint8Stage> pipeline{{0, 100, kQGemmResultShift}, {}};
  for (auto _ : state) {
    // Handles the whole result as one block, where the blocked product calls this once per cache
    // block.
    UnpackBlock<UnpackForm::kVector, QGemmBitDepth::kLhs8Rhs8>(
        MatrixView<uint8_t, MapOrder::kColMajor>{result.data(), rows, cols, rows},
        {0, 0, rows, cols}, MatrixView<int32_t, MapOrder::kColMajor>{acc.data(), rows, cols, rows},
        depth, lhs_sums.data(), rhs_sums.data(), ConstantOffset{-128, rows},
        ConstantOffset{-128, cols}, pipeline);
    benchmark::DoNotOptimize(result.data());
  }
  SetOps(state, rows, cols, depth);
}

// Squares 64 .. 1024 and engine-like shapes (output channels x positions x depth).
void Shapes(benchmark::internal::Benchmark* b, bool threaded) {
  const std::vector<std::vector<int64_t>> shapes = {
      {64, 64, 64},    {128, 128, 128}, {256, 256, 256}, {512, 512, 512},  {1024, 1024, 1024},
      {32, 12544, 27}, {64, 3136, 288}, {128, 784, 576}, {256, 196, 1152}, {1000, 1, 1024},
  };
  // 1, 2, 4 and every configured processor.
  std::vector<int64_t> thread_counts = {1};
  if (threaded) {
    const int64_t n = std::max<long>(1, sysconf(_SC_NPROCESSORS_CONF));
    // Only counts up to n that exceed the last one are added, which keeps the list rising and free
    // of duplicates: 6 processors give 1, 2, 4, 6; 4 give 1, 2, 4; 3 give 1, 2, 3.
    for (int64_t t : {int64_t{2}, int64_t{4}, n}) {
      if (t <= n && t > thread_counts.back()) thread_counts.push_back(t);
    }
  }
  for (const auto& s : shapes) {
    // The order must match state.range(0) to range(3) in the benchmarks.
    for (int64_t threads : thread_counts) b->Args({s[0], s[1], s[2], threads});
  }
  // Wall-clock time is needed because CPU time would by default cover the main thread alone and
  // miss the workers.
  b->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.2);
}
// Apply passes nothing but the benchmark, so these two wrappers fix the flag.
void Threaded(benchmark::internal::Benchmark* b) { Shapes(b, true); }
void SingleThreaded(benchmark::internal::Benchmark* b) { Shapes(b, false); }

BENCHMARK(BM_QGemm8)->Apply(Threaded);
BENCHMARK(BM_QGemm75)->Apply(Threaded);
BENCHMARK(BM_EigenFloat)->Apply(Threaded);
BENCHMARK(BM_EigenInt32)->Apply(Threaded);
// Packing and unpacking run on the calling thread and ignore the thread argument, so further
// counts would repeat the same measurement.
BENCHMARK(BM_Pack)->Apply(SingleThreaded);
BENCHMARK(BM_Unpack)->Apply(SingleThreaded);

}  // namespace
}  // namespace zud::gemm
