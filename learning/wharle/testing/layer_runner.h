// Test helper: builds a layer from an operator through the registry, feeds it tensors made
// from value lists and keeps the outputs.
#ifndef ZUD_LEARNING_WHARLE_TESTING_LAYER_RUNNER_H_
#define ZUD_LEARNING_WHARLE_TESTING_LAYER_RUNNER_H_

#include <memory>
#include <string>
#include <vector>

#include "learning/wharle/layer.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/tensor.h"

namespace zud {
namespace wharle {

// A float tensor of the shape; `values` fills it (shorter lists leave zeros after them).
inline std::unique_ptr<GenericTensor> FloatTensor(int batch, int height, int width, int depth,
                                                  const std::vector<float>& values = {}) {
  auto holder = std::make_unique<GenericTensor>();
  Tensor<float>* tensor = holder->GetOrCreate<float>();
  tensor->Resize(batch, height, width, depth);
  std::fill_n(tensor->data(), tensor->count(), 0.0f);
  for (size_t i = 0; i < values.size() && i < static_cast<size_t>(tensor->count()); ++i) {
    tensor->data()[i] = values[i];
  }
  return holder;
}

// An operator of the type with `outputs` output names.
inline OperatorProto Operator(const std::string& type, int outputs = 1) {
  OperatorProto proto;
  proto.set_type(type);
  for (int i = 0; i < outputs; ++i) proto.add_outputs("out" + std::to_string(i));
  return proto;
}

class LayerRunner {
 public:
  // Runs the layer of the operator's type with as many outputs as the operator names.
  explicit LayerRunner(OperatorProto proto)
      : proto_(std::move(proto)), outputs_wanted_(proto_.outputs_size()) {}

  LayerRunner& Input(std::unique_ptr<GenericTensor> tensor) {
    inputs_.push_back(std::move(tensor));
    return *this;
  }
  Layer* layer() {
    if (layer_ == nullptr) layer_ = LayerRegistry::Get().CreateLayer(proto_);
    return layer_.get();
  }
  // Hands Compute another number of outputs than the operator names.
  void set_outputs(int count) { outputs_wanted_ = count; }

  // Runs Compute; the outputs stay until the next run.
  void Run() {
    Layer* l = layer();
    std::vector<GenericTensor*> in;
    for (auto& tensor : inputs_) in.push_back(tensor.get());
    outputs_.clear();
    std::vector<GenericTensor*> out;
    for (int i = 0; i < outputs_wanted_; ++i) {
      outputs_.push_back(std::make_unique<GenericTensor>());
      out.push_back(outputs_.back().get());
    }
    l->Compute(in, &out);
  }
  const Tensor<float>& output(int i = 0) const { return *outputs_[i]->Get<float>(); }
  std::vector<float> values(int i = 0) const {
    const Tensor<float>& t = output(i);
    return std::vector<float>(t.data(), t.data() + t.count());
  }
  GenericTensor* input(int i) { return inputs_[i].get(); }

 private:
  OperatorProto proto_;
  std::vector<std::unique_ptr<GenericTensor>> inputs_;
  std::vector<std::unique_ptr<GenericTensor>> outputs_;
  std::unique_ptr<Layer> layer_;
  int outputs_wanted_;
};

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_TESTING_LAYER_RUNNER_H_
