/*
 * Derives shapes and connections from tensors and operators, checks them, and applies biases and
 * range updates to float values. The checks work on shapes and counts alone and read no tensor
 * data.
 */
#include "learning/wharle/layer_shapes_internal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "learning/wharle/detail_codes.h"
#include "learning/wharle/gemm_dispatch.h"

namespace zud {
namespace wharle {

std::vector<TensorShape> ShapesOf(const std::vector<GenericTensor*>& in) {
  std::vector<TensorShape> shapes;
  shapes.reserve(in.size());
  for (const GenericTensor* tensor : in) {
    // An input without a tensor keeps its place as a default shape, so positions still match the
    // operator's inputs.
    shapes.push_back(tensor->tensor() == nullptr ? TensorShape() : ShapeOf(*tensor->tensor()));
  }
  return shapes;
}

EngineCheck ConnectionOfOperator(const OperatorProto& proto, Local2DConnection* conn) {
  *conn = proto.HasExtension(Local2DConnection::ext) ? proto.GetExtension(Local2DConnection::ext)
                                                     : Local2DConnection();
  return CheckAndNormalizeLocal2DConnection(conn);
}

EngineCheck CheckSizeFitsInt32(std::initializer_list<int64_t> factors) {
  int64_t size = 1;
  for (int64_t factor : factors) {
    if (factor < 0) return ZUD_ENGINE_CHECK(factor >= 0, kLayerShape, "");
    // Returning on zero keeps the loop below from dividing by it, and lets {70000, 70000, 0} pass.
    if (factor == 0) return EngineCheck();
  }
  for (int64_t factor : factors) {
    // Dividing the limit tests the product before it is formed: for 65536 and 32768, 2147483647 /
    // 32768 is 65535, so the check fails.
    const bool fits = size <= std::numeric_limits<int32_t>::max() / factor;
    if (!fits) return ZUD_ENGINE_CHECK(fits, kLayerGeometryOverflow, "");
    size *= factor;
  }
  return EngineCheck();
}

EngineCheck CheckOneInOneOut(const std::vector<TensorShape>& in, size_t out_size) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputCount(in.size(), out_size, CountRule::kOne));
  return CheckSingleOutput(out_size);
}

EngineCheck CheckChannelBias(const TensorShape& bias, int channels) {
  const int64_t count = CountOf(bias);
  return ZUD_ENGINE_CHECK(count == 1 || count == channels, kLayerShape,
                          "a bias holds one value or one per output channel");
}

void AddChannelBias(const Tensor<float>& bias, int channels, float* values, int64_t count) {
  const float* b = bias.data();
  if (bias.count() == 1) {
    for (int64_t i = 0; i < count; ++i) values[i] += b[0];
    return;
  }
  // count must be a multiple of channels, or the inner loop would run past the last value.
  for (int64_t i = 0; i < count; i += channels) {
    for (int c = 0; c < channels; ++c) values[i + c] += b[c];
  }
}

void WidenRange(const float* values, int64_t count, float* min, float* max) {
  // The old bounds take part in the result, so repeated calls accumulate one range; count must fit
  // int.
  const auto [lo, hi] = MinMax(values, static_cast<int>(count));
  *min = std::min(*min, lo);
  *max = std::max(*max, hi);
}

}  // namespace wharle
}  // namespace zud
