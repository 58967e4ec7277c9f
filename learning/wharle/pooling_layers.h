// The layers that pool or resample one tensor without weights: the spatial pools "MaxPool",
// "AveragePool" and "L2Pool" over a Local2DConnection window, computed by scattering every
// input position once into the windows that hold it; the channel pool "DepthwiseMax"; and
// "Interp", bilinear upsampling that keeps the corner samples.
//
// "AveragePool" divides by the number of input positions each window holds: a window lying
// wholly in explicit padding holds none and yields 0/0, a NaN. "L2Pool" divides by the full
// window area whatever the window holds.
//
// The layers keep no state between runs; a layer is used by one thread at a time.
#ifndef ZUD_LEARNING_WHARLE_POOLING_LAYERS_H_
#define ZUD_LEARNING_WHARLE_POOLING_LAYERS_H_

#include <memory>
#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/layer.h"

namespace zud {
namespace wharle {

std::unique_ptr<Layer> MakeMaxPool(const OperatorProto& proto);
std::unique_ptr<Layer> MakeAveragePool(const OperatorProto& proto);
std::unique_ptr<Layer> MakeL2Pool(const OperatorProto& proto);
std::unique_ptr<Layer> MakeDepthwiseMax(const OperatorProto& proto);
std::unique_ptr<Layer> MakeInterp(const OperatorProto& proto);

// The constructors' checks: the connection of the spatial pools; "DepthwiseMax" and "Interp"
// require their parameter ("Check failed: proto.HasExtension(DepthwiseMaxParam::ext) ",
// "Check failed: proto.HasExtension(InterpParam::ext) "), a positive pool size and a zoom
// factor of at least 1 ("Check failed: zoom_factor_ >= 1 ").
EngineCheck SpatialPoolParameters(const OperatorProto& proto);
EngineCheck DepthwiseMaxParameters(const OperatorProto& proto);
EngineCheck InterpParameters(const OperatorProto& proto);

// The checks of Compute for an input of this shape, and the output shape.
EngineCheck SpatialPoolShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                              std::vector<TensorShape>* out);
EngineCheck DepthwiseMaxShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                               std::vector<TensorShape>* out);
EngineCheck InterpShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                         std::vector<TensorShape>* out);

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_POOLING_LAYERS_H_
