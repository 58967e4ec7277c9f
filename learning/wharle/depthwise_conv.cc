/*
 * Computes a depthwise convolution on float tensors and registers it with its parameter and shape
 * checks. Shape inference and the actual run both go through PlanDepthwise, so the shape reported
 * beforehand and the one computed follow the same rules. The checks hand a failure back to the
 * caller, while the layer's constructor and Compute die on it. Compute plans, sizes the output,
 * runs one of two interchangeable kernels and adds the optional bias last.
 */
#include "learning/wharle/depthwise_conv.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "learning/wharle/detail_codes.h"
#include "learning/wharle/layer_shapes_internal.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/settings.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::DepthwiseConvParam;

// What one run needs once its inputs have passed the checks. The output depth is filter.depth, and
// conn carries the filter's own kernel size.
struct DepthwisePlan {
  Local2DConnection conn;
  WindowGeometry geometry;
  TensorShape data;
  TensorShape filter;
};

// An operator without the extension gets 1, which makes the output as deep as the input.
int DepthMultiplierOf(const OperatorProto& proto) {
  return proto.HasExtension(DepthwiseConvParam::ext)
             ? proto.GetExtension(DepthwiseConvParam::ext).depth_multiplier()
             : 1;
}

// Fills the plan or returns the first failed check. The input count must be tested before in[0]
// and in[1] are read. After a failure the plan may be partly written and must not be used.
EngineCheck PlanDepthwise(const Local2DConnection& connection, int multiplier,
                          const std::vector<TensorShape>& in, size_t out_size,
                          DepthwisePlan* plan) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputCount(in.size(), out_size, CountRule::kTwoOrThree));
  ZUD_RETURN_IF_CHECK_FAILED(CheckSingleOutput(out_size));
  const TensorShape& data = in[0];
  const TensorShape& filter = in[1];
  plan->conn = connection;
  // The filter tensor decides the kernel size, replacing whatever the connection held. This has to
  // precede the stride check and the window geometry, which depend on it.
  plan->conn.set_kheight(filter.height);
  plan->conn.set_kwidth(filter.width);
  ZUD_RETURN_IF_CHECK_FAILED(CheckFilterStride(plan->conn.stride(), filter.height, filter.width));
  WindowGeometry& g = plan->geometry;
  ZUD_RETURN_IF_CHECK_FAILED(ComputeWindowGeometry(data.height, data.width, plan->conn, &g));
  // An output size of 0 passes and makes the kernels' loops do nothing; a negative one is refused.
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(g.out_height >= 0 && g.out_width >= 0,
                                               kLayerShape, "a kernel beyond the input"));
  // The product is taken in 64 bits so that a large depth and multiplier cannot overflow before
  // the comparison. With 3 input channels and a multiplier of 2, the filter must be 6 deep.
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(
      filter.depth == int64_t{data.depth} * multiplier, kLayerShape,
      "Check failed: filter_in.depth() == out_depth "));
  ZUD_RETURN_IF_CHECK_FAILED(
      ZUD_LAYER_REQUIRE(filter.batch == 1, kLayerShape, "Check failed: filter_in.batch() == 1 "));
  if (in.size() == 3) ZUD_RETURN_IF_CHECK_FAILED(CheckChannelBias(in[2], filter.depth));
  ZUD_RETURN_IF_CHECK_FAILED(
      CheckSizeFitsInt32({data.batch, g.out_height, g.out_width, filter.depth}));
  plan->data = data;
  plan->filter = filter;
  return EngineCheck();
}

