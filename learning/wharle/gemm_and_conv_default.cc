/*
 * Runs "Conv" and "Gemm" as one matrix product C = Bᵀ·A: a column of A is an input patch or
 * sample, a column of B the weights of one output channel. PlanConv and PlanGemm hold the shape
 * checks and serve both the model checks at the end and Compute, so the two judge shapes by the
 * same rules. Compute prepares A, calls RunGemm, records ranges if asked, dequantizes 8-bit output
 * and adds the bias last. Scratch buffers, weight codes and ranges are members, so one layer
 * object must not run Compute concurrently.
 */
#include "learning/wharle/gemm_and_conv_default.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <tuple>

#include <Eigen/Core>

#include "learning/wharle/detail_codes.h"
#include "learning/wharle/gemm_dispatch.h"
#include "learning/wharle/layer_shapes_internal.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/settings.h"
#include "learning/wharle/threaded_gemm.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::GemmParam;
using ::calyxen::wharle::OutputShapeParam;

// Everything a "Conv" run needs to know about its shapes.
struct ConvPlan {
  // The operator's connection with its kernel size replaced by that of the filter tensor.
  Local2DConnection conn;
  WindowGeometry geometry;
  TensorShape data;
  // The batch of the filter is the number of output channels; its depth matches that of the data.
  TensorShape filter;
  int64_t k = 0;          // kheight · kwidth · depth: one patch
  int64_t positions = 0;  // batch · out_h · out_w: one patch each
  // A 1 × 1 kernel with stride 1 and no padding multiplies the data itself.
  bool direct = false;
};

// The checks of "Conv" in the order Compute meets them. `slices` is the number of sliced
// ranges, or −1 without them.
EngineCheck PlanConv(const Local2DConnection& connection, const std::vector<TensorShape>& in,
                     size_t out_size, int slices, ConvPlan* plan) {
  // The counts come first because the lines below index in[0] and in[1], and in[2] when there are
  // three inputs.
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputCount(in.size(), out_size, CountRule::kTwoOrThree));
  ZUD_RETURN_IF_CHECK_FAILED(CheckSingleOutput(out_size));
  const TensorShape& data = in[0];
  const TensorShape& filter = in[1];
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(
      data.depth == filter.depth, kLayerShape,
      "Check failed: tensor_in.depth() == filter_in.depth() "));
  plan->conn = connection;
  // The kernel size must be in place before the stride check and the window geometry, which are to
  // see the filter actually supplied.
  plan->conn.set_kheight(filter.height);
  plan->conn.set_kwidth(filter.width);
  ZUD_RETURN_IF_CHECK_FAILED(
      CheckConvolutionStride(plan->conn.stride(), filter.height, filter.width));
  WindowGeometry& g = plan->geometry;
  ZUD_RETURN_IF_CHECK_FAILED(ComputeWindowGeometry(data.height, data.width, plan->conn, &g));
  // A negative output size would otherwise reach Resize and the products below. Zero is allowed
  // and gives an empty output.
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(g.out_height >= 0 && g.out_width >= 0,
                                               kLayerShape, "a kernel beyond the input"));
  if (in.size() == 3) ZUD_RETURN_IF_CHECK_FAILED(CheckChannelBias(in[2], filter.batch));
  // A negative `slices` means no sliced ranges and skips the test. Zero does not: it passes only
  // for a filter without output channels, which DequantizeOutput relies on when it divides by the
  // slice count.
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(slices < 0 || slices == filter.batch,
                                               kLayerShape,
                                               "sliced ranges for every output channel"));
  // First the patch matrix, then the output. Compute narrows k and positions to int and relies on
  // these limits. The patch matrix is checked even when a direct plan would not build it.
  ZUD_RETURN_IF_CHECK_FAILED(CheckSizeFitsInt32(
      {data.batch, g.out_height, g.out_width, filter.height, filter.width, data.depth}));
  ZUD_RETURN_IF_CHECK_FAILED(
      CheckSizeFitsInt32({data.batch, g.out_height, g.out_width, filter.batch}));
  plan->data = data;
  plan->filter = filter;
  // The first factor is widened so that the product is formed in 64 bits. A 3 × 3 kernel over 16
  // channels gives k = 144; a batch of 2 with 8 × 8 outputs gives 128 positions.
  plan->k = int64_t{filter.height} * filter.width * data.depth;
  plan->positions = int64_t{data.batch} * g.out_height * g.out_width;
  // Here k equals the depth and the positions are the input pixels in the same order, so the data
  // buffer already is the patch matrix. A 1 × 1 kernel with stride 2 skips pixels and has to go
  // through BuildPatches.
  plan->direct = filter.height == 1 && filter.width == 1 && plan->conn.stride() == 1 &&
                 g.out_height == data.height && g.out_width == data.width && g.pad_top == 0 &&
                 g.pad_left == 0;
  return EngineCheck();
}

