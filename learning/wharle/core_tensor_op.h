// Registration of the engine's layers without weights (elementwise, pooling, resampling,
// normalisation and shape layers) in the order of the library's load.
#ifndef ZUD_LEARNING_WHARLE_CORE_TENSOR_OP_H_
#define ZUD_LEARNING_WHARLE_CORE_TENSOR_OP_H_

namespace zud {
namespace wharle {

// Registers the types from "Copy" to "DepthwiseMax", then the group from "Copy" to
// "ScaleAndBias" a second time (a later registration of a name replaces the earlier one).
void RegisterCoreTensorOps();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_CORE_TENSOR_OP_H_
