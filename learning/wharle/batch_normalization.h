// The normalisation layers: "BatchNormalization" (stored mean, multiplier and offset, per
// channel or per element of a sample), "L2Normalization" (unit length per position; an
// all-zero position yields NaN, nothing being added to its norm) and "LocalRespNorm" (local
// response normalisation across channels or within a channel).
//
// The layers keep no state between runs; a layer is used by one thread at a time.
#ifndef ZUD_LEARNING_WHARLE_BATCH_NORMALIZATION_H_
#define ZUD_LEARNING_WHARLE_BATCH_NORMALIZATION_H_

#include <memory>
#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/layer.h"

namespace zud {
namespace wharle {

std::unique_ptr<Layer> MakeBatchNormalization(const OperatorProto& proto);
std::unique_ptr<Layer> MakeL2Normalization(const OperatorProto& proto);
std::unique_ptr<Layer> MakeLocalRespNorm(const OperatorProto& proto);

// "LocalRespNorm": a positive range ("Check failed: range_ > 0 ", so an operator without the
// parameter fails too) and a known region type ("Unknown region type: <n>").
EngineCheck LocalRespNormParameters(const OperatorProto& proto);

// The checks of Compute, and the output shape (the data's).
EngineCheck BatchNormalizationShapes(const OperatorProto& proto,
                                     const std::vector<TensorShape>& in,
                                     std::vector<TensorShape>* out);
EngineCheck L2NormalizationShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                                  std::vector<TensorShape>* out);
EngineCheck LocalRespNormShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                                std::vector<TensorShape>* out);

// Registers "BatchNormalization" (last in the library's load order).
void RegisterBatchNormalizationLayer();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_BATCH_NORMALIZATION_H_