class DepthwiseConvLayer : public Layer {
 public:
  // Dies on bad parameters, so a constructed layer has a multiplier of at least 1, which the
  // division in ComputeReference relies on.
  explicit DepthwiseConvLayer(const OperatorProto& proto)
      : Layer(proto), multiplier_(DepthMultiplierOf(proto)) {
    ConnectionOfOperator(proto, &conn_).DieIfFailed();
    DepthwiseConvParameters(proto).DieIfFailed();
  }

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    DepthwisePlan plan;
    // Planned afresh in each run from the shapes of the actual inputs; conn_ is copied into the
    // plan and stays unchanged.
    PlanDepthwise(conn_, multiplier_, ShapesOf(in), out->size(), &plan).DieIfFailed();
    const Tensor<float>& data = *in[0]->Get<float>();
    const Tensor<float>& filter = *in[1]->Get<float>();
    Tensor<float>* output = (*out)[0]->GetOrCreate<float>();
    // Must come before output->data() is taken, since the kernels write through that pointer
    // without bounds checks.
    output->Resize(plan.data.batch, plan.geometry.out_height, plan.geometry.out_width,
                   plan.filter.depth);
    if (UseReferenceImplementation()) {
      ComputeReference(plan, data.data(), filter.data(), output->data());
    } else {
      ComputeClipped(plan, data.data(), filter.data(), output->data());
    }
    if (in.size() == 3) {
      AddChannelBias(*in[2]->Get<float>(), plan.filter.depth, output->data(), output->count());
    }
  }

  // Counts a multiply and an add for each filter position of each output element. Positions
  // clipped at the border are counted too, and the bias is not. An output of 1 x 4 x 4 x 6 with a
  // 3 x 3 filter gives 2 * 96 * 9 = 1728. Without the tensors to measure, the result is 0.
  uint32_t NumOperations(const std::vector<GenericTensor*>& in,
                         const std::vector<GenericTensor*>& out) const override {
    if (in.size() < 2 || in[1]->tensor() == nullptr || out.empty() ||
        out[0]->tensor() == nullptr) {
      return 0;
    }
    const TensorBase* filter = in[1]->tensor();
    return 2u * static_cast<uint32_t>(out[0]->tensor()->count()) * filter->height() *
           filter->width();
  }

 private:
  // Each output pixel starts at 0; its window is clipped to the input once.
  void ComputeClipped(const DepthwisePlan& plan, const float* data, const float* filter,
                      float* result) const {
    const int height = plan.data.height, width = plan.data.width, depth = plan.data.depth;
    const int kheight = plan.filter.height, kwidth = plan.filter.width;
    const int out_depth = plan.filter.depth, m = multiplier_, stride = plan.conn.stride();
    const WindowGeometry& g = plan.geometry;
    for (int b = 0; b < plan.data.batch; ++b) {
      for (int oy = 0; oy < g.out_height; ++oy) {
        const int y0 = oy * stride - g.pad_top;
        // y0 is the input row under the window's top and is negative inside the padding. With
        // stride 2, pad_top 1, height 5 and kheight 3, oy = 0 gives y0 = -1 and rows 1 to 2 of the
        // filter; oy = 2 gives y0 = 3 and rows 0 to 1.
        const int ky_begin = std::max(0, -y0), ky_end = std::min(kheight, height - y0);
        for (int ox = 0; ox < g.out_width; ++ox) {
          const int x0 = ox * stride - g.pad_left;
          const int kx_begin = std::max(0, -x0), kx_end = std::min(kwidth, width - x0);
          // The loops below accumulate into these values, so old contents must go; a window wholly
          // outside the input leaves zeros.
          std::fill_n(result, out_depth, 0.0f);
          for (int ky = ky_begin; ky < ky_end; ++ky) {
            for (int kx = kx_begin; kx < kx_end; ++kx) {
              // Channels vary fastest, then columns, rows and batch. Starting from int64_t keeps
              // the whole offset in 64 bits.
              const float* x =
                  data + ((int64_t{b} * height + y0 + ky) * width + x0 + kx) * depth;
              const float* w = filter + (int64_t{ky} * kwidth + kx) * out_depth;
              for (int c = 0; c < depth; ++c) {
                for (int j = 0; j < m; ++j) {
                  // Input channel c feeds outputs c * m to c * m + m - 1: with m = 3, channel 1
                  // feeds 3, 4 and 5. The fused step and the ky, kx order match ComputeReference;
                  // changing either in one kernel alone could make their rounding differ.
                  result[c * m + j] = std::fmaf(x[c], w[c * m + j], result[c * m + j]);
                }
              }
            }
          }
          result += out_depth;
        }
      }
    }
  }

  // Every output element over its full window, terms outside the input skipped.
  void ComputeReference(const DepthwisePlan& plan, const float* data, const float* filter,
                        float* result) const {
    const int height = plan.data.height, width = plan.data.width, depth = plan.data.depth;
    const int kheight = plan.filter.height, kwidth = plan.filter.width;
    const int out_depth = plan.filter.depth, m = multiplier_, stride = plan.conn.stride();
    const WindowGeometry& g = plan.geometry;
    for (int b = 0; b < plan.data.batch; ++b) {
      for (int oy = 0; oy < g.out_height; ++oy) {
        for (int ox = 0; ox < g.out_width; ++ox) {
          for (int oc = 0; oc < out_depth; ++oc) {
            // The inverse of c * m + j in ComputeClipped: with m = 3, output channel 4 reads input
            // channel 1.
            const int c = oc / m;
            float sum = 0.0f;
            for (int ky = 0; ky < kheight; ++ky) {
              const int iy = oy * stride - g.pad_top + ky;
              if (iy < 0 || iy >= height) continue;
              for (int kx = 0; kx < kwidth; ++kx) {
                const int ix = ox * stride - g.pad_left + kx;
                if (ix < 0 || ix >= width) continue;
                sum = std::fmaf(data[((int64_t{b} * height + iy) * width + ix) * depth + c],
                                filter[(int64_t{ky} * kwidth + kx) * out_depth + oc], sum);
              }
            }
            *result++ = sum;
          }
        }
      }
    }
  }

  // The operator's connection as parsed; each plan overrides the kernel size in its own copy.
  Local2DConnection conn_;
  int multiplier_;
};

std::unique_ptr<Layer> MakeDepthwiseConv(const OperatorProto& proto) {
  return std::make_unique<DepthwiseConvLayer>(proto);
}

}  // namespace

// Needs only the operator, so it can run before any tensor shape is known.
EngineCheck DepthwiseConvParameters(const OperatorProto& proto) {
  Local2DConnection conn;
  ZUD_RETURN_IF_CHECK_FAILED(ConnectionOfOperator(proto, &conn));
  return ZUD_LAYER_REQUIRE(DepthMultiplierOf(proto) >= 1, kLayerParameterValue,
                           "a depth multiplier below 1");
}

// Takes the output count from the operator, where Compute takes it from the actual outputs. A
// shape is appended to out only when every check has passed.
EngineCheck DepthwiseConvShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                                std::vector<TensorShape>* out) {
  Local2DConnection conn;
  ZUD_RETURN_IF_CHECK_FAILED(ConnectionOfOperator(proto, &conn));
  DepthwisePlan plan;
  ZUD_RETURN_IF_CHECK_FAILED(
      PlanDepthwise(conn, DepthMultiplierOf(proto), in, proto.outputs_size(), &plan));
  out->push_back({plan.data.batch, plan.geometry.out_height, plan.geometry.out_width,
                  plan.filter.depth});
  return EngineCheck();
}

void RegisterDepthwiseConvLayer() {
  LayerRegistry::Get().Register("DepthwiseConv", &MakeDepthwiseConv,
                                {&DepthwiseConvParameters, &DepthwiseConvShapes});
}

}  // namespace wharle
}  // namespace zud