// One patch per output position (b, oy, ox), K values each in the order ky, kx, c: the
// in-range part of each kernel row is one block of the input row, the rest is `fill`.
template <typename T>
void BuildPatches(const T* data, const ConvPlan& plan, T fill, T* patches) {
  // The order ky, kx, c is also the order of one output channel's weights in the filter tensor, so
  // the filter can be handed to the product without reordering. Patches follow each other without
  // gaps, plan.k values apart.
  const int height = plan.data.height, width = plan.data.width, depth = plan.data.depth;
  const int kheight = plan.filter.height, kwidth = plan.filter.width;
  const int stride = plan.conn.stride();
  const int64_t row = int64_t{kwidth} * depth;
  T* patch = patches;
  for (int b = 0; b < plan.data.batch; ++b) {
    for (int oy = 0; oy < plan.geometry.out_height; ++oy) {
      // The window's top row in input coordinates, negative inside the top padding.
      const int y0 = oy * stride - plan.geometry.pad_top;
      for (int ox = 0; ox < plan.geometry.out_width; ++ox) {
        const int x0 = ox * stride - plan.geometry.pad_left;
        // Kernel columns [kx_begin, kx_end) fall inside the input. With width 5 and kwidth 3, x0 =
        // −1 gives [1, 3): one padded column, then input columns 0 and 1. At the right edge x0 = 4
        // gives [0, 1): input column 4, then two padded columns.
        const int kx_begin = std::clamp(-x0, 0, kwidth);
        const int kx_end = std::max(kx_begin, std::clamp(width - x0, 0, kwidth));
        for (int ky = 0; ky < kheight; ++ky) {
          T* dst = patch + ky * row;
          const int iy = y0 + ky;
          // The row lies wholly in the padding. It must still be written, since the buffer is
          // reused and holds the patches of an earlier run.
          if (iy < 0 || iy >= height) {
            std::fill_n(dst, row, fill);
            continue;
          }
          std::fill_n(dst, int64_t{kx_begin} * depth, fill);
          // x0 + kx_begin is the first input column under the window, 0 when the window starts in
          // the left padding.
          const T* src = data + ((int64_t{b} * height + iy) * width + x0 + kx_begin) * depth;
          std::copy_n(src, int64_t{kx_end - kx_begin} * depth, dst + int64_t{kx_begin} * depth);
          std::fill_n(dst + int64_t{kx_end} * depth, int64_t{kwidth - kx_end} * depth, fill);
        }
        patch += plan.k;
      }
    }
  }
}

// (min, max) of channel c of values holding `channels` channels per position.
std::pair<float, float> ChannelMinMax(const float* values, int64_t count, int channels, int c) {
  // Channels are interleaved, so the values of one are gathered into a contiguous run for MinMax.
  // With 3 channels and 6 values, channel 1 is read at indices 1 and 4. The stride must not be 0;
  // callers loop over c < channels, which rules that out.
  std::vector<float> channel;
  channel.reserve(static_cast<size_t>(count / std::max(channels, 1)));
  for (int64_t i = c; i < count; i += channels) channel.push_back(values[i]);
  return MinMax(channel.data(), static_cast<int>(channel.size()));
}

// Counts a multiplication and an addition per weight, and one more addition per output for the
// bias. 128 outputs of 144 weights give 36864, or 36992 with a bias. The arithmetic is unsigned
// 32-bit and wraps for larger totals.
uint32_t Operations(uint32_t out, uint32_t per_output, bool with_bias) {
  return 2u * out * per_output + (with_bias ? out : 0u);
}

// Returns 0 when there is no output or its tensor has not been created yet, so operation counts
// are meaningful only after a run.
uint32_t OutputCount(const std::vector<GenericTensor*>& out) {
  if (out.empty() || out[0]->tensor() == nullptr) return 0;
  return static_cast<uint32_t>(out[0]->tensor()->count());
}

