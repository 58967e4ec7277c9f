// The layers that compute each output element from the element at the same place: the
// activations "Relu", "Relu6", "Relu1", "TanhActivation", "LogisticActivation" and
// "SoftsignActivation", the channel softmax "SoftmaxActivation", the broadcast arithmetic
// "Add", "Sub" and "Mul", the per-channel "ScaleAndBias", and the copies "Dropout" and "Copy".
//
// The rectifiers use ordered comparisons: a NaN passes through, −0.0 is kept. They run one
// element at a time under UseReferenceImplementation and four at a time otherwise, with the
// same results. "TanhActivation" gives ±1 where its single-precision formula overflows
// (|x| above about 88.7); elsewhere the formula's value.
//
// The layers keep no state between runs; a layer is used by one thread at a time.
#ifndef ZUD_LEARNING_WHARLE_ELEMENTWISE_LAYERS_H_
#define ZUD_LEARNING_WHARLE_ELEMENTWISE_LAYERS_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/layer.h"

namespace zud {
namespace wharle {

enum class Activation { kRelu, kRelu6, kRelu1, kTanh, kLogistic, kSoftsign };

// y[i] = f(x[i]) for `count` values; `reference` picks the one-at-a-time path of the
// rectifiers. x and y may be the same buffer.
void ApplyActivation(Activation activation, const float* x, int64_t count, bool reference,
                     float* y);

// Softmax over each run of `depth` values (one position's channels) of `count` values, with
// the inputs scaled by `beta` after the maximum is taken off.
void Softmax(const float* x, int64_t count, int depth, float beta, float* y);

std::unique_ptr<Layer> MakeActivation(const OperatorProto& proto, Activation activation);
std::unique_ptr<Layer> MakeSoftmax(const OperatorProto& proto);
std::unique_ptr<Layer> MakeAdd(const OperatorProto& proto);
std::unique_ptr<Layer> MakeSub(const OperatorProto& proto);
std::unique_ptr<Layer> MakeMul(const OperatorProto& proto);
std::unique_ptr<Layer> MakeScaleAndBias(const OperatorProto& proto);
std::unique_ptr<Layer> MakeDropout(const OperatorProto& proto);
std::unique_ptr<Layer> MakeCopy(const OperatorProto& proto);

// The checks of Compute, and the output shapes: one input and one output of its shape
// (activations, softmax, "Dropout"); "Add", "Sub", "Mul": two inputs, the second not empty
// and its count dividing the first's; "ScaleAndBias": three inputs, a scale and a bias for
// every channel; "Copy": as many outputs as inputs.
EngineCheck UnaryShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                        std::vector<TensorShape>* out);
EngineCheck BroadcastShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                            std::vector<TensorShape>* out);
EngineCheck ScaleAndBiasShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                               std::vector<TensorShape>* out);
EngineCheck CopyShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                       std::vector<TensorShape>* out);

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_ELEMENTWISE_LAYERS_H_
