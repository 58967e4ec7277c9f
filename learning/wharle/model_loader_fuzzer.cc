// Fuzz target of the model loader: the input is a 4-byte little-endian graph length, the
// ComputeGraphProto bytes and the tensor pack bytes, which the loader walks in memory exactly
// as it walks a mapped pack file.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "learning/wharle/model_loader.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/tensor_pack.h"

namespace {

using namespace zud::wharle;  // NOLINT

// A layer type whose checks pass shapes through, so the shape walk runs too.
EngineCheck SameShapes(const OperatorProto&, const std::vector<TensorShape>& in,
                       std::vector<TensorShape>* out) {
  if (!in.empty()) out->push_back(in[0]);
  return EngineCheck();
}

struct AlignedBytes {
  explicit AlignedBytes(size_t n)
      : data(static_cast<uint8_t*>(::operator new(n == 0 ? 1 : n, std::align_val_t(16)))) {}
  ~AlignedBytes() { ::operator delete(data, std::align_val_t(16)); }
  uint8_t* data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    LayerRegistry::Get().Register("Same", [](const OperatorProto&) -> std::unique_ptr<Layer> {
      return nullptr;
    }, {nullptr, &SameShapes});
    return true;
  }();
  (void)registered;
  if (size < 4) return 0;
  uint32_t graph_length;
  std::memcpy(&graph_length, data, 4);
  data += 4;
  size -= 4;
  if (graph_length > size) graph_length = static_cast<uint32_t>(size);
  ComputeGraphProto proto;
  if (!proto.ParseFromArray(data, static_cast<int>(graph_length))) return 0;
  const size_t pack_length = size - graph_length;
  AlignedBytes pack(pack_length);
  if (pack_length > 0) std::memcpy(pack.data, data + graph_length, pack_length);

  std::vector<TensorPackEntry> entries;
  ParseTensorPack(pack.data, pack_length, &entries);

  ModelLoadOptions options;
  options.pack_bytes = pack.data;
  options.pack_length = pack_length;
  LoadComputeGraph(proto, options);
  for (int i = 0; i < proto.input_names_size(); ++i) options.input_shapes.push_back({1, 2, 3, 4});
  LoadComputeGraph(proto, options);
  return 0;
}
