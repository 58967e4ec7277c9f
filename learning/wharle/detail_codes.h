// Detail codes of the neural-network engine's Status values: each names one check that a
// model file or its tensor pack failed on the loading path. The engine's fatal checks test
// the same conditions for callers that skip that path. All come with kCodeFailure.
//
// The range 4000 to 4199 is the engine's: tensors from 4000, graphs from 4020, tensor packs
// from 4040, layers from 4060, the image model from 4080.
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
constexpr int kTensorAllocation = 4006;           // the pool could not supply its storage

// A ComputeGraphProto and its parameters.
constexpr int kGraphRnnStateTwice = 4020;        // an RNN state name given twice
constexpr int kGraphRnnStateBatch = 4021;        // an RNN state of batch other than 1
constexpr int kGraphRnnStateData = 4022;         // an RNN state's data count != its size
constexpr int kGraphParameterIsData = 4023;      // a parameter name is also a data tensor
constexpr int kGraphParameterTwice = 4024;       // a parameter name given twice
constexpr int kGraphInputMissing = 4025;         // an operator reads a name nothing provides
constexpr int kGraphOutputExists = 4026;         // an operator writes an existing non-state
constexpr int kGraphOutputNotFound = 4027;       // a graph output nothing provides
constexpr int kGraphParamsNotLoaded = 4028;      // no source, or parameters left unloaded
constexpr int kGraphParamUnnamed = 4029;         // an embedded parameter without a name
constexpr int kGraphParamUnusedOrDuplicate = 4030;  // an embedded tensor not (or no longer)
                                                    // pending
constexpr int kGraphParamNotParameter = 4031;    // a tensor whose name is no parameter
constexpr int kGraphStatesWithoutInput = 4032;   // RNN states but no input to take a batch from
constexpr int kGraphInputShapes = 4033;          // input shapes that do not match the inputs
constexpr int kGraphPackPath = 4034;             // a pack path that leaves the pack root
constexpr int kGraphRnnStateTooLarge = 4035;     // states without data beyond the load limit
constexpr int kGraphTensorBudget = 4036;         // a tensor or working buffer beyond the budget
constexpr int kGraphLiveBudget = 4037;           // more live at once than the budget allows
constexpr int kGraphShapeUnknown = 4038;         // an operator reads a tensor nothing writes

// A tensor pack file.
constexpr int kPackOpen = 4040;                  // the file cannot be opened
constexpr int kPackStat = 4041;                  // its size cannot be read
constexpr int kPackMap = 4042;                   // it cannot be mapped (an empty file)
constexpr int kPackAdvise = 4043;                // madvise refused
constexpr int kPackAlignment = 4044;             // the mapping is not 16-byte aligned
constexpr int kPackHeaderMagic = 4045;           // the header magic is wrong
constexpr int kPackTruncated = 4046;             // a header, name or data past the end
constexpr int kPackEntryMagic = 4047;            // an entry's magic is wrong
constexpr int kPackDataSize = 4048;              // data smaller than 4 × the element count
constexpr int kPackTrailingBytes = 4049;         // bytes after the last entry
constexpr int kPackShape = 4050;                 // an entry's shape is negative or too large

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

// The image model: what a model file must hold to classify.
constexpr int kImageModelFields = 4080;    // graph or a size missing, a depth other than 1 and 3
constexpr int kImageModelNoOutputs = 4081;  // a graph without outputs
constexpr int kImageModelWindow = 4082;     // an input window larger than the scaled photo
constexpr int kImageModelOutputs = 4083;    // declared output sizes the graph does not give
constexpr int kImageModelSize = 4084;       // an image size of 0 or less
constexpr int kImageModelFile = 4085;       // a model file that cannot be opened or parsed
constexpr int kImageLabelsNotRegularFile = 4086;  // a label path naming no regular file
constexpr int kImageLabelsTooLarge = 4087;  // a label file beyond kMaxLabelFileBytes

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_DETAIL_CODES_H_
