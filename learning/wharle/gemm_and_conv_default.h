// The matrix-product layers "Conv" (a 2-D convolution computed as one product over the patch
// matrix of every output position, or straight on the data for a 1 × 1 kernel with stride 1
// and no padding) and "Gemm" (a fully connected layer), both on RunGemm, in float or, in the
// modes 6 and 7, on 8-bit buffers with the ranges recorded in the model or by the
// calibration run. Their state (ranges, 8-bit weights made once, scratch that only grows) is
// kept between runs; a layer is used by one thread at a time.
#ifndef ZUD_LEARNING_WHARLE_GEMM_AND_CONV_DEFAULT_H_
#define ZUD_LEARNING_WHARLE_GEMM_AND_CONV_DEFAULT_H_

#include <cstdint>
#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/layer.h"

namespace zud {
namespace wharle {

// The checks of the constructors: the connection, the sliced ranges.
EngineCheck ConvParameters(const OperatorProto& proto);
// The checks of Compute for inputs of these shapes, and the output shape. "Conv": data and
// filter of one depth, a bias of 1 or M values, sliced ranges for every output channel.
// "Gemm": data and weights of one sample size, a bias of N values, the output shape's count.
EngineCheck ConvShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                       std::vector<TensorShape>* out);
EngineCheck GemmShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                       std::vector<TensorShape>* out);
// The patch matrix a "Conv" keeps for inputs of these shapes, in elements: kheight · kwidth ·
// depth per output position, none for a kernel that multiplies the data itself.
int64_t ConvWorkingElements(const OperatorProto& proto, const std::vector<TensorShape>& in);

// Registers "Gemm", then "Conv".
void RegisterGemmAndConvLayers();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_GEMM_AND_CONV_DEFAULT_H_