class ConvLayer : public Layer {
 public:
  // A bad connection is fatal here. ConvParameters makes the same check without ending the
  // process, so it should run before a layer is built from a model.
  explicit ConvLayer(const OperatorProto& proto) : Layer(proto) {
    ConnectionOfOperator(proto, &conn_).DieIfFailed();
    ranges_ = RecordedRanges::FromOperator(proto);
    if (proto.has_sliced_ranges()) {
      const TensorProto& sliced = proto.sliced_ranges();
      // Four values per slice: weights min, weights max, output min, output max. A remainder is
      // ignored, so 10 values give 2 slices.
      const int slices = sliced.data_size() / 4;
      for (std::vector<float>* v : {&weights_min_, &weights_max_, &output_min_, &output_max_}) {
        v->reserve(slices);
      }
      for (int s = 0; s < slices; ++s) {
        weights_min_.push_back(sliced.data(4 * s));
        weights_max_.push_back(sliced.data(4 * s + 1));
        output_min_.push_back(sliced.data(4 * s + 2));
        output_max_.push_back(sliced.data(4 * s + 3));
      }
      has_sliced_ranges_ = true;
      // Seeds the per-channel tensor, so that recording widens the operator's ranges and
      // GetSlicedRanges can return them. Quantization reads the four vectors above, which are
      // filled only in this constructor; ranges recorded later do not change them.
      channel_ranges_.FromProto(sliced);
    }
  }

  void Compute(const std::vector<GenericTensor*>& in, std::vector<GenericTensor*>* out) override;

  uint32_t NumOperations(const std::vector<GenericTensor*>& in,
                         const std::vector<GenericTensor*>& out) const override {
    if (in.size() < 2) return 0;
    const TensorBase* data = in[0]->tensor();
    const TensorBase* filter = in[1]->tensor();
    if (data == nullptr || filter == nullptr) return 0;
    return Operations(OutputCount(out),
                      static_cast<uint32_t>(data->depth()) * filter->height() * filter->width(),
                      in.size() == 3);
  }

  // Hands out the whole-tensor ranges; the per-channel ones go through GetSlicedRanges.
  bool GetMinMax(std::vector<float>* input_min, std::vector<float>* input_max,
                 std::vector<float>* output_min, std::vector<float>* output_max) const override {
    return ranges_.GetMinMax(input_min, input_max, output_min, output_max);
  }
  void SetRecordSlicedRanges(bool record) override { record_sliced_ = record; }
  bool GetSlicedRanges(Tensor<float>* out) const override {
    // Needs both the whole-tensor ranges and a per-channel tensor. `out` is left untouched when
    // false is returned.
    if (!ranges_.has_ranges || channel_ranges_.count() == 0) return false;
    out->Resize(channel_ranges_.batch(), channel_ranges_.height(), channel_ranges_.width(),
                channel_ranges_.depth());
    std::copy_n(channel_ranges_.data(), channel_ranges_.count(), out->data());
    return true;
  }

 private:
  // The −1 matches the convention of PlanConv and keeps "no sliced ranges" apart from "ranges with
  // no slices".
  int slices() const { return has_sliced_ranges_ ? static_cast<int>(weights_min_.size()) : -1; }
  void ComputeReference(const std::vector<GenericTensor*>& in, std::vector<GenericTensor*>* out);
  void MakeEightBitWeights(const Tensor<float>& filter);
  void RecordRanges(const Tensor<float>& data, const Tensor<float>& filter,
                    const Tensor<float>& output);
  void SetChannelRanges(const Tensor<float>& filter, const Tensor<float>& output);
  void DequantizeOutput(Tensor<float>* output) const;

  Local2DConnection conn_;
  RecordedRanges ranges_;
  bool has_sliced_ranges_ = false;
  // One entry per slice (per output channel).
  std::vector<float> weights_min_, weights_max_, output_min_, output_max_;
  // (output depth, 1, 1, 4): weights min, weights max, output min, output max per channel.
  Tensor<float> channel_ranges_;
  // Per-channel recording is extra: it takes effect only in runs where the global RecordRanges()
  // is on as well.
  bool record_sliced_ = false;
  // Used as raw storage for the float patches. It only grows, so its rows and columns may exceed
  // those of the current plan.
  Eigen::MatrixXf patches_;
  std::vector<uint8_t> weights8_, data8_, patches8_, output8_;
};

