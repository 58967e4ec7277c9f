/*
 * Runs three normalisations over float tensors whose depth varies fastest in memory. A factory
 * builds a layer from its operator, and the layer's Compute checks the input shapes, resizes the
 * output to the data's shape and fills it. The shape functions go through the same shape checks
 * without a layer and hand a failure back, where Compute ends on it with DieIfFailed. A failed
 * check therefore leaves the shape function's output list untouched. Local response normalisation
 * has a further check of its parameters, apart from the shapes. Only "BatchNormalization" is
 * registered here.
 */
#include "learning/wharle/batch_normalization.h"

#include <cmath>
#include <string>

#include "learning/wharle/detail_codes.h"
#include "learning/wharle/layer_shapes_internal.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/settings.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::BatchNormalizationParam;
using ::calyxen::wharle::LocalRespNormParam;

// Shared by Compute and BatchNormalizationShapes, so planning and running accept the same inputs.
// The counts must be checked first, because the lines after them index in[0] to in[3].
EngineCheck PlanBatchNormalization(bool per_channel, const std::vector<TensorShape>& in,
                                   size_t out_size) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputCount(in.size(), out_size, CountRule::kFour));
  // The result goes to out[0]: without an output there is nowhere to write it.
  ZUD_RETURN_IF_CHECK_FAILED(CheckSingleOutput(out_size));
  const TensorShape &data = in[0], &mean = in[1];
  // Whole shapes are compared here and in the next check, so the count test on the mean alone then
  // covers all three statistics.
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(mean == in[2], kLayerShape,
                                               "Check failed: HaveSameShape(mean, multiplier) "));
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(mean == in[3], kLayerShape,
                                               "Check failed: HaveSameShape(mean, offset) "));
  // Only the number of statistics matters, not how the mean's dimensions are arranged. Data of
  // batch 2, height 4, width 5 and depth 3 needs 3 values per channel, or 3 * 4 * 5 = 60
  // otherwise; the batch size never enters.
  if (per_channel) {
    return ZUD_LAYER_REQUIRE(CountOf(mean) == data.depth, kLayerShape,
                             "Check failed: mean.count() == tensor_in.depth() ");
  }
  // Widening depth first makes the whole product 64-bit, so large dimensions do not overflow int.
  return ZUD_LAYER_REQUIRE(
      CountOf(mean) == int64_t{data.depth} * data.height * data.width, kLayerShape,
      "Check failed: mean.count() == tensor_in.depth() * tensor_in.height() * "
      "tensor_in.width() ");
}

// An operator without the extension counts as not per channel, so it needs one statistic for each
// element of a sample.
bool PerChannelOf(const OperatorProto& proto) {
  return proto.HasExtension(BatchNormalizationParam::ext) &&
         proto.GetExtension(BatchNormalizationParam::ext).per_channel();
}

