// Time of a "Conv" layer run (patch building, the product and the bias) beside the bare Eigen
// product of the same matrix shape (positions × K by channels × K), so that the share of the
// patch matrix shows. SAME padding, batch 1.
//
// Arguments: height, width, input depth, output channels, kernel side, threads, mode (0 float,
// 6 on 8-bit buffers with ranges recorded in the operator). Counter "GOP/s": 2 · positions ·
// channels · K per run.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <Eigen/Core>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "learning/wharle/eight_bit_products.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/settings.h"
#include "learning/wharle/threaded_gemm.h"

namespace zud {
namespace wharle {
namespace {

using RowMajorMatrix = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

// The seed is fixed, so each run works on the same numbers. They lie in [-1, 1), inside the input
// range of -1 to 1 that the Conv operator records for the 8-bit mode.
std::unique_ptr<GenericTensor> RandomTensor(int b, int h, int w, int d, uint32_t seed) {
  auto holder = std::make_unique<GenericTensor>();
  Tensor<float>* t = holder->GetOrCreate<float>();
  t->Resize(b, h, w, d);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  for (int i = 0; i < t->count(); ++i) t->data()[i] = uniform(random);
  return holder;
}

// Each of the positions · channels · k products counts as one multiplication and one addition. For
// 28 × 28 positions, 32 channels and k = 3 · 3 · 32 = 288 that is 14450688 operations, or about
// 0.0145 GOP per run. The flag multiplies by the iterations and divides by the time.
void SetOps(benchmark::State& state, int64_t positions, int64_t channels, int64_t k) {
  state.counters["GOP/s"] = benchmark::Counter(2.0 * positions * channels * k * 1e-9,
                                               benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ConvLayer(benchmark::State& state) {
  // The benchmark function is called again for each argument set and while the iteration count is
  // being estimated. The static initialiser keeps the registration to the first call.
  static const bool registered = [] {
    RegisterLayerFactories();
    InstallEightBitProducts();
    return true;
  }();
  (void)registered;
  const int h = state.range(0), w = state.range(1), d = state.range(2), m = state.range(3);
  const int k = state.range(4);
  SetNumThreadsSetting(state.range(5));
  SetMatrixProductMode(state.range(6));
  OperatorProto proto;
  proto.set_type("Conv");
  proto.add_outputs("out");
  proto.MutableExtension(Local2DConnection::ext)->set_padding_mode(Local2DConnection::PADDING_SAME);
  // One range for the data and one for the filter; the bias gets none.
  for (float v : {-1.0f, -1.0f}) proto.add_input_min(v);
  for (float v : {1.0f, 1.0f}) proto.add_input_max(v);
  proto.add_output_min(-8);
  proto.add_output_max(8);
  std::unique_ptr<Layer> layer = LayerRegistry::Get().CreateLayer(proto);
  std::unique_ptr<GenericTensor> data = RandomTensor(1, h, w, d, 1);
  // The batch of a filter tensor is the number of output channels, here m.
  std::unique_ptr<GenericTensor> filter = RandomTensor(m, k, k, d, 2);
  std::unique_ptr<GenericTensor> bias = RandomTensor(1, 1, 1, m, 3);
  GenericTensor output;
  std::vector<GenericTensor*> in = {data.get(), filter.get(), bias.get()};
  std::vector<GenericTensor*> out = {&output};
  for (auto _ : state) {
    layer->Compute(in, &out);
    benchmark::DoNotOptimize(output.Get<float>()->data());
  }
  // SAME padding without an explicit stride gives one output position per input pixel, so the
  // positions are h · w, the same count as in the Eigen benchmark.
  SetOps(state, int64_t{h} * w, m, int64_t{k} * k * d);
  // Both settings outlive this call, so they go back to 0 for the benchmarks that follow.
  SetMatrixProductMode(0);
  SetNumThreadsSetting(0);
}

void BM_EigenProduct(benchmark::State& state) {
  // The arguments have the same order as for the Conv benchmark, without threads and mode: height,
  // width, depth, channels, kernel side.
  const int64_t positions = state.range(0) * state.range(1), m = state.range(3);
  const int64_t k = state.range(4) * state.range(4) * state.range(2);
  const RowMajorMatrix a = RowMajorMatrix::Random(positions, k);
  const RowMajorMatrix b = RowMajorMatrix::Random(m, k);
  RowMajorMatrix c(positions, m);
  for (auto _ : state) {
    // noalias() lets Eigen write straight into c. Without it the product would go to a temporary
    // first, and its copy would be part of the time.
    c.noalias() = a * b.transpose();
    benchmark::DoNotOptimize(c.data());
  }
  SetOps(state, positions, m, k);
}

void ConvShapes(benchmark::internal::Benchmark* b) {
  // At least 2, so that the list {1, threads} never measures the same case twice on a machine with
  // one processor. It also covers a sysconf that returns -1.
  const int threads = static_cast<int>(std::max(2L, sysconf(_SC_NPROCESSORS_ONLN)));
  for (const auto& shape : std::vector<std::vector<int64_t>>{
           {28, 28, 32, 32, 3}, {56, 56, 64, 64, 3}, {56, 56, 64, 64, 1}, {112, 112, 64, 128, 3}}) {
    // Four shapes, two thread counts and two modes make 16 runs.
    for (int64_t t : {1, threads}) {
      for (int64_t mode : {0, 6}) {
        std::vector<int64_t> args = shape;
        args.push_back(t);
        args.push_back(mode);
        b->Args(args);
      }
    }
  }
}

// The same shapes as in ConvShapes; the two lists must stay equal, or the Conv and Eigen rows
// can't be compared.
void EigenShapes(benchmark::internal::Benchmark* b) {
  for (const auto& shape : std::vector<std::vector<int64_t>>{
           {28, 28, 32, 32, 3}, {56, 56, 64, 64, 3}, {56, 56, 64, 64, 1}, {112, 112, 64, 128, 3}}) {
    b->Args(shape);
  }
}

// Wall time, because the layer may work on several threads and the CPU time of the calling thread
// would leave out the rest.
BENCHMARK(BM_ConvLayer)->Apply(ConvShapes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EigenProduct)->Apply(EigenShapes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wharle
}  // namespace zud

