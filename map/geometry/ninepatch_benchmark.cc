// Pixels per second of nine-patch renders to 256 x 256 from a 32 x 32 image with one stretch
// span per axis, and from a bordered 34 x 34 image with three spans per axis.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "map/geometry/ninepatch.h"

namespace zud {
namespace {

void AppendLittleEndian(std::vector<uint8_t>* out, int32_t value) {
  for (int i = 0; i < 4; ++i)
    out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
}

std::unique_ptr<Ninepatch> OneSpanPerAxis() {
  std::vector<uint8_t> chunk = {1, 2, 2, 0};
  for (int32_t v : {0, 0, 0, 0, 0, 0, 0, 8, 24, 8, 24}) AppendLittleEndian(&chunk, v);
  std::vector<uint32_t> pixels(32 * 32);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint32_t>(i);
  return Ninepatch::Create(pixels, 32, 32, chunk, 0);
}

std::unique_ptr<Ninepatch> BorderedThreeSpans() {
  constexpr int kSize = 34;
  std::vector<uint32_t> pixels(kSize * kSize, 0xFF808080u);
  for (int at : {3, 4, 5, 15, 16, 27, 28, 29}) {
    pixels[at] = 0xFF000000u;          // top: x stretch
    pixels[at * kSize] = 0xFF000000u;  // left: y stretch
  }
  return Ninepatch::Create(pixels, kSize, kSize, {}, 0);
}

void Render(benchmark::State& state, const Ninepatch& patch) {
  int width = 0, height = 0;
  patch.ComputeStretchedDimensions(256, 256, &width, &height);
  std::vector<uint32_t> out(static_cast<size_t>(width) * height);
  for (auto _ : state) {
    patch.RenderInto(256, 256, out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * width * height);
  state.counters["width"] = width;
  state.counters["height"] = height;
}

void BM_RenderOneSpanPerAxis(benchmark::State& state) { Render(state, *OneSpanPerAxis()); }
void BM_RenderBorderedThreeSpans(benchmark::State& state) { Render(state, *BorderedThreeSpans()); }

BENCHMARK(BM_RenderOneSpanPerAxis);
BENCHMARK(BM_RenderBorderedThreeSpans);

}  // namespace
}  // namespace zud