class BatchNormalizationLayer : public Layer {
 public:
  explicit BatchNormalizationLayer(const OperatorProto& proto)
      : Layer(proto), per_channel_(PerChannelOf(proto)) {}

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    PlanBatchNormalization(per_channel_, ShapesOf(in), out->size()).DieIfFailed();
    const Tensor<float>& data = *in[0]->Get<float>();
    const float* mean = in[1]->Get<float>()->data();
    const float* multiplier = in[2]->Get<float>()->data();
    const float* offset = in[3]->Get<float>()->data();
    Tensor<float>* output = (*out)[0]->GetOrCreate<float>();
    output->Resize(data.batch(), data.height(), data.width(), data.depth());
    const float* x = data.data();
    float* y = output->data();
    // The statistics repeat every `period` elements: per channel, or per sample.
    const int64_t period = per_channel_ ? data.depth() : data.sample_size();
    // The output already has its shape and there is nothing to write; a step of 0 could not
    // advance the loop over periods below.
    if (period == 0) return;
    // Both paths below go through this one expression, so they round alike. With x = 5, mean = 3,
    // multiplier = 0.5 and offset = 1 the result is 2 * 0.5 + 1 = 2.
    auto normalize = [&](int64_t e, int64_t i) {
      y[e] = std::fma(x[e] - mean[i], multiplier[i], offset[i]);
    };
    if (UseReferenceImplementation()) {
      const int depth = data.depth(), width = data.width(), height = data.height();
      for (int b = 0; b < data.batch(); ++b) {
        for (int r = 0; r < height; ++r) {
          for (int q = 0; q < width; ++q) {
            for (int c = 0; c < depth; ++c) {
              // With width 5 and depth 3, row 1, column 2, channel 1 gives (1 * 5 + 2) * 3 + 1 =
              // 22. Per channel the statistic is number 1, which the faster loop below also
              // reaches, as 22 is 7 periods of 3 plus 1.
              const int64_t within = (int64_t{r} * width + q) * depth + c;
              const int64_t e = int64_t{b} * data.sample_size() + within;
              normalize(e, per_channel_ ? c : within);
            }
          }
        }
      }
      return;
    }
    for (int64_t start = 0; start < data.count(); start += period) {
      for (int64_t i = 0; i < period; ++i) normalize(start + i, i);
    }
  }

  // Counts a subtraction, a multiplication and an addition per output element, and 0 while the
  // output holds no tensor.
  uint32_t NumOperations(const std::vector<GenericTensor*>& in,
                         const std::vector<GenericTensor*>& out) const override {
    if (out.empty() || out[0]->tensor() == nullptr) return 0;
    return 3u * static_cast<uint32_t>(out[0]->tensor()->count());
  }

 private:
  bool per_channel_;
};

class L2NormalizationLayer : public Layer {
 public:
  using Layer::Layer;

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    CheckOneInOneOut(ShapesOf(in), out->size()).DieIfFailed();
    const Tensor<float>& data = *in[0]->Get<float>();
    Tensor<float>* output = (*out)[0]->GetOrCreate<float>();
    output->Resize(data.batch(), data.height(), data.width(), data.depth());
    const int depth = data.depth();
    // Rounds down to a multiple of four: depth 10 gives 8, leaving channels 8 and 9 to the tail
    // loop, and a depth below 4 uses the tail alone.
    const int lanes_end = depth / 4 * 4;
    for (int64_t p = 0; p < data.positions(); ++p) {
      const float* x = data.data() + p * depth;
      float* y = output->data() + p * depth;
      // Four lanes over the whole groups of four, then fused multiply-adds over the rest.
      float lane[4] = {0, 0, 0, 0};
      for (int c = 0; c < lanes_end; c += 4) {
        for (int l = 0; l < 4; ++l) lane[l] += x[c + l] * x[c + l];
      }
      // Float addition is not associative, so regrouping these sums can change the last bits of
      // the result.
      float sum = (lane[0] + lane[1]) + (lane[2] + lane[3]);
      for (int c = lanes_end; c < depth; ++c) sum = std::fma(x[c], x[c], sum);
      const float norm = std::sqrt(sum);
      // Values 3 and 4 have norm 5 and become 0.6 and 0.8.
      for (int c = 0; c < depth; ++c) y[c] = x[c] / norm;
    }
  }
};

struct LrnParameters {
  int range = 0;
  float bias = 0, alpha = 0, beta = 0;
  int region_type = 0;
};

LrnParameters LrnOf(const OperatorProto& proto) {
  LrnParameters p;
  // The range stays 0 here, which the range checks refuse.
  if (!proto.HasExtension(LocalRespNormParam::ext)) return p;
  const LocalRespNormParam& param = proto.GetExtension(LocalRespNormParam::ext);
  p.range = param.range();
  p.bias = param.bias();
  p.alpha = param.alpha();
  p.beta = param.beta();
  p.region_type = static_cast<int>(param.region_type());
  return p;
}