void ConvLayer::Compute(const std::vector<GenericTensor*>& in,
                        std::vector<GenericTensor*>* out) {
  // The reference path makes its own checks and uses none of the buffers or recorded ranges.
  if (UseReferenceImplementation()) {
    ComputeReference(in, out);
    return;
  }
  ConvPlan plan;
  PlanConv(conn_, ShapesOf(in), out->size(), slices(), &plan).DieIfFailed();
  const Tensor<float>& data = *in[0]->Get<float>();
  const Tensor<float>& filter = *in[1]->Get<float>();
  Tensor<float>* output = (*out)[0]->GetOrCreate<float>();
  const int channels = plan.filter.batch;
  output->Resize(plan.data.batch, plan.geometry.out_height, plan.geometry.out_width, channels);

  const bool eight_bit = PreferEightBitBuffers();
  if (eight_bit) {
    // Weights, data and output buffer must be ready before the operands are made, because those
    // take raw pointers into them.
    MakeEightBitWeights(filter);
    QuantizeInto(data.data(), data.count(), ranges_.data_min, ranges_.data_max,
                 GrowBuffer(&data8_, data.count()));
    GrowBuffer(&output8_, output->count());
  }
  const float* a_float = nullptr;
  const uint8_t* a_codes = nullptr;
  if (plan.direct) {
    a_float = data.data();
    if (eight_bit) a_codes = data8_.data();
  } else if (eight_bit) {
    // Padding in the code buffer has to stand for the real value 0, as 0.0f does in the float
    // patches, so it uses the zero point of the data range rather than code 0.
    const uint8_t zero = static_cast<uint8_t>(ZeroPoint(ranges_.data_min, ranges_.data_max));
    uint8_t* patches = GrowBuffer(&patches8_, plan.k * plan.positions);
    // The data is quantized once, before the patches are cut. Overlapping windows then copy codes
    // instead of quantizing the same pixel again.
    BuildPatches<uint8_t>(data8_.data(), plan, zero, patches);
    a_codes = patches;
  } else {
    // Enough rows and enough columns guarantee at least k · positions values. The patches are then
    // packed k apart from the start of the buffer, whatever the matrix's own row count. Resizing
    // may drop the contents, which are rewritten at once.
    if (patches_.rows() < plan.k || patches_.cols() < plan.positions) {
      patches_.resize(plan.k, plan.positions);
    }
    BuildPatches<float>(data.data(), plan, 0.0f, patches_.data());
    a_float = patches_.data();
  }
  const int k = static_cast<int>(plan.k), n = static_cast<int>(plan.positions);
  // A is k × n with one patch per column. Its codes are null in float runs, and its float pointer
  // is null in 8-bit runs that build patches.
  const GemmOperand a =
      MakeGemmOperand(k, n, a_float, a_codes, ranges_.data_min, ranges_.data_max);
  const uint8_t* b_codes = eight_bit ? weights8_.data() : nullptr;
  uint8_t* c_codes = eight_bit ? output8_.data() : nullptr;
  // With sliced ranges, weights and output carry one range per channel, while the data keeps a
  // single range. C is channels × n, which is the output tensor's own layout: all channels of a
  // position lie together.
  if (eight_bit && has_sliced_ranges_) {
    RunGemm(a, MakeGemmOperand(k, channels, filter.data(), b_codes, weights_min_, weights_max_),
            MakeGemmOperand(channels, n, output->data(), c_codes, output_min_, output_max_));
  } else {
    RunGemm(a,
            MakeGemmOperand(k, channels, filter.data(), b_codes, ranges_.weights_min,
                            ranges_.weights_max),
            MakeGemmOperand(channels, n, output->data(), c_codes, ranges_.output_min,
                            ranges_.output_max));
  }
  // The qualified name is the global switch; inside the class the plain name means the member
  // function. Recording comes before the bias is added, because the output range describes the
  // product, which is what the 8-bit codes represent.
  if (wharle::RecordRanges()) RecordRanges(data, filter, *output);
  if (eight_bit) DequantizeOutput(output);
  // The bias is a float tensor and goes in last: dequantizing overwrites the output and would
  // erase it.
  if (in.size() == 3) {
    AddChannelBias(*in[2]->Get<float>(), channels, output->data(), output->count());
  }
}

void ConvLayer::MakeEightBitWeights(const Tensor<float>& filter) {
  // Made once; a filter of another size (never the case within one graph) makes them anew
  // rather than reading past them.
  if (!weights8_.empty() && weights8_.size() == static_cast<size_t>(filter.count())) return;
  weights8_.resize(filter.count());
  if (!has_sliced_ranges_) {
    QuantizeInto(filter.data(), filter.count(), ranges_.weights_min, ranges_.weights_max,
                 weights8_.data());
    return;
  }
  const int slices = static_cast<int>(weights_min_.size());
  // Output channels are the filter's outermost dimension, so each slice is one contiguous block. A
  // filter of 1152 values in 8 slices has blocks of 144, and slice 2 starts at 288. Each block is
  // coded with its own range.
  const int64_t length = slices == 0 ? 0 : filter.count() / slices;
  for (int s = 0; s < slices; ++s) {
    QuantizeInto(filter.data() + s * length, length, weights_min_[s], weights_max_[s],
                 weights8_.data() + s * length);
  }
}

