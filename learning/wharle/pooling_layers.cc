/*
 * Computes spatial max, average and L2 pooling, a maximum over groups of channels, and bilinear
 * upsampling. Each operation has a Plan function that checks the input shapes, and both the
 * layer's Compute and the matching Shapes function go through it, so they refuse the same shapes.
 * Compute dies on a failed check, while the Shapes functions return it to the caller. The
 * parameter checks have to pass first, because the plans use the pool size and the zoom as given.
 * All loops rely on the channels of one position lying next to each other.
 */
#include "learning/wharle/pooling_layers.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Core>

#include "learning/wharle/detail_codes.h"
#include "learning/wharle/layer_shapes_internal.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::DepthwiseMaxParam;
using ::calyxen::wharle::InterpParam;

using VectorMap = Eigen::Map<Eigen::ArrayXf>;
using ConstVectorMap = Eigen::Map<const Eigen::ArrayXf>;

enum class PoolKind { kMax, kAverage, kL2 };

// Rounds toward minus infinity.
int FloorDiv(int a, int b) {
  // Integer division truncates toward zero, so a negative inexact quotient needs one less: -1 / 2
  // gives 0 with remainder -1, and the result is -1. The divisor must be positive.
  const int q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// What one Compute needs to know about its run. It is complete only when PlanPool succeeded; after
// a failure the geometry may be filled while the other fields are not.
struct PoolPlan {
  Local2DConnection conn;
  WindowGeometry geometry;
  TensorShape in;
};

EngineCheck PlanPool(const Local2DConnection& conn, const std::vector<TensorShape>& in,
                     size_t out_size, PoolPlan* plan) {
  // Must come first, as the lines below read in[0].
  ZUD_RETURN_IF_CHECK_FAILED(CheckOneInOneOut(in, out_size));
  ZUD_RETURN_IF_CHECK_FAILED(CheckPoolingStride(conn.stride(), conn.kheight(), conn.kwidth()));
  WindowGeometry& g = plan->geometry;
  ZUD_RETURN_IF_CHECK_FAILED(ComputeWindowGeometry(in[0].height, in[0].width, conn, &g));
  // An output side of 0 passes and gives an empty output; only a negative one is refused.
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(g.out_height >= 0 && g.out_width >= 0,
                                               kLayerShape, "a window beyond the input"));
  ZUD_RETURN_IF_CHECK_FAILED(
      CheckSizeFitsInt32({in[0].batch, g.out_height, g.out_width, in[0].depth}));
  plan->conn = conn;
  plan->in = in[0];
  return EngineCheck();
}

// The output rows (or columns) [*begin, *end) whose windows hold the padded input row p.
void Receivers(int p, int kernel, int stride, int out_size, int* begin, int* end) {
  *begin = p >= kernel ? (p - kernel) / stride + 1 : 0;
  // Floor division: an input row before the first window (a negative padded row, from a
  // VALID window centred inward) belongs to no window.
  *end = std::min(out_size, FloorDiv(p, stride) + 1);
}

