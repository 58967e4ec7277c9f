/*
 * Runs a layer that applies a separate bank of filters at each output position, and works out its
 * output shape ahead of a run. Both paths go through PlanLocal, so the shape announced by
 * LocallyConnectedShapes is the one Compute resizes to. They differ in how a failed check ends:
 * Compute dies, while the shape and parameter functions return the EngineCheck. The connection is
 * parsed once per layer, but kernel sides, geometry and channels are derived anew from the tensors
 * on each run.
 */
#include "learning/wharle/locally_connected.h"

#include <cmath>
#include <memory>

#include "learning/wharle/detail_codes.h"
#include "learning/wharle/layer_shapes_internal.h"
#include "learning/wharle/registry.h"

namespace zud {
namespace wharle {
namespace {

// Filled by PlanLocal and complete only if that returned an ok check; a refusal can leave it half
// written.
struct LocalPlan {
  Local2DConnection conn;
  WindowGeometry geometry;
  TensorShape data;
  TensorShape filter;
  int channels = 0;  // M, the filters of one output position
};

EngineCheck PlanLocal(const Local2DConnection& connection, const std::vector<TensorShape>& in,
                      size_t out_size, LocalPlan* plan) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckSingleOutput(out_size));
  // This must come before in[0], in[1] and in[2] are touched.
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputCount(in.size(), out_size, CountRule::kThree));
  const TensorShape& data = in[0];
  const TensorShape& filter = in[1];
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(
      data.depth == filter.depth, kLayerShape,
      "Check failed: tensor_in.depth() == filter_in.depth() "));
  plan->conn = connection;
  // The kernel sides come from the filter tensor and replace any the operator gave, so stride and
  // geometry are checked against the weights that are really read.
  plan->conn.set_kheight(filter.height);
  plan->conn.set_kwidth(filter.width);
  ZUD_RETURN_IF_CHECK_FAILED(CheckFilterStride(plan->conn.stride(), filter.height, filter.width));
  WindowGeometry& g = plan->geometry;
  ZUD_RETURN_IF_CHECK_FAILED(ComputeWindowGeometry(data.height, data.width, plan->conn, &g));
  // Both divisors of the next step must be positive, and a VALID kernel larger than the input
  // gives 0.
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(g.out_height > 0 && g.out_width > 0,
                                               kLayerShape, "no output positions"));
  // The filter's batch dimension counts all filters of all positions: 18 filters over 3 × 3
  // positions give (18 / 3) / 3 = 2 channels.
  plan->channels = (filter.batch / g.out_width) / g.out_height;
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(
      CountOf(in[2]) == int64_t{g.out_height} * g.out_width * plan->channels, kLayerShape,
      "a bias of one value per output element of a sample"));
  // Compute sizes its output from these four numbers, so their product is checked before any
  // Resize.
  ZUD_RETURN_IF_CHECK_FAILED(
      CheckSizeFitsInt32({data.batch, g.out_height, g.out_width, plan->channels}));
  plan->data = data;
  plan->filter = filter;
  return EngineCheck();
}