// The first run without ranges sets them; later runs only widen those of data and output. The
// weights range stays as it was, since the cached weight codes were made with it.
void ConvLayer::RecordRanges(const Tensor<float>& data, const Tensor<float>& filter,
                             const Tensor<float>& output) {
  const int channels = output.depth();
  if (ranges_.has_ranges) {
    WidenRange(data.data(), data.count(), &ranges_.data_min, &ranges_.data_max);
    WidenRange(output.data(), output.count(), &ranges_.output_min, &ranges_.output_max);
    if (!record_sliced_) return;
    // Ranges from the operator alone come without a per-channel tensor: start it from this
    // run, as a run without ranges does.
    if (channel_ranges_.count() < 4 * channels) {
      SetChannelRanges(filter, output);
      return;
    }
    float* entries = channel_ranges_.data();
    for (int c = 0; c < channels; ++c) {
      // Only the output pair, entries 2 and 3 of each channel, is widened; the weights pair keeps
      // its values.
      const auto [lo, hi] = ChannelMinMax(output.data(), output.count(), channels, c);
      entries[4 * c + 2] = std::min(entries[4 * c + 2], lo);
      entries[4 * c + 3] = std::max(entries[4 * c + 3], hi);
    }
    return;
  }
  std::tie(ranges_.data_min, ranges_.data_max) = MinMax(data.data(), data.count());
  std::tie(ranges_.weights_min, ranges_.weights_max) = MinMax(filter.data(), filter.count());
  std::tie(ranges_.output_min, ranges_.output_max) = MinMax(output.data(), output.count());
  if (record_sliced_) SetChannelRanges(filter, output);
  // From the next run on, the branch above widens these ranges instead of replacing them.
  ranges_.has_ranges = true;
}

void ConvLayer::SetChannelRanges(const Tensor<float>& filter, const Tensor<float>& output) {
  const int channels = output.depth();
  channel_ranges_.Resize(channels, 1, 1, 4);
  // The guard avoids dividing by zero for an output without channels; the loop below then does
  // nothing.
  const int per_channel = channels == 0 ? 0 : filter.count() / channels;
  float* entries = channel_ranges_.data();
  for (int c = 0; c < channels; ++c) {
    // A channel's weights are contiguous and go straight to MinMax, while its outputs are
    // interleaved and need ChannelMinMax.
    std::tie(entries[4 * c], entries[4 * c + 1]) =
        MinMax(filter.data() + int64_t{c} * per_channel, per_channel);
    std::tie(entries[4 * c + 2], entries[4 * c + 3]) =
        ChannelMinMax(output.data(), output.count(), channels, c);
  }
}

void ConvLayer::DequantizeOutput(Tensor<float>* output) const {
  if (!has_sliced_ranges_) {
    DequantizeInto(output8_.data(), output->count(), ranges_.output_min, ranges_.output_max,
                   output->data());
    return;
  }
  // The slices are the output channels, which vary fastest.
  const size_t slices = output_min_.size();
  // The step between neighbouring codes, computed once per slice to keep the division out of the
  // loop over the values.
  std::vector<float> unit(slices);
  for (size_t s = 0; s < slices; ++s) {
    unit[s] = 1.0f / QuantizationScale(output_min_[s], output_max_[s]);
  }
  float* values = output->data();
  for (int64_t i = 0; i < output->count(); ++i) {
    // With 3 slices, element 7 belongs to slice 1. Zero slices never get here: PlanConv then
    // requires zero output channels, so the output is empty. A code of 4 with step 0.5 and minimum
    // −1 gives 4 · 0.5 − 1 = 1.
    const size_t s = static_cast<size_t>(i) % slices;
    values[i] = std::fmaf(static_cast<float>(output8_[i]), unit[s], output_min_[s]);
  }
}