class SpatialPoolLayer : public Layer {
 public:
  SpatialPoolLayer(const OperatorProto& proto, PoolKind kind) : Layer(proto), kind_(kind) {
    ConnectionOfOperator(proto, &conn_).DieIfFailed();
  }

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    PoolPlan plan;
    PlanPool(conn_, ShapesOf(in), out->size(), &plan).DieIfFailed();
    const Tensor<float>& input = *in[0]->Get<float>();
    Tensor<float>* output = (*out)[0]->GetOrCreate<float>();
    const WindowGeometry& g = plan.geometry;
    const int depth = plan.in.depth;
    output->Resize(plan.in.batch, g.out_height, g.out_width, depth);
    // The lowest finite float, so that negative inputs can still win the maximum. A window that
    // receives no input keeps this value. Sums start at 0.
    const float start = kind_ == PoolKind::kMax ? -3.4028235e38f : 0.0f;
    std::fill_n(output->data(), output->count(), start);
    std::vector<float> counts;
    // One count per window, shared by all its channels and indexed like the output positions; it
    // stays empty for the other kinds.
    if (kind_ == PoolKind::kAverage) counts.assign(output->positions(), 0.0f);
    Eigen::ArrayXf squares(depth);
    const int kheight = conn_.kheight(), kwidth = conn_.kwidth(), stride = conn_.stride();
    for (int b = 0; b < plan.in.batch; ++b) {
      for (int y = 0; y < plan.in.height; ++y) {
        int oy_begin, oy_end;
        // Adding the padding moves y into window coordinates, where window i starts at i * stride.
        // With kernel 3 and stride 2, padded row 3 gives begin (3 - 3) / 2 + 1 = 1 and end 1 + 1 =
        // 2, so only window 1 (rows 2 to 4) takes it; row 2 gives [0, 2), two windows.
        Receivers(y + g.pad_top, kheight, stride, g.out_height, &oy_begin, &oy_end);
        for (int x = 0; x < plan.in.width; ++x) {
          int ox_begin, ox_end;
          Receivers(x + g.pad_left, kwidth, stride, g.out_width, &ox_begin, &ox_end);
          // Widening b first keeps the whole index in 64 bits. In a 4 by 5 input, b = 1, y = 2, x
          // = 3 gives (1 * 4 + 2) * 5 + 3 = 33.
          const int64_t position = (int64_t{b} * plan.in.height + y) * plan.in.width + x;
          ConstVectorMap value(input.data() + position * depth, depth);
          // Squared once here, since overlapping windows add the same squares several times.
          if (kind_ == PoolKind::kL2) squares = value.square();
          for (int oy = oy_begin; oy < oy_end; ++oy) {
            for (int ox = ox_begin; ox < ox_end; ++ox) {
              const int64_t o = (int64_t{b} * g.out_height + oy) * g.out_width + ox;
              VectorMap target(output->data() + o * depth, depth);
              switch (kind_) {
                case PoolKind::kMax:
                  // Chosen per channel. A NaN input compares false and so leaves the target as it
                  // was.
                  target = (value > target).select(value, target);
                  break;
                case PoolKind::kAverage:
                  target += value;
                  counts[o] += 1.0f;
                  break;
                case PoolKind::kL2:
                  target += squares;
                  break;
              }
            }
          }
        }
      }
    }
    // The targets hold raw sums until this runs, so it must follow the whole scatter and run once.
    Finish(counts, output);
  }

  uint32_t NumOperations(const std::vector<GenericTensor*>& in,
                         const std::vector<GenericTensor*>& out) const override {
    // Only max pooling reports a figure: output elements times window area, so 12 elements under a
    // 2 by 2 window give 48. The product is unsigned and wraps at 32 bits.
    if (kind_ != PoolKind::kMax || out.empty() || out[0]->tensor() == nullptr) return 0;
    return static_cast<uint32_t>(out[0]->tensor()->count()) *
           static_cast<uint32_t>(conn_.kheight()) * static_cast<uint32_t>(conn_.kwidth());
  }

 private:
  void Finish(const std::vector<float>& counts, Tensor<float>* output) const {
    const int depth = output->depth();
    if (kind_ == PoolKind::kAverage) {
      for (size_t o = 0; o < counts.size(); ++o) {
        VectorMap(output->data() + o * depth, depth) /= counts[o];
      }
    } else if (kind_ == PoolKind::kL2) {
      // Padding inside the window thus counts as zeros: a 2 by 2 window holding just 3 and 4 gives
      // sqrt(25 / 4) = 2.5.
      const float area = static_cast<float>(conn_.kheight()) * static_cast<float>(conn_.kwidth());
      VectorMap all(output->data(), output->count());
      all = (all / area).sqrt();
    }
  }

  PoolKind kind_;
  Local2DConnection conn_;
};

int PoolSizeOf(const OperatorProto& proto) {
  return proto.GetExtension(DepthwiseMaxParam::ext).pool_size();
}

// Needs a positive pool_size, since the remainder is taken without a test. Depth 6 with pool size
// 2 passes, depth 5 is refused.
EngineCheck PlanDepthwiseMax(int pool_size, const std::vector<TensorShape>& in,
                             size_t out_size) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckOneInOneOut(in, out_size));
  return ZUD_LAYER_REQUIRE(in[0].depth % pool_size == 0, kLayerShape,
                           "Check failed: in_depth % pool_size_ == 0 ");
}