EngineCheck CheckLrnParameters(const LrnParameters& p) {
  ZUD_RETURN_IF_CHECK_FAILED(
      ZUD_LAYER_REQUIRE(p.range > 0, kLayerParameterValue, "Check failed: range_ > 0 "));
  return ZUD_LAYER_REQUIRE(
      p.region_type == LocalRespNormParam::ACROSS_CHANNELS ||
          p.region_type == LocalRespNormParam::WITHIN_CHANNEL,
      kLayerParameterValue, "Unknown region type: " + std::to_string(p.region_type));
}

// Tests depth against the range for both region types: range 5 needs at least 5 channels. The
// range's sign and the region type are not looked at.
EngineCheck PlanLrn(int range, const std::vector<TensorShape>& in, size_t out_size) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckOneInOneOut(in, out_size));
  return ZUD_LAYER_REQUIRE(in[0].depth >= range, kLayerShape,
                           "Check failed: data_in.rows() >= range_ ");
}

class LocalRespNormLayer : public Layer {
 public:
  explicit LocalRespNormLayer(const OperatorProto& proto) : Layer(proto), p_(LrnOf(proto)) {
    ZUD_LAYER_REQUIRE(p_.range > 0, kLayerParameterValue, "Check failed: range_ > 0 ")
        .DieIfFailed();
  }

  // The region type is checked when computing, so that a layer changed in memory reports it.
  void set_region_type_for_testing(int type) { p_.region_type = type; }

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    PlanLrn(p_.range, ShapesOf(in), out->size()).DieIfFailed();
    const Tensor<float>& data = *in[0]->Get<float>();
    Tensor<float>* output = (*out)[0]->GetOrCreate<float>();
    output->Resize(data.batch(), data.height(), data.width(), data.depth());
    // The output first holds the scales, and Normalize then replaces each with the final value
    // while reading the data again. The input must therefore stay intact until Normalize has run,
    // so the two cannot share storage.
    if (p_.region_type == LocalRespNormParam::ACROSS_CHANNELS) {
      ScalesAcross(data, output->data());
    } else if (p_.region_type == LocalRespNormParam::WITHIN_CHANNEL) {
      ScalesWithin(data, output->data());
    } else {
      // The constructor has already required a positive range, so what fails here is the region
      // type, before Normalize could read scales that were not filled.
      CheckLrnParameters(p_).DieIfFailed();
    }
    Normalize(data.data(), output->count(), output->data());
  }

 private:
  // Each scale is bias + alpha * (sum of squares over channels c - r to c + r), with no division
  // by the window size. The r zeros at each end of the window stand for channels outside the data,
  // so the edges need no special case.
  void ScalesAcross(const Tensor<float>& data, float* scales) const {
    const int depth = data.depth(), r = p_.range;
    std::vector<float> window(depth + 2 * r);
    for (int64_t p = 0; p < data.positions(); ++p) {
      const float* x = data.data() + p * depth;
      float* scale = scales + p * depth;
      std::fill(window.begin(), window.end(), 0.0f);
      for (int c = 0; c < depth; ++c) window[r + c] = p_.alpha * x[c] * x[c];
      float s = 0.0f;
      // Primes the sum with all but the last entry of the first window; each step then adds the
      // entering entry and drops the leaving one. With r = 1, alpha = bias = 1 and x = 1, 2, 3 the
      // window is 0, 1, 4, 9, 0 and the scales are 6, 15, 14. Starting afresh at each position
      // keeps rounding errors from carrying over.
      for (int j = 0; j < 2 * r; ++j) s += window[j];
      for (int c = 0; c < depth; ++c) {
        s += window[c + 2 * r];
        scale[c] = p_.bias + s;
        s -= window[c];
      }
    }
  }

  // Averages squares over a square of side 2r + 1 within one channel. The loops follow the memory
  // order of the data, which is what lets the scales pointer simply advance by one.
  void ScalesWithin(const Tensor<float>& data, float* scales) const {
    const int height = data.height(), width = data.width(), depth = data.depth(), r = p_.range;
    // The divisor stays the full area even where the square is clipped at the border: with r = 1 a
    // corner sums at most 4 values but still divides by 9.
    const float area = static_cast<float>((2 * r + 1) * (2 * r + 1));
    const float* x = data.data();
    for (int b = 0; b < data.batch(); ++b) {
      for (int y = 0; y < height; ++y) {
        for (int q = 0; q < width; ++q) {
          for (int c = 0; c < depth; ++c) {
            float sum = 0.0f;
            for (int yy = std::max(0, y - r); yy <= std::min(height - 1, y + r); ++yy) {
              for (int xx = std::max(0, q - r); xx <= std::min(width - 1, q + r); ++xx) {
                const float v = x[((int64_t{b} * height + yy) * width + xx) * depth + c];
                sum += v * v;
              }
            }
            *scales++ = std::fma(p_.alpha, sum / area, p_.bias);
          }
        }
      }
    }
  }

  // y = x · scale^(−beta), in place over the scales.
  void Normalize(const float* x, int64_t count, float* y) const {
    // The comparisons are exact, so a beta merely close to one of these values takes the general
    // pow branch.
    if (p_.beta == 1.0f) {
      for (int64_t i = 0; i < count; ++i) y[i] = x[i] * (1.0f / y[i]);
    } else if (p_.beta == 0.5f) {
      for (int64_t i = 0; i < count; ++i) y[i] = x[i] * (1.0f / std::sqrt(y[i]));
    } else if (p_.beta == 0.75f) {
      for (int64_t i = 0; i < count; ++i) {
        // Two square roots of the cube give the power 0.75: a scale of 16 goes 4096, 64, 8, so x
        // is multiplied by 1/8.
        y[i] = x[i] * (1.0f / std::sqrt(std::sqrt(y[i] * y[i] * y[i])));
      }
    } else {
      // A beta of 0 ends here and leaves x unchanged, since pow with exponent 0 is 1.
      for (int64_t i = 0; i < count; ++i) y[i] = x[i] * std::pow(y[i], -p_.beta);
    }
  }

  LrnParameters p_;
};

}  // namespace

