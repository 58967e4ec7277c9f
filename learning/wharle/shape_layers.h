// The layers that only move values: "Reshape" (a new shape, the values in order), "DepthSplit"
// (channels divided among the first `groups` outputs; later outputs are left untouched) and
// "DepthConcat" (inputs joined along the channels, or whole samples joined with `flatten`),
// all as block copies of channel runs or whole samples.
//
// The layers keep no state between runs; a layer is used by one thread at a time.
#ifndef ZUD_LEARNING_WHARLE_SHAPE_LAYERS_H_
#define ZUD_LEARNING_WHARLE_SHAPE_LAYERS_H_

#include <memory>
#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/layer.h"

namespace zud {
namespace wharle {

std::unique_ptr<Layer> MakeReshape(const OperatorProto& proto);
std::unique_ptr<Layer> MakeDepthSplit(const OperatorProto& proto);
std::unique_ptr<Layer> MakeDepthConcat(const OperatorProto& proto);

// "Reshape" requires its OutputShapeParam ("Check failed:
// proto.HasExtension(OutputShapeParam::ext) ") with no negative side; "DepthSplit" a
// positive `groups`.
EngineCheck ReshapeParameters(const OperatorProto& proto);
EngineCheck DepthSplitParameters(const OperatorProto& proto);

EngineCheck ReshapeShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                          std::vector<TensorShape>* out);
EngineCheck DepthSplitShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                             std::vector<TensorShape>* out);
EngineCheck DepthConcatShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                              std::vector<TensorShape>* out);

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_SHAPE_LAYERS_H_
