// LoadComputeGraph: the loading path for model files from outside. It builds a ComputeGraph
// from a parsed ComputeGraphProto (and its tensor pack) and checks it end to end before
// anything can abort: the graph's structure and RNN states, the parameters and their source,
// the tensor pack's bounds, that every operator's type is registered, each layer's parameters,
// and, given the input shapes, the shapes every layer would meet and the memory of a run. A
// model that fails any check is a Status with the failed check's detail code
// (detail_codes.h); one that passes runs without reaching those checks' fatal forms.
#ifndef ZUD_LEARNING_WHARLE_MODEL_LOADER_H_
#define ZUD_LEARNING_WHARLE_MODEL_LOADER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "learning/wharle/compute_graph.h"
#include "util/statusor.h"

namespace zud {
namespace wharle {

struct ModelLoadOptions {
  // When not empty, the graph's tensor_pack_path must be a relative path without ".." and is
  // read under this directory; when empty it is opened as given.
  std::string tensor_pack_root;
  // The pack's bytes held by the caller (16-byte aligned, outliving the graph) instead of the
  // file the graph names.
  const uint8_t* pack_bytes = nullptr;
  size_t pack_length = 0;
  // The shapes of the graph's inputs, in order; empty: the layer shape checks are skipped.
  std::vector<TensorShape> input_shapes;
  // The most that the RNN states without data of a graph may ask for together, in elements
  // (a state with data is bounded by the file itself).
  int64_t max_dataless_state = int64_t{1} << 24;
};

// With input shapes the loader follows every tensor's shape through the operators and
// refuses a model whose run would not fit its budgets (model_loader.cc): a tensor or a layer's
// working buffer beyond one limit is kGraphTensorBudget, more live at once than another is
// kGraphLiveBudget, and an operator without shape checks or reading a tensor of unknown shape
// is kGraphShapeUnknown. Storage the pool cannot supply on the way (parameters, RNN states) is
// kTensorAllocation. `output_shapes`, when given and input shapes are, receives the shape of
// each graph output in output order (an output of unknown shape is kGraphShapeUnknown).
StatusOr<std::unique_ptr<ComputeGraph>> LoadComputeGraph(
    const ComputeGraphProto& proto, const ModelLoadOptions& options,
    std::vector<TensorShape>* output_shapes = nullptr);

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_MODEL_LOADER_H_
