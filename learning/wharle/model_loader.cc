#include "learning/wharle/model_loader.h"

#include <optional>
#include <unordered_map>

#include "learning/wharle/detail_codes.h"
#include "learning/wharle/registry.h"

namespace zud {
namespace wharle {

class ComputeGraphLoader {
 public:
  static StatusOr<std::unique_ptr<ComputeGraph>> Load(const ComputeGraphProto& proto,
                                                      const ModelLoadOptions& options) {
    std::unique_ptr<ComputeGraph> graph(new ComputeGraph);
    ZUD_RETURN_IF_ERROR(graph->Build(proto, options.max_dataless_state).ToStatus());
    if (!graph->rnn_init_states_.empty() && graph->input_names_.empty()) {
      return Status(kCodeFailure, kGraphStatesWithoutInput);
    }
    if (proto.param_names_size() > 0) {
      ZUD_RETURN_IF_ERROR(graph->LoadParamsFromSource(proto, &OpenPack, &options).ToStatus());
    }
    ZUD_RETURN_IF_ERROR(CheckLayers(*graph, options));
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

  static Status CheckLayers(const ComputeGraph& graph, const ModelLoadOptions& options) {
    const LayerRegistry& registry = LayerRegistry::Get();
    const bool with_shapes = !options.input_shapes.empty();
    if (with_shapes && options.input_shapes.size() != graph.input_names_.size()) {
      return Status(kCodeFailure, kGraphInputShapes);
    }
    // The shapes known so far; a name missing has an unknown shape.
    std::unordered_map<std::string, TensorShape> shapes;
    if (with_shapes) {
      for (size_t i = 0; i < options.input_shapes.size(); ++i) {
        const TensorShape& shape = options.input_shapes[i];
        if (ShapeElementCount(shape.batch, shape.height, shape.width, shape.depth) < 0) {
          return Status(kCodeFailure, kGraphInputShapes);
        }
        shapes[graph.input_names_[i]] = shape;
      }
      const int batch = options.input_shapes[0].batch;
      for (const auto& [name, holder] : graph.rnn_init_states_) {
        const Tensor<float>* state = holder->Get<float>();
        shapes[name] = {batch, state->height(), state->width(), state->depth()};
      }
      for (const auto& [name, holder] : graph.parameter_map_) {
        const TensorBase* tensor = holder->tensor();
        if (tensor == nullptr) continue;
        shapes[name] = {tensor->batch(), tensor->height(), tensor->width(), tensor->depth()};
      }
    }
    for (const OperatorProto& op : graph.operators_) {
      const LayerChecks* checks = registry.FindChecks(op.type());
      if (checks == nullptr) return Status(kCodeFailure, kLayerUnknownType);
      if (checks->parameters != nullptr) ZUD_RETURN_IF_ERROR(checks->parameters(op).ToStatus());
      if (!with_shapes) continue;
      std::vector<TensorShape> in;
      bool known = checks->shapes != nullptr;
      for (const std::string& name : op.inputs()) {
        auto it = shapes.find(name);
        if (it == shapes.end()) {
          known = false;
          break;
        }
        in.push_back(it->second);
      }
      if (!known) {
        for (const std::string& name : op.outputs()) shapes.erase(name);
        continue;
      }
      std::vector<TensorShape> out;
      ZUD_RETURN_IF_ERROR(checks->shapes(op, in, &out).ToStatus());
      for (int i = 0; i < op.outputs_size(); ++i) {
        if (static_cast<size_t>(i) < out.size()) {
          shapes[op.outputs(i)] = out[i];
        } else {
          shapes.erase(op.outputs(i));
        }
      }
    }
    return Status();
  }
};

StatusOr<std::unique_ptr<ComputeGraph>> LoadComputeGraph(const ComputeGraphProto& proto,
                                                         const ModelLoadOptions& options) {
  return ComputeGraphLoader::Load(proto, options);
}

}  // namespace wharle
}  // namespace zud
