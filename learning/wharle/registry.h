// LayerRegistry: the process-wide map from layer type name (OperatorProto.type, compared as
// bytes) to the factory that builds a layer for an operator, with the checks the model loader
// asks before a layer is ever built. Filled by the load-time steps (RegisterLayerFactories)
// before any other use and only read afterwards, from any thread.
#ifndef ZUD_LEARNING_WHARLE_REGISTRY_H_
#define ZUD_LEARNING_WHARLE_REGISTRY_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/layer.h"

namespace zud {
namespace wharle {

// The source that the registry's fatal record names.
inline constexpr char kRegistrySource[] = "calyxen/learning/wharle/registry";

// What the model loader can ask about a layer type without building it. Either may be null.
struct LayerChecks {
  // The checks of the layer's constructor.
  EngineCheck (*parameters)(const OperatorProto& proto) = nullptr;
  // The checks of Compute for inputs of these shapes; fills the output shapes it would give.
  EngineCheck (*shapes)(const OperatorProto& proto, const std::vector<TensorShape>& in,
                        std::vector<TensorShape>* out) = nullptr;
  // The elements of the working buffer that the layer keeps, beyond its outputs, once it has
  // computed on inputs of these shapes (which passed `shapes`); null: none worth counting.
  int64_t (*working_elements)(const OperatorProto& proto,
                              const std::vector<TensorShape>& in) = nullptr;
};

class LayerRegistry {
 public:
  // Builds a layer for the operator; the caller owns it. Fatal on parameters the layer
  // refuses (the same conditions as LayerChecks::parameters).
  using Factory = std::unique_ptr<Layer> (*)(const OperatorProto& proto);
  using Checks = LayerChecks;

  // The registry, created on the first call and never deleted.
  static LayerRegistry& Get();

  // A later registration of a name replaces the earlier one.
  void Register(const std::string& name, Factory factory, Checks checks = Checks());
  // The layer of the operator's type; fatal "Key <type> not found." when none is registered.
  std::unique_ptr<Layer> CreateLayer(const OperatorProto& proto) const;
  // The checks of a registered type, or null when the type is unknown.
  const Checks* FindChecks(const std::string& name) const;
  size_t size() const { return registry_.size(); }

 private:
  struct Entry {
    Factory factory;
    Checks checks;
  };
  LayerRegistry() = default;

  std::unordered_map<std::string, Entry> registry_;
};

// Registers every layer type of the engine, in the library's load order. Run once by the
// load-time steps.
void RegisterLayerFactories();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_REGISTRY_H_