class LocallyConnectedLayer : public Layer {
 public:
  explicit LocallyConnectedLayer(const OperatorProto& proto) : Layer(proto) {
    ConnectionOfOperator(proto, &conn_).DieIfFailed();
  }

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    // Tested on each run and not in the constructor, because the mode can change after the layer
    // was built.
    ZUD_LAYER_REQUIRE(!PreferEightBitBuffers(), kLayerParameterValue,
                      "Check failed: !PreferEightBitBuffers() Locally connected layers don't "
                      "support 8bit yet")
        .DieIfFailed();
    LocalPlan plan;
    PlanLocal(conn_, ShapesOf(in), out->size(), &plan).DieIfFailed();
    const float* data = in[0]->Get<float>()->data();
    const float* filter = in[1]->Get<float>()->data();
    const float* bias = in[2]->Get<float>()->data();
    Tensor<float>* output = (*out)[0]->GetOrCreate<float>();
    const int height = plan.data.height, width = plan.data.width, depth = plan.data.depth;
    const int kheight = plan.filter.height, kwidth = plan.filter.width;
    const int channels = plan.channels, stride = plan.conn.stride();
    const WindowGeometry& g = plan.geometry;
    output->Resize(plan.data.batch, g.out_height, g.out_width, channels);
    // Taken after Resize and then only advanced, so the loops must keep the order sample, row,
    // column, channel in which the output is stored.
    float* result = output->data();
    for (int b = 0; b < plan.data.batch; ++b) {
      for (int oy = 0; oy < g.out_height; ++oy) {
        for (int ox = 0; ox < g.out_width; ++ox) {
          for (int oc = 0; oc < channels; ++oc) {
            // Index of the filter and of its bias. It leaves out b, as all samples share the
            // weights. With out_width 3 and 2 channels, oy = 1, ox = 2, oc = 1 gives (1 * 3 + 2) *
            // 2 + 1 = 11.
            const int64_t p = (int64_t{oy} * g.out_width + ox) * channels + oc;
            float sum = 0.0f;
            for (int ky = 0; ky < kheight; ++ky) {
              // With stride 2 and padding 1 the first window covers rows -1, 0 and 1. Row -1 is
              // skipped, which equals padding with zeros; a negative padding moves the start
              // inward instead.
              const int iy = oy * stride - g.pad_top + ky;
              if (iy < 0 || iy >= height) continue;
              for (int kx = 0; kx < kwidth; ++kx) {
                const int ix = ox * stride - g.pad_left + kx;
                if (ix < 0 || ix >= width) continue;
                // Widening b and p to 64 bits first keeps the whole offset out of int arithmetic.
                const float* x = data + ((int64_t{b} * height + iy) * width + ix) * depth;
                const float* w = filter + ((p * kheight + ky) * kwidth + kx) * depth;
                // Depth is the innermost dimension of data and filter, so both runs are
                // contiguous. fmaf rounds once per step, so a separate multiply and add, or
                // another order of summing, can change the last bits.
                for (int c = 0; c < depth; ++c) sum = std::fmaf(x[c], w[c], sum);
              }
            }
            *result++ = sum + bias[p];
          }
        }
      }
    }
  }

  // Counts a multiply and an add per weight used: 18 output values, depth 3 and a 2 × 2 kernel
  // give 2 * 18 * 3 * 2 * 2 = 432. Windows cut off at the border count in full, the bias not at
  // all, and an unbound tensor gives 0.
  uint32_t NumOperations(const std::vector<GenericTensor*>& in,
                         const std::vector<GenericTensor*>& out) const override {
    if (in.size() < 2 || in[0]->tensor() == nullptr || in[1]->tensor() == nullptr ||
        out.empty() || out[0]->tensor() == nullptr) {
      return 0;
    }
    const TensorBase* filter = in[1]->tensor();
    return 2u * static_cast<uint32_t>(out[0]->tensor()->count()) *
           static_cast<uint32_t>(in[0]->tensor()->depth()) * filter->height() * filter->width();
  }

 private:
  // PlanLocal works on a copy, so the kernel sides of one run don't carry over to the next.
  Local2DConnection conn_;
};

std::unique_ptr<Layer> MakeLocallyConnected(const OperatorProto& proto) {
  return std::make_unique<LocallyConnectedLayer>(proto);
}

}  // namespace

EngineCheck LocallyConnectedParameters(const OperatorProto& proto) {
  Local2DConnection conn;
  return ConnectionOfOperator(proto, &conn);
}

// Appends to out only after every check has passed, so a refusal leaves it unchanged.
EngineCheck LocallyConnectedShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                                   std::vector<TensorShape>* out) {
  Local2DConnection conn;
  ZUD_RETURN_IF_CHECK_FAILED(ConnectionOfOperator(proto, &conn));
  LocalPlan plan;
  ZUD_RETURN_IF_CHECK_FAILED(PlanLocal(conn, in, proto.outputs_size(), &plan));
  out->push_back(
      {plan.data.batch, plan.geometry.out_height, plan.geometry.out_width, plan.channels});
  return EngineCheck();
}

void RegisterLocallyConnectedLayer() {
  LayerRegistry::Get().Register("LocallyConnected", &MakeLocallyConnected,
                                {&LocallyConnectedParameters, &LocallyConnectedShapes});
}

}  // namespace wharle
}  // namespace zud