// Computes each output straight from its definition, without patches or RunGemm, and records no
// ranges.
void ConvLayer::ComputeReference(const std::vector<GenericTensor*>& in,
                                 std::vector<GenericTensor*>* out) {
  ZUD_LAYER_REQUIRE(!PreferEightBitBuffers(), kLayerParameterValue,
                    "Check failed: !PreferEightBitBuffers() Reference implementation doesn't "
                    "support 8bit yet")
      .DieIfFailed();
  // PlanConv makes this check too, but after the input count; here a wrong number of outputs is
  // reported first.
  CheckSingleOutput(out->size()).DieIfFailed();
  ConvPlan plan;
  PlanConv(conn_, ShapesOf(in), out->size(), slices(), &plan).DieIfFailed();
  const float* data = in[0]->Get<float>()->data();
  const float* filter = in[1]->Get<float>()->data();
  const Tensor<float>* bias = in.size() == 3 ? in[2]->Get<float>() : nullptr;
  Tensor<float>* output = (*out)[0]->GetOrCreate<float>();
  const int height = plan.data.height, width = plan.data.width, depth = plan.data.depth;
  const int kheight = plan.filter.height, kwidth = plan.filter.width;
  const int channels = plan.filter.batch, stride = plan.conn.stride();
  const WindowGeometry& g = plan.geometry;
  output->Resize(plan.data.batch, g.out_height, g.out_width, channels);
  float* result = output->data();
  for (int b = 0; b < plan.data.batch; ++b) {
    for (int oy = 0; oy < g.out_height; ++oy) {
      for (int ox = 0; ox < g.out_width; ++ox) {
        for (int oc = 0; oc < channels; ++oc) {
          float sum = 0.0f;
          for (int ky = 0; ky < kheight; ++ky) {
            const int iy = oy * stride - g.pad_top + ky;
            // Skipping a position outside the input equals multiplying by the 0 that BuildPatches
            // puts there.
            if (iy < 0 || iy >= height) continue;
            for (int kx = 0; kx < kwidth; ++kx) {
              const int ix = ox * stride - g.pad_left + kx;
              if (ix < 0 || ix >= width) continue;
              const float* x = data + ((int64_t{b} * height + iy) * width + ix) * depth;
              const float* w = filter + ((int64_t{oc} * kheight + ky) * kwidth + kx) * depth;
              // The fused step rounds once per term, and the order ky, kx, c is fixed; changing
              // either can change the last bits of the sum.
              for (int c = 0; c < depth; ++c) sum = std::fmaf(x[c], w[c], sum);
            }
          }
          // A bias of one value is shared by all channels; otherwise there is one per output
          // channel.
          if (bias != nullptr) sum += bias->count() == 1 ? bias->data()[0] : bias->data()[oc];
          *result++ = sum;
        }
      }
    }
  }
}

// "Gemm": checks in the order Compute meets them, and the output shape.
EngineCheck PlanGemm(bool has_output_shape, const OutputShapeParam& shape,
                     const std::vector<TensorShape>& in, size_t out_size, TensorShape* out) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputCount(in.size(), out_size, CountRule::kTwoOrThree));
  ZUD_RETURN_IF_CHECK_FAILED(CheckSingleOutput(out_size));
  const TensorShape& data = in[0];
  const TensorShape& weights = in[1];
  // Only the product of height, width and depth has to agree, not each of them. Data of 2 × 4 × 4
  // × 8 has k = 128 and fits weights of 10 × 1 × 1 × 128; the output is then 2 × 1 × 1 × 10.
  const int64_t k = int64_t{data.height} * data.width * data.depth;
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(
      int64_t{weights.height} * weights.width * weights.depth == k, kLayerShape,
      "data and weights of different sample sizes"));
  if (has_output_shape) {
    // Signs are checked before the product, since two negative sizes could multiply to a matching
    // count: −2 · −5 = 10.
    ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(
        shape.height() >= 0 && shape.width() >= 0 && shape.depth() >= 0, kLayerParameterValue,
        "a negative output shape"));
    // The shape only regroups the outputs of a sample: 10 outputs may become 1 × 2 × 5, and the
    // values keep their order.
    ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(
        weights.batch == int64_t{shape.height()} * shape.width() * shape.depth(), kLayerShape,
        "Check failed: tensor_in_b.batch() == param_.height() * param_.width() * "
        "param_.depth() "));
    *out = {data.batch, shape.height(), shape.width(), shape.depth()};
  } else {
    *out = {data.batch, 1, 1, weights.batch};
  }
  ZUD_RETURN_IF_CHECK_FAILED(CheckSizeFitsInt32({data.batch, weights.batch}));
  if (in.size() == 3) {
    // One bias per output is required; a single value passes only when there is a single output.
    ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(CountOf(in[2]) == weights.batch, kLayerShape,
                                                 "Check failed: c.rows() == bias.count() "));
  }
  return EngineCheck();
}

