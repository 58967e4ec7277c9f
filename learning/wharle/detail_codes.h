// Detail codes of the neural-network engine's Status values: each names one check that a
// model file or its tensor pack failed on the loading path. The engine's fatal checks test
// the same conditions for callers that skip that path. All come with kCodeFailure.
//
// The range 4000 to 4199 is the engine's: tensors from 4000, graphs from 4020, tensor packs
// from 4040, layers from 4060.
#ifndef ZUD_LEARNING_WHARLE_DETAIL_CODES_H_
#define ZUD_LEARNING_WHARLE_DETAIL_CODES_H_

namespace zud {
namespace wharle {

// A TensorProto (and a tensor's shape).
constexpr int kTensorNegativeDimension = 4000;    // batch, height, width or depth below 0
constexpr int kTensorTooManyElements = 4001;      // the element count exceeds INT32_MAX
constexpr int kTensorRawFloatCount = 4002;        // RAW_FLOAT: data count != element count
constexpr int kTensorScaledInt8Count = 4003;      // SCALED_INT8: byte count != element count
constexpr int kTensorHalfFloatShort = 4004;       // HALF_FLOAT: fewer halves than elements
constexpr int kTensorLoadNotImplemented = 4005;   // an 8-bit tensor cannot be loaded

// Layers: counts, windows, strides and parameters.
constexpr int kLayerInputCount = 4060;           // the number of inputs the layer takes
constexpr int kLayerOutputCount = 4061;          // the number of outputs it writes
constexpr int kLayerKernelSize = 4062;           // kheight or kwidth not positive
constexpr int kLayerStride = 4063;               // stride not positive
constexpr int kLayerPaddingMode = 4064;          // padding_mode other than 1, 2 and 3
constexpr int kLayerStrideAboveKernel = 4065;    // stride beyond the kernel or filter
constexpr int kLayerConnection = 4066;           // ksize, kheight and kwidth disagree
constexpr int kLayerMissingParameter = 4067;     // a required parameter extension is absent
constexpr int kLayerParameterValue = 4068;       // a parameter outside its valid values
constexpr int kLayerUnknownType = 4069;          // no layer of the operator's type
constexpr int kLayerShape = 4070;                // input shapes the layer cannot compute on
constexpr int kLayerGeometryOverflow = 4071;     // window sizes beyond int32

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_DETAIL_CODES_H_
