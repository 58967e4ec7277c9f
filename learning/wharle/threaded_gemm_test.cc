// The threaded product: how products are cut, that the halves give the single-threaded
// result, when the pool is used, and the thread count from WHARLE_NUM_THREADS.
#include "learning/wharle/threaded_gemm.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/settings.h"

namespace zud {
namespace wharle {
namespace {

using Pieces = std::vector<std::pair<int, int>>;

TEST(ThreadedGemmTest, PlanCutsTheSplitDimensionInTwo) {
  const struct {
    const char* name;
    int m, n, k, threads;
    Pieces pieces;
  } cases[] = {
      {"99999 on the caller", 3, 33333, 1, 2, {}},
      {"100000 on the pool", 2, 50000, 1, 2, {{0, 1}, {1, 2}}},
      {"m = 7", 7, 1000, 100, 2, {{0, 4}, {4, 7}}},
      {"m = 8", 8, 1000, 100, 4, {{0, 4}, {4, 8}}},
      {"m = 1 splits n = 5", 1, 5, 100000, 2, {{0, 3}, {3, 5}}},
      {"one thread", 7, 1000, 100, 1, {}},
      {"negative thread count", 7, 1000, 100, -3, {}},
      {"m = 1 and n = 1", 1, 1, 1 << 20, 8, {}},
      {"product wrapping to 0", 65536, 65536, 1, 2, {}},
      {"product wrapping to 65536", 65536, 65537, 1, 2, {}},
      {"product wrapping negative", 32768, 65536, 1, 2, {}},
      {"product wrapping to 2^31 - 1", 1, 2147483647, 1, 2,
       {{0, 1073741824}, {1073741824, 2147483647}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlanThreadedGemm(c.m, c.n, c.k, c.threads), c.pieces);
  }
}

struct Product {
  int m, n, k;
  std::vector<float> a, b;
  std::vector<float> Run(void (*run)(const GemmOperand&, const GemmOperand&,
                                     const GemmOperand&)) const {
    std::vector<float> c(static_cast<size_t>(m) * n, -1);
    run(MakeGemmOperand(k, m, a.data(), nullptr), MakeGemmOperand(k, n, b.data(), nullptr),
        MakeGemmOperand(n, m, c.data(), nullptr));
    return c;
  }
};

Product RandomProduct(int m, int n, int k, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-1, 1);
  Product p{m, n, k, std::vector<float>(static_cast<size_t>(m) * k),
            std::vector<float>(static_cast<size_t>(n) * k)};
  for (float& v : p.a) v = uniform(random);
  for (float& v : p.b) v = uniform(random);
  return p;
}

TEST(ThreadedGemmTest, HalvesGiveTheSingleThreadedResult) {
  SetNumThreadsSetting(2);
  for (int mode : {1, 0}) {
    SetMatrixProductMode(mode);
    for (const Product& p : {RandomProduct(7, 120, 130, 1), RandomProduct(1, 5, 100000, 2),
                             RandomProduct(64, 64, 64, 3), RandomProduct(1, 333, 400, 4)}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " m " << p.m << " n " << p.n);
      ASSERT_FALSE(PlanThreadedGemm(p.m, p.n, p.k, 2).empty());
      const std::vector<float> alone = p.Run(&GemmDispatch);
      const std::vector<float> threaded = p.Run(&RunGemm);
      if (mode == 1) {
        EXPECT_EQ(threaded, alone);  // the same loop per element
      } else {
        for (size_t i = 0; i < alone.size(); ++i) EXPECT_NEAR(threaded[i], alone[i], 1e-3);
      }
    }
  }
  EXPECT_EQ(ThreadedGemmWorkerCount(), 2);
  SetMatrixProductMode(0);
  SetNumThreadsSetting(0);
}

// Layers on several threads start products at once: the threaded ones take turns on the
// pool, the small ones run on their callers, and every result is the single-threaded one.
TEST(ThreadedGemmTest, ConcurrentCallersShareThePool) {
  SetNumThreadsSetting(2);
  SetMatrixProductMode(1);
  const std::vector<Product> products = {RandomProduct(7, 120, 130, 11),
                                         RandomProduct(1, 333, 400, 12),
                                         RandomProduct(3, 4, 5, 13)};
  std::vector<std::vector<float>> expected;
  for (const Product& p : products) expected.push_back(p.Run(&GemmDispatch));
  constexpr int kCallers = 4;
  std::vector<int> mismatches(kCallers, 0);
  std::vector<std::thread> callers;
  for (int t = 0; t < kCallers; ++t) {
    callers.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        const size_t i = static_cast<size_t>(t + round) % products.size();
        if (products[i].Run(&RunGemm) != expected[i]) ++mismatches[t];
      }
    });
  }
  for (std::thread& caller : callers) caller.join();
  EXPECT_EQ(mismatches, std::vector<int>(kCallers, 0));
  EXPECT_EQ(ThreadedGemmWorkerCount(), 2);
  SetMatrixProductMode(0);
  SetNumThreadsSetting(0);
}