class GemmLayer : public Layer {
 public:
  explicit GemmLayer(const OperatorProto& proto) : Layer(proto) {
    // Without the extension the output is batch × 1 × 1 × outputs. The flag is needed because a
    // default shape cannot be told from a given one.
    if (proto.HasExtension(OutputShapeParam::ext)) {
      output_shape_ = proto.GetExtension(OutputShapeParam::ext);
      has_output_shape_ = true;
    }
    if (proto.HasExtension(GemmParam::ext)) {
      channel_major_input_ = proto.GetExtension(GemmParam::ext).channel_major_input();
    }
    ranges_ = RecordedRanges::FromOperator(proto);
  }

  void Compute(const std::vector<GenericTensor*>& in, std::vector<GenericTensor*>* out) override;

  uint32_t NumOperations(const std::vector<GenericTensor*>& in,
                         const std::vector<GenericTensor*>& out) const override {
    if (in.empty() || in[0]->tensor() == nullptr) return 0;
    const TensorBase* data = in[0]->tensor();
    const uint32_t per_sample =
        data->batch() == 0 ? 0 : static_cast<uint32_t>(data->count()) / data->batch();
    return Operations(OutputCount(out), per_sample, in.size() == 3);
  }
  bool GetMinMax(std::vector<float>* input_min, std::vector<float>* input_max,
                 std::vector<float>* output_min, std::vector<float>* output_max) const override {
    return ranges_.GetMinMax(input_min, input_max, output_min, output_max);
  }

 private:
  OutputShapeParam output_shape_;
  bool has_output_shape_ = false;
  bool channel_major_input_ = false;
  RecordedRanges ranges_;
  // Holds the reordered samples; grows to the largest input seen and is not shrunk.
  std::vector<float> channel_major_;
  std::vector<uint8_t> weights8_, data8_, output8_;
};

void GemmLayer::Compute(const std::vector<GenericTensor*>& in,
                        std::vector<GenericTensor*>* out) {
  TensorShape shape;
  PlanGemm(has_output_shape_, output_shape_, ShapesOf(in), out->size(), &shape).DieIfFailed();
  const Tensor<float>& data = *in[0]->Get<float>();
  const Tensor<float>& weights = *in[1]->Get<float>();
  Tensor<float>* output = (*out)[0]->GetOrCreate<float>();
  output->Resize(shape.batch, shape.height, shape.width, shape.depth);
  const int batch = data.batch(), n = weights.batch();
  // Values per sample, which PlanGemm has matched against the weights, and so the row count of
  // both A and B.
  const int k = data.sample_size();

  const float* a_float = data.data();
  if (channel_major_input_) {
    // Each sample reordered from (row, column, channel) to (channel, row, column).
    const int h = data.height(), w = data.width(), d = data.depth();
    if (channel_major_.size() < static_cast<size_t>(data.count())) {
      channel_major_.resize(data.count());
    }
    for (int b = 0; b < batch; ++b) {
      const float* src = data.data() + int64_t{b} * k;
      float* dst = channel_major_.data() + int64_t{b} * k;
      for (int c = 0; c < d; ++c) {
        // p numbers the pixels row by row. For 2 × 2 × 3 samples, pixel 1 of channel 2 moves from
        // index 1 · 3 + 2 = 5 to 2 · 4 + 1 = 9.
        for (int p = 0; p < h * w; ++p) dst[int64_t{c} * h * w + p] = src[int64_t{p} * d + c];
      }
    }
    a_float = channel_major_.data();
  }
  const bool eight_bit = PreferEightBitBuffers();
  if (eight_bit) {
    // Weight codes are cached by size alone: new weight values in a tensor of the same count do
    // not make them anew.
    if (weights8_.size() != static_cast<size_t>(weights.count())) {
      weights8_.resize(weights.count());
      QuantizeInto(weights.data(), weights.count(), ranges_.weights_min, ranges_.weights_max,
                   weights8_.data());
    }
    // Quantizes a_float, not the input tensor, so that the codes follow the channel-major order
    // when it is in use.
    QuantizeInto(a_float, data.count(), ranges_.data_min, ranges_.data_max,
                 GrowBuffer(&data8_, data.count()));
    GrowBuffer(&output8_, output->count());
  }
  RunGemm(MakeGemmOperand(k, batch, a_float, eight_bit ? data8_.data() : nullptr,
                          ranges_.data_min, ranges_.data_max),
          MakeGemmOperand(k, n, weights.data(), eight_bit ? weights8_.data() : nullptr,
                          ranges_.weights_min, ranges_.weights_max),
          MakeGemmOperand(n, batch, output->data(), eight_bit ? output8_.data() : nullptr,
                          ranges_.output_min, ranges_.output_max));
  if (wharle::RecordRanges()) {
    if (ranges_.has_ranges) {
      // Reordering does not change a minimum or maximum, so the input tensor serves here. As in
      // "Conv", the weights range is not widened.
      WidenRange(data.data(), data.count(), &ranges_.data_min, &ranges_.data_max);
      WidenRange(output->data(), output->count(), &ranges_.output_min, &ranges_.output_max);
    } else {
      std::tie(ranges_.data_min, ranges_.data_max) = MinMax(data.data(), data.count());
      std::tie(ranges_.weights_min, ranges_.weights_max) =
          MinMax(weights.data(), weights.count());
      std::tie(ranges_.output_min, ranges_.output_max) =
          MinMax(output->data(), output->count());
      ranges_.has_ranges = true;
    }
  }
  if (eight_bit) {
    DequantizeInto(output8_.data(), output->count(), ranges_.output_min, ranges_.output_max,
                   output->data());
  }
  // The bias runs over all n outputs of a sample, even when the output shape spreads them over
  // height, width and depth; shape.depth would be the wrong period.
  if (in.size() == 3) AddChannelBias(*in[2]->Get<float>(), n, output->data(), output->count());
}

