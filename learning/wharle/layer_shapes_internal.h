// Helpers that the convolution and matrix-product layers share between their Compute and the
// shape checks the model loader asks: shapes of tensors, the connection of an operator, the
// bias rules and the layers' byte buffers.
#ifndef ZUD_LEARNING_WHARLE_LAYER_SHAPES_INTERNAL_H_
#define ZUD_LEARNING_WHARLE_LAYER_SHAPES_INTERNAL_H_

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/layer.h"
#include "learning/wharle/tensor.h"

// A failed EngineCheck with `text` at this source line unless `condition` holds.
#define ZUD_LAYER_REQUIRE(condition, detail, text)                                 \
  ((condition) ? ::zud::wharle::EngineCheck()                                     \
               : ::zud::wharle::EngineCheck::Failed((detail), (text), __FILE__, __LINE__))

namespace zud {
namespace wharle {

inline TensorShape ShapeOf(const TensorBase& tensor) {
  return {tensor.batch(), tensor.height(), tensor.width(), tensor.depth()};
}

// The shapes of the inputs, in order.
std::vector<TensorShape> ShapesOf(const std::vector<GenericTensor*>& in);

// Elements of a shape (the loader hands over shapes whose counts fit int32).
inline int64_t CountOf(const TensorShape& shape) {
  return int64_t{shape.batch} * shape.height * shape.width * shape.depth;
}

// The operator's Local2DConnection (the default message when it has none), normalised.
EngineCheck ConnectionOfOperator(const OperatorProto& proto, Local2DConnection* conn);

// OK when the product of the factors fits int32 and none is negative.
EngineCheck CheckSizeFitsInt32(std::initializer_list<int64_t> factors);

// One input and one output ("in.size() == 1", then "out->size() == 1").
EngineCheck CheckOneInOneOut(const std::vector<TensorShape>& in, size_t out_size);

// A bias of one value or of one value per output channel.
EngineCheck CheckChannelBias(const TensorShape& bias, int channels);

// Adds the bias to `count` values of `channels` channels each: one value to all of them, or
// bias[c] to channel c.
void AddChannelBias(const Tensor<float>& bias, int channels, float* values, int64_t count);

// Grows `buffer` to at least `size` bytes; never shrinks it.
inline uint8_t* GrowBuffer(std::vector<uint8_t>* buffer, int64_t size) {
  if (buffer->size() < static_cast<size_t>(size)) buffer->resize(static_cast<size_t>(size));
  return buffer->data();
}

// Widens [*min, *max] to include the values' minimum and maximum.
void WidenRange(const float* values, int64_t count, float* min, float* max);

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_LAYER_SHAPES_INTERNAL_H_