class DepthwiseMaxLayer : public Layer {
 public:
  explicit DepthwiseMaxLayer(const OperatorProto& proto) : Layer(proto) {
    // Checked before the value is stored, so that Compute can divide by it.
    DepthwiseMaxParameters(proto).DieIfFailed();
    pool_size_ = PoolSizeOf(proto);
  }

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    PlanDepthwiseMax(pool_size_, ShapesOf(in), out->size()).DieIfFailed();
    const Tensor<float>& input = *in[0]->Get<float>();
    Tensor<float>* output = (*out)[0]->GetOrCreate<float>();
    output->Resize(input.batch(), input.height(), input.width(), input.depth() / pool_size_);
    const float* x = input.data();
    float* y = output->data();
    // One flat walk serves all positions: the depth is a multiple of the pool size, so no group
    // straddles two positions. With pool size 2, channels 1, 5, 2, 4 become 5, 4.
    for (int i = 0; i < output->count(); ++i, x += pool_size_) {
      float best = x[0];
      // A NaN that opens a group stays the result, because nothing compares greater; a later NaN
      // is passed over.
      for (int j = 1; j < pool_size_; ++j) best = x[j] > best ? x[j] : best;
      y[i] = best;
    }
  }

 private:
  int pool_size_ = 2;
};

// The upsampled size of one side.
int64_t ZoomedSize(int size, int zoom) {
  // Puts zoom - 1 new samples in each gap between neighbours: size 3 with zoom 2 gives 3 + 2 * 1 =
  // 5. An empty side has no gaps and is handled apart, or it would come out negative for a zoom
  // above 1.
  return size == 0 ? 0 : size + int64_t{size - 1} * (zoom - 1);
}

EngineCheck PlanInterp(int zoom, const std::vector<TensorShape>& in, size_t out_size,
                       TensorShape* shape) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckOneInOneOut(in, out_size));
  // Kept in 64 bits until the size check has passed; only then are they narrowed to int.
  const int64_t height = ZoomedSize(in[0].height, zoom), width = ZoomedSize(in[0].width, zoom);
  ZUD_RETURN_IF_CHECK_FAILED(CheckSizeFitsInt32({in[0].batch, height, width, in[0].depth}));
  *shape = {in[0].batch, static_cast<int>(height), static_cast<int>(width), in[0].depth};
  return EngineCheck();
}

class InterpLayer : public Layer {
 public:
  explicit InterpLayer(const OperatorProto& proto) : Layer(proto) {
    InterpParameters(proto).DieIfFailed();
    zoom_factor_ = proto.GetExtension(InterpParam::ext).zoom_factor();
  }

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    TensorShape shape;
    PlanInterp(zoom_factor_, ShapesOf(in), out->size(), &shape).DieIfFailed();
    const Tensor<float>& input = *in[0]->Get<float>();
    Tensor<float>* output = (*out)[0]->GetOrCreate<float>();
    output->Resize(shape.batch, shape.height, shape.width, shape.depth);
    // The corners below are added into the target, so it has to start at zero.
    std::fill_n(output->data(), output->count(), 0.0f);
    const int height = input.height(), width = input.width(), depth = input.depth();
    // Input rows per output row, which lands the last output row on the last input row: 3 rows
    // enlarged to 5 give 2 / 4 = 0.5. A single output row would divide by zero, so its step is 0.
    const float sy = shape.height >= 2 ? static_cast<float>(height - 1) /
                                             static_cast<float>(shape.height - 1)
                                       : 0.0f;
    const float sx = shape.width >= 2 ? static_cast<float>(width - 1) /
                                            static_cast<float>(shape.width - 1)
                                      : 0.0f;
    // A view of the channels at one input position. It does no bounds check; callers must keep y
    // and x inside the input.
    auto in_at = [&](int b, int y, int x) {
      return ConstVectorMap(input.data() + ((int64_t{b} * height + y) * width + x) * depth,
                            depth);
    };
    float* target_data = output->data();
    for (int b = 0; b < shape.batch; ++b) {
      for (int oy = 0; oy < shape.height; ++oy) {
        const float fy = sy * static_cast<float>(oy);
        // Rounding of sy · oy never reaches past the last row; the clamp makes that certain.
        const int y0 = std::min(height - 1, static_cast<int>(fy));
        // With step 0.5, output row 3 gives fy = 1.5, so y0 = 1 and dy = 0.5: rows 1 and 2 weigh
        // the same.
        const float dy = fy - static_cast<float>(y0);
        const int y1 = y0 + 1;
        for (int ox = 0; ox < shape.width; ++ox, target_data += depth) {
          const float fx = sx * static_cast<float>(ox);
          const int x0 = std::min(width - 1, static_cast<int>(fx));
          const float dx = fx - static_cast<float>(x0);
          VectorMap target(target_data, depth);
          // The four weights sum to 1: dy = 0.5 and dx = 0.25 give 0.375 twice for column x0 and
          // 0.125 twice for the next. On the last row or column the neighbour does not exist and
          // is skipped; its weight there is zero but for rounding.
          target += ((1.0f - dy) * (1.0f - dx)) * in_at(b, y0, x0);
          if (y1 < height) target += (dy * (1.0f - dx)) * in_at(b, y1, x0);
          if (x0 + 1 < width) {
            target += ((1.0f - dy) * dx) * in_at(b, y0, x0 + 1);
            if (y1 < height) target += (dy * dx) * in_at(b, y1, x0 + 1);
          }
        }
      }
    }
  }

  uint32_t NumOperations(const std::vector<GenericTensor*>& in,
                         const std::vector<GenericTensor*>& out) const override {
    // The figure comes from the output's size, so without an output tensor there is nothing to
    // count.
    if (out.empty() || out[0]->tensor() == nullptr) return 0;
    return 7u * static_cast<uint32_t>(out[0]->tensor()->count());
  }

 private:
  int zoom_factor_ = 1;
};

}  // namespace