std::unique_ptr<Layer> MakeConv(const OperatorProto& proto) {
  return std::make_unique<ConvLayer>(proto);
}

std::unique_ptr<Layer> MakeGemm(const OperatorProto& proto) {
  return std::make_unique<GemmLayer>(proto);
}

}  // namespace

// Covers what can be judged from the operator alone, before input shapes are known; the number of
// slices is matched with the filter later, in PlanConv.
EngineCheck ConvParameters(const OperatorProto& proto) {
  Local2DConnection conn;
  ZUD_RETURN_IF_CHECK_FAILED(ConnectionOfOperator(proto, &conn));
  if (proto.has_sliced_ranges()) {
    ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(CheckTensorProto(proto.sliced_ranges()).ok(),
                                                 kLayerParameterValue,
                                                 "sliced ranges that do not load"));
  }
  return EngineCheck();
}

EngineCheck ConvShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                       std::vector<TensorShape>* out) {
  Local2DConnection conn;
  ZUD_RETURN_IF_CHECK_FAILED(ConnectionOfOperator(proto, &conn));
  // Must count slices as the ConvLayer constructor does, or loading and running would disagree
  // about a model.
  const int slices = proto.has_sliced_ranges() ? proto.sliced_ranges().data_size() / 4 : -1;
  ConvPlan plan;
  ZUD_RETURN_IF_CHECK_FAILED(PlanConv(conn, in, proto.outputs_size(), slices, &plan));
  // Appends to `out` without clearing it, and only once the whole plan has passed.
  out->push_back({plan.data.batch, plan.geometry.out_height, plan.geometry.out_width,
                  plan.filter.batch});
  return EngineCheck();
}

// A plan that fails counts as 0 here; ConvShapes is the one that reports the failure. An 8 × 8 ×
// 16 input with a padded 3 × 3 kernel and 8 × 8 outputs needs 144 · 64 = 9216 elements.
int64_t ConvWorkingElements(const OperatorProto& proto, const std::vector<TensorShape>& in) {
  Local2DConnection conn;
  ConvPlan plan;
  const int slices = proto.has_sliced_ranges() ? proto.sliced_ranges().data_size() / 4 : -1;
  if (!ConnectionOfOperator(proto, &conn).ok() ||
      !PlanConv(conn, in, proto.outputs_size(), slices, &plan).ok()) {
    return 0;
  }
  // The patch matrix, one patch of k values per output position, kept by the layer.
  return plan.direct ? 0 : plan.k * plan.positions;
}

EngineCheck GemmShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                       std::vector<TensorShape>* out) {
  const bool has_shape = proto.HasExtension(OutputShapeParam::ext);
  TensorShape shape;
  // An absent extension is replaced by a default message, which PlanGemm ignores because has_shape
  // is false.
  ZUD_RETURN_IF_CHECK_FAILED(PlanGemm(has_shape,
                                      has_shape ? proto.GetExtension(OutputShapeParam::ext)
                                                : OutputShapeParam(),
                                      in, proto.outputs_size(), &shape));
  out->push_back(shape);
  return EngineCheck();
}

void RegisterGemmAndConvLayers() {
  LayerRegistry& registry = LayerRegistry::Get();
  // "Gemm" has no check on parameters alone; a negative output shape is caught by GemmShapes.
  registry.Register("Gemm", &MakeGemm, {nullptr, &GemmShapes});
  registry.Register("Conv", &MakeConv, {&ConvParameters, &ConvShapes, &ConvWorkingElements});
}

}  // namespace wharle
}  // namespace zud
