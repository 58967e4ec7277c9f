/*
 * Checks 8-bit matrix products and the machinery that runs them: thread counts, row slices, worker
 * reuse and what happens when threads cannot be created. RandomOperands makes repeatable inputs,
 * and NaiveProduct computes the expected bytes for comparison with Multiply, which goes through
 * the global context, or with RunOn, which drives RunParallelGemm on a context owned by the test.
 * Multiply sets the global thread limit under the global lock before its product, so a limit left
 * by an earlier test does not matter. Tests that expect exact worker counts use their own context,
 * since the global one may hold workers from earlier tests.
 */
#include "gemm/qgemm.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <vector>

#include "gemm/qgemm_driver.h"
#include "gtest/gtest.h"

namespace zud::gemm {
namespace {

struct Operands {
  int32_t rows, cols, depth;
  std::vector<uint8_t> lhs, rhs;  // row-major rows x depth; column-major depth x cols
};

// The same seed gives the same operands on every run. The left bytes are drawn before the right
// ones from one generator, so changing the left size changes the right operand as well.
Operands RandomOperands(int32_t rows, int32_t cols, int32_t depth, uint32_t seed) {
  std::mt19937 rng(seed);
  Operands o{rows, cols, depth, std::vector<uint8_t>(size_t(rows) * depth),
             std::vector<uint8_t>(size_t(cols) * depth)};
  for (uint8_t& b : o.lhs) b = uint8_t(rng());
  for (uint8_t& b : o.rhs) b = uint8_t(rng());
  return o;
}

// The naive triple loop with the pipeline of QGemmMultiply, column-major result.
std::vector<uint8_t> NaiveProduct(const Operands& o, int32_t lhs_offset, int32_t rhs_offset,
                                  int32_t result_offset, int32_t result_mult) {
  std::vector<uint8_t> out(size_t(o.rows) * o.cols);
  for (int32_t c = 0; c < o.cols; ++c) {
    for (int32_t r = 0; r < o.rows; ++r) {
      int64_t acc = 0;
      for (int32_t d = 0; d < o.depth; ++d) {
        acc += (int64_t{o.lhs[size_t(r) * o.depth + d]} + lhs_offset) *
               (int64_t{o.rhs[size_t(c) * o.depth + d]} + rhs_offset);
      }
      // The sum is exact in 64 bits and is reduced modulo 2^32 here, which matches accumulators
      // that wrap at 32 bits.
      const int32_t s = int32_t(uint32_t(uint64_t(acc)));
      // The offset is added before the multiplication and both wrap; the rounding shift and the
      // clamp to 0..255 follow. Another order would give other bytes.
      const int32_t scaled = WrapMul(WrapAdd(s, result_offset), result_mult);
      out[size_t(c) * o.rows + r] = SaturateToUint8(RoundingShift(scaled, kQGemmResultShift));
    }
  }
  return out;
}

std::vector<uint8_t> Multiply(const Operands& o, bool row_major, int32_t bit_depth,
                              int32_t lhs_offset, int32_t rhs_offset, int32_t result_offset,
                              int32_t result_mult, int32_t max_threads = 1) {
  {
    MutexLock lock(QGemmGlobalLock());
    QGemmGlobalContext()->max_threads = max_threads;
  }
  // The operands and the result are stored without padding: both operand strides are the depth,
  // and the result stride is the length of one row or one column.
  std::vector<uint8_t> out(size_t(o.rows) * o.cols, 0xA7);
  QGemmMultiply(row_major, o.rows, o.cols, o.depth, o.lhs.data(), lhs_offset, o.depth, o.rhs.data(),
                rhs_offset, o.depth, out.data(), result_offset, result_mult,
                row_major ? o.cols : o.rows, bit_depth);
  return out;
}

// Moves element (r, c) from r * cols + c to c * rows + r. In a 2x3 matrix, element (0, 2) goes
// from index 2 to index 4.
std::vector<uint8_t> Transposed(const std::vector<uint8_t>& row_major, int32_t rows, int32_t cols) {
  std::vector<uint8_t> out(row_major.size());
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) out[size_t(c) * rows + r] = row_major[size_t(r) * cols + c];
  return out;
}

TEST(QGemmTest, OneByOneByOneOf255) {
  struct Case {
    int32_t result_offset, result_mult;
    uint8_t want;
  };
  // 65025 * 32 + 2^20 >> 21 = 1; 65025 * 10000 >> 21 = 310 saturates; (65025 - 200000) * 32 = -2.
  const Case cases[] = {{0, 32, 1}, {0, 10000, 255}, {-200000, 32, 0}};
  const Operands o{1, 1, 1, {255}, {255}};
  for (const Case& c : cases) {
    for (bool row_major : {false, true}) {
      for (int32_t bits : {0, 1}) {
        EXPECT_EQ(Multiply(o, row_major, bits, 0, 0, c.result_offset, c.result_mult)[0], c.want)
            << c.result_mult << " " << row_major << " " << bits;
      }
    }
  }
}

TEST(QGemmTest, EightBitProductsEqualTheNaiveTripleLoop) {
  struct Shape {
    int32_t rows, cols, depth;
  };
  // The sizes leave uneven remainders: 13 rows are one more than 12, 10 columns two more than 8,
  // and 37 rows unpacked as one block by the vector form split into 16 + 16 + 4 + 1.
  const Shape shapes[] = {{1, 1, 1}, {5, 1, 7}, {13, 10, 17}, {37, 24, 100}, {64, 9, 500}};
  uint32_t seed = 1;
  for (const Shape& s : shapes) {
    const Operands o = RandomOperands(s.rows, s.cols, s.depth, seed++);
    const int32_t lhs_offset = -100, rhs_offset = 37;
    const std::vector<uint8_t> want = NaiveProduct(o, lhs_offset, rhs_offset, 20000, 3000);
    // The limit is an upper bound. By the row rule in the ChooseThreadCount table, the 1x1x1 shape
    // still runs on one thread.
    for (int32_t threads : {1, 3}) {
      EXPECT_EQ(Multiply(o, false, 0, lhs_offset, rhs_offset, 20000, 3000, threads), want);
      EXPECT_EQ(Transposed(Multiply(o, true, 0, lhs_offset, rhs_offset, 20000, 3000, threads),
                           s.rows, s.cols),
                want);
    }
  }
}

TEST(QGemmTest, RequantisesFrom100By100ButNot99By99) {
  EXPECT_TRUE(RequantizationPays(100, 100));
  EXPECT_FALSE(RequantizationPays(99, 99));
  EXPECT_FALSE(RequantizationPays(100000, 1));
  EXPECT_TRUE(RequantizationPays(INT32_MAX, INT32_MAX));  // no 32-bit wrap
  const Operands small = RandomOperands(99, 99, 64, 99);
  // Equal bytes at bit depths 1 and 0 show that the 99x99 product stayed on 8-bit operands. At
  // 100x100 the bytes must differ, because operands reduced to 7 and 5 bits lose precision;
  // equality there would mean that the reduction did not happen.
  EXPECT_EQ(Multiply(small, false, 1, -128, -128, 0, 9000),
            Multiply(small, false, 0, -128, -128, 0, 9000));
  const Operands large = RandomOperands(100, 100, 64, 100);
  EXPECT_NE(Multiply(large, false, 1, -128, -128, 0, 9000),
            Multiply(large, false, 0, -128, -128, 0, 9000));
}

TEST(QGemmTest, SingleColumnAtBitDepth1RunsOnEightBits) {
  const Operands o = RandomOperands(500, 1, 300, 5);
  // A single column does not pay for requantisation however many rows there are, so bit depth 1
  // has to match the exact 8-bit result and not an approximation of it.
  EXPECT_EQ(Multiply(o, false, 1, -3, -128, 0, 600), NaiveProduct(o, -3, -128, 0, 600));
}

TEST(QGemmTest, RowAndColumnMajorResultsAreTransposedCopies) {
  // Both dimensions exceed 100, so bit depth 1 is tested at a size where operands are reduced.
  // NaiveProduct cannot serve as the reference there, and the two result orders are compared with
  // each other instead.
  const Operands o = RandomOperands(120, 110, 400, 7);
  for (int32_t bits : {0, 1}) {
    for (int32_t threads : {1, 4}) {
      EXPECT_EQ(Transposed(Multiply(o, true, bits, 10, -20, -500000, 2000, threads), 120, 110),
                Multiply(o, false, bits, 10, -20, -500000, 2000, threads));
    }
  }
}

TEST(QGemmTest, ZeroDimensionLeavesTheResultAndStartsNoThread) {
  int32_t workers_before;
  {
    MutexLock lock(QGemmGlobalLock());
    QGemmGlobalContext()->max_threads = 8;
    // The count is compared before and after, not with 0, because earlier tests may have left
    // workers in the global context.
    workers_before = QGemmGlobalContext()->workers.size();
  }
  uint8_t result[4] = {1, 2, 3, 4};
  const uint8_t lhs[4] = {}, rhs[4] = {};
  for (int zero = 0; zero < 3; ++zero) {
    // The buffers hold four bytes while the other two dimensions are 2000, so the call must return
    // before touching any element. With depth 0 the result is not even filled with the value of an
    // empty sum, which would be 0 here.
    QGemmMultiply(false, zero == 0 ? 0 : 2000, zero == 1 ? 0 : 2000, zero == 2 ? 0 : 2000, lhs, 0,
                  1, rhs, 0, 1, result, 0, 1, 1, 0);
  }
  EXPECT_EQ(result[0] + result[1] + result[2] + result[3], 10);
  MutexLock lock(QGemmGlobalLock());
  EXPECT_EQ(QGemmGlobalContext()->workers.size(), workers_before);
}

// Death tests run first, before any worker thread exists, so the forking style is safe.
TEST(QGemmDeathTest, UnknownBitDepthAborts) {
  uint8_t result = 0;
  const uint8_t one = 1;
  EXPECT_DEATH(QGemmMultiply(false, 1, 1, 1, &one, 0, 1, &one, 0, 1, &result, 0, 1, 1, 2),
               "bit depth 2");
}

TEST(ChooseThreadCountTest, Table) {
  struct Case {
    int32_t max_threads, rows, cols, depth, want;
  };
  const Case cases[] = {
      {8, 16, 1000, 1000, 1},  // (16 + 15) / 16 = 1
      {8, 17, 1000, 1000, 2},
      {4, 100, 1000, 1000, 4},  // min(4, 7)
      {8, 1000, 1, 131, 1},     // 131,000 multiply-adds: under two threads' work
      {8, 1000, 2, 66, 2},      // 132,000: two threads
      {1, 1000, 1000, 1000, 1},
      {-5, 1000, 1000, 1000, 1},                  // negative counts as 1
      {64, INT32_MAX, INT32_MAX, INT32_MAX, 64},  // no overflow of the work estimate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseThreadCount(c.max_threads, c.rows, c.cols, c.depth), c.want)
        << c.max_threads << " " << c.rows << " " << c.cols << " " << c.depth;
  }
  // sysconf returns -1 on failure, hence the floor of 1. The count is of configured processors,
  // not those currently online, and the library has to use the same count for the next line to
  // hold.
  const int32_t processors = std::max<int32_t>(1, int32_t(sysconf(_SC_NPROCESSORS_CONF)));
  // A limit of 0 stands for one thread per processor. 16,000 rows allow (16000 + 15) / 16 = 1000
  // threads, which is the other bound in the minimum.
  EXPECT_EQ(ChooseThreadCount(0, 16 * 1000, 1000, 1000), std::min(processors, 1000));
}

TEST(ParallelGemmTest, HundredRowsOnFourThreadsAreSliced36242416) {
  EXPECT_EQ(ChooseThreadCount(4, 100, 1000, 1000), 4);
  int32_t start = 0;
  std::vector<int32_t> slices;
  for (int32_t t = 0; t < 4; ++t) {
    // The ends are 36, 60, 84 and 100: the even cuts 25, 50 and 75 rounded up to multiples of 12,
    // then the row count itself. Each slice starts where the previous one ended, so no row is
    // skipped or done twice.
    const int32_t end = SliceEnd(100, t, 4);
    slices.push_back(end - start);
    start = end;
  }
  EXPECT_EQ(slices, (std::vector<int32_t>{36, 24, 24, 16}));
}

// RunParallelGemm on a context of the test's own: 8/8, column-major result.
std::vector<uint8_t> RunOn(QGemmContext* context, const Operands& o) {
  std::vector<uint8_t> out(size_t(o.rows) * o.cols, 0xA7);
  const NeonKernel12x8 kernel;
  RunParallelGemm<QGemmBitDepth::kLhs8Rhs8>(
      context, kernel,
      MatrixView<const uint8_t, MapOrder::kRowMajor>{o.lhs.data(), o.rows, o.depth, o.depth},
      MatrixView<const uint8_t, MapOrder::kColMajor>{o.rhs.data(), o.depth, o.cols, o.depth},
      MatrixView<uint8_t, MapOrder::kColMajor>{out.data(), o.rows, o.cols, o.rows},
      ConstantOffset{-128, o.rows}, ConstantOffset{5, o.cols},
      OutputPipeline<ScaleToUint8Stage>{{0, 4000, kQGemmResultShift}, {}});
  return out;
}

// These offsets and this multiplier repeat the constants inside RunOn; change them together.
std::vector<uint8_t> Expected(const Operands& o) { return NaiveProduct(o, -128, 5, 0, 4000); }

TEST(ParallelGemmTest, WorkersAreCreatedOnceAndReused) {
  const Operands o = RandomOperands(100, 40, 300, 11);
  const std::vector<uint8_t> want = Expected(o);
  QGemmContext context;
  context.max_threads = 1;
  EXPECT_EQ(RunOn(&context, o), want);
  EXPECT_EQ(context.workers.size(), 0);  // max_threads 1 creates none
  context.max_threads = 4;
  EXPECT_EQ(RunOn(&context, o), want);
  // The calling thread does a share of the work, so a limit of 4 needs three workers. 100 rows
  // would allow (100 + 15) / 16 = 7 threads, so the limit decides.
  EXPECT_EQ(context.workers.size(), 3);
  context.max_threads = 2;
  EXPECT_EQ(RunOn(&context, o), want);
  EXPECT_EQ(context.workers.size(), 3);  // the extra workers stay idle
  // A worker still busy here would mean that RunParallelGemm returned before its tasks were
  // finished.
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(context.workers.worker(i).state(), kIdle);
  DestroyQGemmContext(&context);
  EXPECT_EQ(context.workers.size(), 0);
  EXPECT_EQ(context.arena.capacity(), 0u);
  EXPECT_EQ(context.task_arena.capacity(), 0u);
  context.max_threads = 3;
  EXPECT_EQ(RunOn(&context, o), want);  // a destroyed context starts afresh
  EXPECT_EQ(context.workers.size(), 2);
}

std::atomic<int> create_calls{0};
// Calls 0, 2 and 4 create a thread, calls 1 and 3 fail. Like pthread_create, it returns the error
// code and does not set errno.
int FailEverySecondCreate(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                          void* arg) {
  if (create_calls.fetch_add(1) % 2 == 1) return EAGAIN;
  return pthread_create(thread, attr, start, arg);
}
int FailEveryCreate(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST(ParallelGemmTest, ThreadsThatCannotBeCreatedLeaveTheWorkToTheOthers) {
  const Operands o = RandomOperands(200, 30, 200, 12);
  const std::vector<uint8_t> want = Expected(o);
  {
    QGemmContext context;
    context.workers.set_thread_create_for_testing(FailEveryCreate);
    context.max_threads = 6;
    EXPECT_EQ(RunOn(&context, o), want);
    EXPECT_EQ(context.workers.size(), 0);
  }
  QGemmContext context;
  // The counter is global; starting it at 0 makes the first creation succeed, which the lower
  // bound of one worker relies on.
  create_calls = 0;
  context.workers.set_thread_create_for_testing(FailEverySecondCreate);
  context.max_threads = 6;
  EXPECT_EQ(RunOn(&context, o), want);
  EXPECT_GE(context.workers.size(), 1);
  // A limit of 6 asks for five workers. Giving up at the first failure leaves one, trying all five
  // leaves three, and the bounds accept both.
  EXPECT_LT(context.workers.size(), 5);
  DestroyQGemmContext(&context);
}

}  // namespace
}  // namespace zud::gemm