std::unique_ptr<Layer> MakeMaxPool(const OperatorProto& proto) {
  return std::make_unique<SpatialPoolLayer>(proto, PoolKind::kMax);
}
std::unique_ptr<Layer> MakeAveragePool(const OperatorProto& proto) {
  return std::make_unique<SpatialPoolLayer>(proto, PoolKind::kAverage);
}
std::unique_ptr<Layer> MakeL2Pool(const OperatorProto& proto) {
  return std::make_unique<SpatialPoolLayer>(proto, PoolKind::kL2);
}
std::unique_ptr<Layer> MakeDepthwiseMax(const OperatorProto& proto) {
  return std::make_unique<DepthwiseMaxLayer>(proto);
}
std::unique_ptr<Layer> MakeInterp(const OperatorProto& proto) {
  return std::make_unique<InterpLayer>(proto);
}

// Parses into a temporary connection just to learn whether the layer's constructor would accept
// the operator.
EngineCheck SpatialPoolParameters(const OperatorProto& proto) {
  Local2DConnection conn;
  return ConnectionOfOperator(proto, &conn);
}

EngineCheck DepthwiseMaxParameters(const OperatorProto& proto) {
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(
      proto.HasExtension(DepthwiseMaxParam::ext), kLayerMissingParameter,
      "Check failed: proto.HasExtension(DepthwiseMaxParam::ext) "));
  // Channels are grouped by the pool size: 0 or less groups nothing (and would divide by 0).
  return ZUD_LAYER_REQUIRE(PoolSizeOf(proto) > 0, kLayerParameterValue,
                           "Check failed: pool_size_ > 0 ");
}

EngineCheck InterpParameters(const OperatorProto& proto) {
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(proto.HasExtension(InterpParam::ext),
                                               kLayerMissingParameter,
                                               "Check failed: proto.HasExtension(InterpParam::ext) "));
  return ZUD_LAYER_REQUIRE(proto.GetExtension(InterpParam::ext).zoom_factor() >= 1,
                           kLayerParameterValue, "Check failed: zoom_factor_ >= 1 ");
}

// Appends to out only on success and does not clear it first. The operator's declared output count
// stands in for the output vector that Compute sees.
EngineCheck SpatialPoolShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                              std::vector<TensorShape>* out) {
  Local2DConnection conn;
  ZUD_RETURN_IF_CHECK_FAILED(ConnectionOfOperator(proto, &conn));
  PoolPlan plan;
  ZUD_RETURN_IF_CHECK_FAILED(PlanPool(conn, in, proto.outputs_size(), &plan));
  out->push_back({plan.in.batch, plan.geometry.out_height, plan.geometry.out_width,
                  plan.in.depth});
  return EngineCheck();
}

// Reads the pool size without testing it, so DepthwiseMaxParameters must have accepted the
// operator beforehand.
EngineCheck DepthwiseMaxShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                               std::vector<TensorShape>* out) {
  const int pool_size = PoolSizeOf(proto);
  ZUD_RETURN_IF_CHECK_FAILED(PlanDepthwiseMax(pool_size, in, proto.outputs_size()));
  out->push_back({in[0].batch, in[0].height, in[0].width, in[0].depth / pool_size});
  return EngineCheck();
}

// Relies on InterpParameters having accepted the zoom factor.
EngineCheck InterpShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                         std::vector<TensorShape>* out) {
  TensorShape shape;
  ZUD_RETURN_IF_CHECK_FAILED(PlanInterp(proto.GetExtension(InterpParam::ext).zoom_factor(), in,
                                        proto.outputs_size(), &shape));
  out->push_back(shape);
  return EngineCheck();
}

}  // namespace wharle
}  // namespace zud
