// Time of one classification of a 16 × 12 photo with the tiny classifier of the build tree
// (8 × 8 input, Conv, Relu, MaxPool, Gemm, SoftmaxActivation), on 1 and on several threads
// classifying at once with the one shared classifier.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "learning/wharle/eight_bit_products.h"
#include "learning/wharle/image_classifier.h"
#include "learning/wharle/registry.h"

namespace zud {
namespace wharle {
namespace {

// Null when the model cannot be read.
const ImageClassifier* TinyClassifier() {
  static const ImageClassifier* classifier = [] {
    RegisterLayerFactories();
    InstallEightBitProducts();
    auto* c = new ImageClassifier;
    std::string dir = ZUD_WHARLE_TINY_CLASSIFIER;
    if (!c->Initialize(dir + "/embedded.model", dir + "/labels.txt", 8, 128, 128, -1).ok()) {
      delete c;
      c = nullptr;
    }
    return c;
  }();
  return classifier;
}

void BM_ClassifyTinyModel(benchmark::State& state) {
  const ImageClassifier* classifier = TinyClassifier();
  if (classifier == nullptr) {
    state.SkipWithError("the tiny classifier cannot be read");
    return;
  }
  std::vector<uint8_t> photo(16 * 12 * 4);
  for (size_t i = 0; i < photo.size(); ++i) photo[i] = static_cast<uint8_t>(i * 37 % 251);
  for (auto _ : state) {
    benchmark::DoNotOptimize(classifier->Classify(photo.data(), 16 * 4, 16, 12));
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_ClassifyTinyModel)->ThreadRange(1, 8)->UseRealTime();

}  // namespace
}  // namespace wharle
}  // namespace zud
