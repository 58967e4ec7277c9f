#include "learning/wharle/model_loader.h"

#include <optional>
#include <unordered_map>

#include "learning/wharle/detail_codes.h"
#include "learning/wharle/layer_shapes_internal.h"
#include "learning/wharle/registry.h"

namespace zud {
namespace wharle {
namespace {

// What one run of a model may hold, in float elements: any one tensor or working buffer, and
// everything live at once (inputs, states, outputs not yet released, working buffers). A
// limit of ours, far above what image classifiers need (a 224 × 224 input's largest
// activation is about 2^22 elements, VGG-16's whole run with its patch matrices under 2^27),
// and far below what a few bytes of file could otherwise ask for (a resize layer's zoom or a
// concatenation that takes one input twice grows a tensor to 2^31 elements).
constexpr int64_t kMaxTensorElements = int64_t{1} << 26;  // 256 MiB of floats
constexpr int64_t kMaxLiveElements = int64_t{1} << 27;    // 512 MiB of floats

}  // namespace

class ComputeGraphLoader {
 public:
  static StatusOr<std::unique_ptr<ComputeGraph>> Load(const ComputeGraphProto& proto,
                                                      const ModelLoadOptions& options,
                                                      std::vector<TensorShape>* output_shapes) {
    std::unique_ptr<ComputeGraph> graph(new ComputeGraph);
    ZUD_RETURN_IF_ERROR(graph->Build(proto, options.max_dataless_state).ToStatus());
    if (!graph->rnn_init_states_.empty() && graph->input_names_.empty()) {
      return Status(kCodeFailure, kGraphStatesWithoutInput);
    }
    if (proto.param_names_size() > 0) {
      ZUD_RETURN_IF_ERROR(graph->LoadParamsFromSource(proto, &OpenPack, &options).ToStatus());
    }
    ZUD_RETURN_IF_ERROR(CheckLayers(*graph, options, output_shapes));
    return graph;
  }

 private:
  static bool PathStaysInRoot(const std::string& path) {
    if (path.empty() || path[0] == '/') return false;
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find('/', start);
      if (end == std::string::npos) end = path.size();
      if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
      start = end + 1;
    }
    return true;
  }

  static StatusOr<std::unique_ptr<TensorPack>> OpenPack(const std::string& path,
                                                        const void* context) {
    const auto& options = *static_cast<const ModelLoadOptions*>(context);
    if (options.pack_bytes != nullptr) {
      return TensorPack::OverBytes(options.pack_bytes, options.pack_length);
    }
    if (options.tensor_pack_root.empty()) return TensorPack::Open(path);
    if (!PathStaysInRoot(path)) return Status(kCodeFailure, kGraphPackPath);
    return TensorPack::Open(options.tensor_pack_root + "/" + path);
  }