TEST(ThreadedGemmTest, ContextModeTravelsWithTheHalves) {
  SetNumThreadsSetting(2);
  const Product p = RandomProduct(8, 100, 200, 5);
  const std::vector<float> expected = p.Run(&GemmDispatch);
  std::vector<float> threaded;
  {
    SetMatrixProductMode(8);  // computes nothing; the run settings below override it
    ScopedRunSettings run;
    run.set_mode(1);
    threaded = p.Run(&ThreadedGemm);
  }
  SetMatrixProductMode(0);
  SetNumThreadsSetting(0);
  {
    ScopedRunSettings run;
    run.set_mode(1);
    EXPECT_EQ(threaded, p.Run(&GemmDispatch));
  }
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(threaded[i], expected[i], 1e-3);
}

// The 8-bit modes never use the pool: the hook sees the calling thread.
pthread_t hook_thread;
TEST(ThreadedGemmTest, EightBitModesRunOnTheCaller) {
  QuantizedProductHooks hooks;
  hooks.from_floats = [](int, int, int, const float*, const float*, float*, int, float, float,
                         float, float, float, float) { hook_thread = pthread_self(); };
  InstallQuantizedProductHooks(hooks);
  SetNumThreadsSetting(2);
  const Product p = RandomProduct(64, 64, 64, 6);
  for (int mode : {6, 7}) {
    SetMatrixProductMode(mode);
    hook_thread = pthread_t();
    p.Run(&RunGemm);
    EXPECT_TRUE(pthread_equal(hook_thread, pthread_self()));
  }
  SetMatrixProductMode(0);
  SetNumThreadsSetting(0);
  InstallQuantizedProductHooks(QuantizedProductHooks());
}

// Each value in a fresh process, since the thread count is read once per process.
TEST(NumThreadsDeathTest, EnvironmentVariableIsReadOnceAndParsedLoosely) {
  // The default death-test style forks without re-running the binary, which also works under
  // a user-mode emulator; death tests run before the others, so the forked child's setting has
  // not been read yet.
  const int processors = static_cast<int>(sysconf(_SC_NPROCESSORS_CONF));
  const struct {
    const char* value;
    int expected;
  } cases[] = {{"1", 1}, {"0", processors}, {"x", processors}, {"-3", -3},
               {"99999999999", 2147483647}, {"7threads", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EXIT(
        {
          setenv("WHARLE_NUM_THREADS", c.value, 1);
          const bool right = NumThreads() == c.expected;
          setenv("WHARLE_NUM_THREADS", "5", 1);
          std::exit(right && NumThreads() == c.expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
  }
  EXPECT_EXIT(
      {
        unsetenv("WHARLE_NUM_THREADS");
        SetNumThreadsSetting(3);
        std::exit(NumThreads() == 3 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A child forked while the pool has its workers (a death test, after a threaded product in
// the parent) has none of those threads: it must exit without waiting for them. The alarm
// turns a hang into a failure.
TEST(ThreadedGemmForkDeathTest, ForkedChildExitsWithoutTheParentsWorkers) {
  SetNumThreadsSetting(2);
  const Product p = RandomProduct(64, 64, 64, 9);
  const std::vector<float> threaded = p.Run(&ThreadedGemm);
  SetNumThreadsSetting(0);
  ASSERT_EQ(ThreadedGemmWorkerCount(), 2);
  EXPECT_EQ(threaded.size(), 64u * 64u);
  EXPECT_EXIT(
      {
        alarm(10);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace wharle
}  // namespace zud
