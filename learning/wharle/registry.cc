#include "learning/wharle/registry.h"

#include "base/logging.h"
#include "learning/wharle/batch_normalization.h"
#include "learning/wharle/core_tensor_op.h"
#include "learning/wharle/depthwise_conv.h"
#include "learning/wharle/gemm_and_conv_default.h"
#include "learning/wharle/locally_connected.h"
#include "learning/wharle/lstm_base.h"

namespace zud {
namespace wharle {

LayerRegistry& LayerRegistry::Get() {
  static LayerRegistry* const registry = new LayerRegistry;
  return *registry;
}

void LayerRegistry::Register(const std::string& name, Factory factory, Checks checks) {
  registry_[name] = Entry{factory, checks};
}

std::unique_ptr<Layer> LayerRegistry::CreateLayer(const OperatorProto& proto) const {
  const std::string& key = proto.type();
  CHECK_AT(kRegistrySource, __LINE__, registry_.count(key) != 0)
      << "Key " << key << " not found.";
  return registry_.at(key).factory(proto);
}

const LayerRegistry::Checks* LayerRegistry::FindChecks(const std::string& name) const {
  auto it = registry_.find(name);
  return it == registry_.end() ? nullptr : &it->second.checks;
}

void RegisterLayerFactories() {
  // Each layer family registers its types here, in the order of the library's load:
  // "LSTM", "LocallyConnected", "Gemm", "Conv", "DepthwiseConv"; then the elementwise, shape,
  // pooling and normalisation types from "Copy" to "DepthwiseMax", the second group from
  // "Copy" to "ScaleAndBias" again, and "BatchNormalization" last.
  RegisterLstmLayer();
  RegisterLocallyConnectedLayer();
  RegisterGemmAndConvLayers();
  RegisterDepthwiseConvLayer();
  RegisterCoreTensorOps();
  RegisterBatchNormalizationLayer();
}

}  // namespace wharle
}  // namespace zud
