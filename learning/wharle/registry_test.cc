// The layer registry: lookup by exact type name, replacement, and the fatal text for an
// unknown type.
#include "learning/wharle/registry.h"

#include <memory>

#include "gtest/gtest.h"

namespace zud {
namespace wharle {
namespace {

// A layer that computes nothing; its mark tells which factory built it.
class MarkLayer : public Layer {
 public:
  MarkLayer(const OperatorProto& proto, int mark) : Layer(proto), mark_(mark) {}
  void Compute(const std::vector<GenericTensor*>& in, std::vector<GenericTensor*>* out) override {
  }
  int mark() const { return mark_; }

 private:
  int mark_;
};

std::unique_ptr<Layer> First(const OperatorProto& proto) {
  return std::make_unique<MarkLayer>(proto, 1);
}
std::unique_ptr<Layer> Second(const OperatorProto& proto) {
  return std::make_unique<MarkLayer>(proto, 2);
}

TEST(LayerRegistryTest, LaterRegistrationReplacesAndLayersKeepTheirOperator) {
  LayerRegistry& registry = LayerRegistry::Get();
  EXPECT_EQ(&registry, &LayerRegistry::Get());
  registry.Register("SoftmaxActivation", &First);
  // Taken after the first registration, so the comparison holds whatever other names are
  // registered.
  const size_t size = registry.size();
  registry.Register("SoftmaxActivation", &Second);
  EXPECT_EQ(registry.size(), size);
  OperatorProto proto;
  proto.set_type("SoftmaxActivation");
  proto.add_inputs("x");
  std::unique_ptr<Layer> layer = registry.CreateLayer(proto);
  // The cast is valid because both factories build a MarkLayer. Mark 2 shows that the second
  // registration won.
  EXPECT_EQ(static_cast<MarkLayer*>(layer.get())->mark(), 2);
  EXPECT_EQ(layer->proto().inputs(0), "x");
  // Not null even though no checks were passed: the pointer leads to the entry's default Checks,
  // whose members are null. Null itself means an unknown name.
  EXPECT_NE(registry.FindChecks("SoftmaxActivation"), nullptr);
  EXPECT_EQ(registry.FindChecks("Softmax"), nullptr);
}

// The registered name begins with the one asked for, so a prefix match would wrongly succeed. The
// pattern accepts any source line number.
TEST(LayerRegistryDeathTest, UnknownTypeIsFatalNamingIt) {
  LayerRegistry::Get().Register("SoftmaxActivation", &First);
  OperatorProto proto;
  proto.set_type("Softmax");
  EXPECT_DEATH(LayerRegistry::Get().CreateLayer(proto),
               "registry:[0-9]+ Check failed: registry_.count\\(key\\) != 0 Key Softmax not "
               "found.");
}

}  // namespace
}  // namespace wharle
}  // namespace zud
