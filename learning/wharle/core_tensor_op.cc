/*
 * Fills the shared layer registry from one constant table, where each row ties an operator type
 * name to the function that builds its layer and to its checks. RegisterCoreTensorOps walks the
 * table from top to bottom, then walks its head again, so row order decides both the order of
 * registration and which types are registered twice. Adding a type means adding a row; its place
 * relative to "ScaleAndBias" matters.
 */
#include "learning/wharle/core_tensor_op.h"

#include <memory>
#include <string_view>

#include "learning/wharle/batch_normalization.h"
#include "learning/wharle/elementwise_layers.h"
#include "learning/wharle/pooling_layers.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/shape_layers.h"

namespace zud {
namespace wharle {
namespace {

// Binding the activation as a template argument gives each activation its own function taking just
// the operator, so its address fits the table's factory column.
template <Activation kActivation>
std::unique_ptr<Layer> MakeActivationOf(const OperatorProto& proto) {
  return MakeActivation(proto, kActivation);
}

struct CoreOp {
  const char* name;
  LayerRegistry::Factory factory;
  // Holds the parameter check first and the shape check second; nullptr in the first place marks a
  // type with no parameter check.
  LayerChecks checks;
};

// In the order of the library's load. Types of other families that the load interleaves
// with these are registered by their own families.
const CoreOp kCoreOps[] = {
    {"Copy", &MakeCopy, {nullptr, &CopyShapes}},
    {"SoftsignActivation", &MakeActivationOf<Activation::kSoftsign>, {nullptr, &UnaryShapes}},
    {"Sub", &MakeSub, {nullptr, &BroadcastShapes}},
    {"Mul", &MakeMul, {nullptr, &BroadcastShapes}},
    {"DepthSplit", &MakeDepthSplit, {&DepthSplitParameters, &DepthSplitShapes}},
    {"Dropout", &MakeDropout, {nullptr, &UnaryShapes}},
    {"L2Pool", &MakeL2Pool, {&SpatialPoolParameters, &SpatialPoolShapes}},
    {"Interp", &MakeInterp, {&InterpParameters, &InterpShapes}},
    {"ScaleAndBias", &MakeScaleAndBias, {nullptr, &ScaleAndBiasShapes}},
    {"Relu", &MakeActivationOf<Activation::kRelu>, {nullptr, &UnaryShapes}},
    {"Relu6", &MakeActivationOf<Activation::kRelu6>, {nullptr, &UnaryShapes}},
    {"Relu1", &MakeActivationOf<Activation::kRelu1>, {nullptr, &UnaryShapes}},
    {"SoftmaxActivation", &MakeSoftmax, {nullptr, &UnaryShapes}},
    {"LogisticActivation", &MakeActivationOf<Activation::kLogistic>, {nullptr, &UnaryShapes}},
    {"TanhActivation", &MakeActivationOf<Activation::kTanh>, {nullptr, &UnaryShapes}},
    {"L2Normalization", &MakeL2Normalization, {nullptr, &L2NormalizationShapes}},
    {"Add", &MakeAdd, {nullptr, &BroadcastShapes}},
    {"DepthConcat", &MakeDepthConcat, {nullptr, &DepthConcatShapes}},
    {"Reshape", &MakeReshape, {&ReshapeParameters, &ReshapeShapes}},
    {"MaxPool", &MakeMaxPool, {&SpatialPoolParameters, &SpatialPoolShapes}},
    {"AveragePool", &MakeAveragePool, {&SpatialPoolParameters, &SpatialPoolShapes}},
    {"LocalRespNorm", &MakeLocalRespNorm, {&LocalRespNormParameters, &LocalRespNormShapes}},
    {"DepthwiseMax", &MakeDepthwiseMax, {&DepthwiseMaxParameters, &DepthwiseMaxShapes}},
};

}  // namespace

void RegisterCoreTensorOps() {
  LayerRegistry& registry = LayerRegistry::Get();
  for (const CoreOp& op : kCoreOps) registry.Register(op.name, op.factory, op.checks);
  // The second registering unit: the first types again, up to "ScaleAndBias".
  for (const CoreOp& op : kCoreOps) {
    // Registering comes before the name test, so "ScaleAndBias" itself is in the repeated group: 9
    // of the 23 rows, 32 registrations in all.
    registry.Register(op.name, op.factory, op.checks);
    // The string_view makes this a comparison of characters; two plain pointers would compare
    // addresses.
    if (std::string_view(op.name) == "ScaleAndBias") break;
  }
}

}  // namespace wharle
}  // namespace zud
