// "DepthwiseConv": one small filter bank per input channel, `depth_multiplier` output
// channels for each, computed directly on the data (float only). A layer is used by one
// thread at a time and keeps no state between runs.
#ifndef ZUD_LEARNING_WHARLE_DEPTHWISE_CONV_H_
#define ZUD_LEARNING_WHARLE_DEPTHWISE_CONV_H_

#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/layer.h"

namespace zud {
namespace wharle {

// The connection and the depth multiplier (at least 1).
EngineCheck DepthwiseConvParameters(const OperatorProto& proto);
// Data (B, H, W, D), filter (1, kheight, kwidth, D · m), bias of 1 or D · m values; the
// output (B, out_h, out_w, D · m).
EngineCheck DepthwiseConvShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                                std::vector<TensorShape>* out);

void RegisterDepthwiseConvLayer();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_DEPTHWISE_CONV_H_