std::unique_ptr<Layer> MakeBatchNormalization(const OperatorProto& proto) {
  return std::make_unique<BatchNormalizationLayer>(proto);
}
std::unique_ptr<Layer> MakeL2Normalization(const OperatorProto& proto) {
  return std::make_unique<L2NormalizationLayer>(proto);
}
std::unique_ptr<Layer> MakeLocalRespNorm(const OperatorProto& proto) {
  return std::make_unique<LocalRespNormLayer>(proto);
}

// Lets bad parameters be reported without building the layer, whose constructor would end on a
// range that is not positive.
EngineCheck LocalRespNormParameters(const OperatorProto& proto) {
  return CheckLrnParameters(LrnOf(proto));
}

EngineCheck BatchNormalizationShapes(const OperatorProto& proto,
                                     const std::vector<TensorShape>& in,
                                     std::vector<TensorShape>* out) {
  ZUD_RETURN_IF_CHECK_FAILED(
      PlanBatchNormalization(PerChannelOf(proto), in, proto.outputs_size()));
  out->push_back(in[0]);
  return EngineCheck();
}

EngineCheck L2NormalizationShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                                  std::vector<TensorShape>* out) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckOneInOneOut(in, proto.outputs_size()));
  out->push_back(in[0]);
  return EngineCheck();
}

EngineCheck LocalRespNormShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                                std::vector<TensorShape>* out) {
  // Covers only the counts and the depth: a range of 0 passes here, and it is
  // LocalRespNormParameters that refuses it.
  ZUD_RETURN_IF_CHECK_FAILED(PlanLrn(LrnOf(proto).range, in, proto.outputs_size()));
  out->push_back(in[0]);
  return EngineCheck();
}

void RegisterBatchNormalizationLayer() {
  LayerRegistry::Get().Register("BatchNormalization", &MakeBatchNormalization,
                                {nullptr, &BatchNormalizationShapes});
}

}  // namespace wharle
}  // namespace zud