  // Checks every operator's parameters and, given input shapes, the shapes it meets, the
  // tensors it makes and what the run holds at once, as a compute context would: inputs and
  // RNN states from the start, each output from its operator on, each working buffer until
  // the end, and (with free intermediates) each other tensor until its last reader.
  static Status CheckLayers(const ComputeGraph& graph, const ModelLoadOptions& options,
                            std::vector<TensorShape>* output_shapes) {
    const LayerRegistry& registry = LayerRegistry::Get();
    const bool with_shapes = !options.input_shapes.empty();
    if (with_shapes && options.input_shapes.size() != graph.input_names_.size()) {
      return Status(kCodeFailure, kGraphInputShapes);
    }
    // The shapes known so far; a name missing has an unknown shape.
    std::unordered_map<std::string, TensorShape> shapes;
    int64_t live = 0;
    auto hold = [&](const TensorShape& shape) -> Status {
      const int64_t count =
          ShapeElementCount(shape.batch, shape.height, shape.width, shape.depth);
      if (count > kMaxTensorElements) return Status(kCodeFailure, kGraphTensorBudget);
      live += count;
      return Status();
    };
    if (with_shapes) {
      for (size_t i = 0; i < options.input_shapes.size(); ++i) {
        const TensorShape& shape = options.input_shapes[i];
        if (ShapeElementCount(shape.batch, shape.height, shape.width, shape.depth) < 0) {
          return Status(kCodeFailure, kGraphInputShapes);
        }
        shapes[graph.input_names_[i]] = shape;
        ZUD_RETURN_IF_ERROR(hold(shape));
      }
      const int batch = options.input_shapes[0].batch;
      for (const auto& [name, holder] : graph.rnn_init_states_) {
        const Tensor<float>* state = holder->Get<float>();
        shapes[name] = {batch, state->height(), state->width(), state->depth()};
        ZUD_RETURN_IF_ERROR(hold(shapes[name]));
      }
      for (const auto& [name, holder] : graph.parameter_map_) {
        const TensorBase* tensor = holder->tensor();
        if (tensor == nullptr) continue;
        shapes[name] = {tensor->batch(), tensor->height(), tensor->width(), tensor->depth()};
      }
      if (live > kMaxLiveElements) return Status(kCodeFailure, kGraphLiveBudget);
    }
    std::unordered_map<std::string, int32_t> readers = graph.consumer_counts_;
    for (const OperatorProto& op : graph.operators_) {
      const LayerChecks* checks = registry.FindChecks(op.type());
      if (checks == nullptr) return Status(kCodeFailure, kLayerUnknownType);
      if (checks->parameters != nullptr) ZUD_RETURN_IF_ERROR(checks->parameters(op).ToStatus());
      if (!with_shapes) continue;
      // Without every shape the run cannot be bounded: a layer without shape checks, or an
      // input that no operator before wrote, is refused.
      if (checks->shapes == nullptr) return Status(kCodeFailure, kGraphShapeUnknown);
      std::vector<TensorShape> in;
      for (const std::string& name : op.inputs()) {
        auto it = shapes.find(name);
        if (it == shapes.end()) return Status(kCodeFailure, kGraphShapeUnknown);
        in.push_back(it->second);
      }
      std::vector<TensorShape> out;
      ZUD_RETURN_IF_ERROR(checks->shapes(op, in, &out).ToStatus());
      for (int i = 0; i < op.outputs_size(); ++i) {
        const std::string& name = op.outputs(i);
        if (static_cast<size_t>(i) < out.size()) {
          // Only an RNN state is written again; its new shape replaces the old one.
          if (auto it = shapes.find(name); it != shapes.end()) live -= CountOf(it->second);
          shapes[name] = out[i];
          ZUD_RETURN_IF_ERROR(hold(out[i]));
        } else {
          shapes.erase(name);
        }
      }
      if (checks->working_elements != nullptr) {
        const int64_t working = checks->working_elements(op, in);
        if (working > kMaxTensorElements) return Status(kCodeFailure, kGraphTensorBudget);
        live += working;
      }
      if (live > kMaxLiveElements) return Status(kCodeFailure, kGraphLiveBudget);
      if (!graph.free_intermediates_) continue;
      for (const std::string& name : op.inputs()) {
        if (graph.data_tensors_.count(name) == 0) continue;  // a parameter
        if (--readers[name] == 0) live -= CountOf(shapes[name]);
      }
    }
    if (with_shapes && output_shapes != nullptr) {
      for (const std::string& name : graph.output_names_) {
        auto it = shapes.find(name);
        if (it == shapes.end()) return Status(kCodeFailure, kGraphShapeUnknown);
        output_shapes->push_back(it->second);
      }
    }
    return Status();
  }
};

StatusOr<std::unique_ptr<ComputeGraph>> LoadComputeGraph(const ComputeGraphProto& proto,
                                                         const ModelLoadOptions& options,
                                                         std::vector<TensorShape>* output_shapes) {
  return ComputeGraphLoader::Load(proto, options, output_shapes);
}

}  // namespace wharle
}  // namespace zud
