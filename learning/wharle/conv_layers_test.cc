// The convolution and matrix-product layers on the cases that pin their behaviour down:
// borders of SAME convolutions on both paths, the bias rules, the output shapes and their
// fatal texts, depth multipliers, the direct 1 × 1 product and padding, recorded ranges
// widening over calibration runs, and the checks the model loader asks.
#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/depthwise_conv.h"
#include "learning/wharle/detail_codes.h"
#include "learning/wharle/gemm_and_conv_default.h"
#include "learning/wharle/locally_connected.h"
#include "learning/wharle/settings.h"
#include "learning/wharle/testing/layer_runner.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::DepthwiseConvParam;
using ::calyxen::wharle::OutputShapeParam;

class ConvLayersTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    RegisterLocallyConnectedLayer();
    RegisterGemmAndConvLayers();
    RegisterDepthwiseConvLayer();
  }
  // The settings belong to the process, not to a layer. Resetting them here also covers tests that
  // stop at a failed ASSERT, so the next test starts on the default path in float.
  void TearDown() override {
    SetUseReferenceImplementation(false);
    SetRecordRanges(false);
    SetMatrixProductMode(0);
  }
};

OperatorProto ConvOperator(Local2DConnection::PaddingMode mode, int stride = 1,
                           int padding = 0) {
  OperatorProto proto = Operator("Conv");
  Local2DConnection* conn = proto.MutableExtension(Local2DConnection::ext);
  conn->set_padding_mode(mode);
  conn->set_stride(stride);
  conn->set_padding(padding);
  return proto;
}

// Each value is computed from its index rather than added up, so no rounding builds up. A step of
// 0 gives a constant, which is how the box filter of ones is made.
std::vector<float> Iota(int count, float start = 1.0f, float step = 1.0f) {
  std::vector<float> values(count);
  for (int i = 0; i < count; ++i) values[i] = start + step * i;
  return values;
}

// A 3 × 3 box filter summed over the in-range neighbours of a 5 × 5 image holding 1 … 25.
TEST_F(ConvLayersTest, SameThreeByThreeOnFiveByFiveUsesZeroBordersOnBothPaths) {
  std::vector<float> expected;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 5; ++x) {
      float sum = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          // Neighbours outside the image are left out of the sum, which equals a border of zeros.
          // Pixel (y, x) holds 5y + x + 1, so the corner gives 1 + 2 + 6 + 7 = 16 and the centre 9
          // · 13 = 117.
          if (y + dy >= 0 && y + dy < 5 && x + dx >= 0 && x + dx < 5) {
            sum += static_cast<float>((y + dy) * 5 + x + dx + 1);
          }
        }
      }
      expected.push_back(sum);
    }
  }
  for (bool reference : {false, true}) {
    SCOPED_TRACE(reference ? "reference" : "default");
    SetUseReferenceImplementation(reference);
    LayerRunner run(ConvOperator(Local2DConnection::PADDING_SAME));
    run.Input(FloatTensor(1, 5, 5, 1, Iota(25))).Input(FloatTensor(1, 3, 3, 1, Iota(9, 1, 0)));
    run.Run();
    EXPECT_EQ(run.output().height(), 5);
    EXPECT_EQ(run.output().width(), 5);
    // The sums are small whole numbers, which float holds exactly, so both paths must agree to the
    // last bit.
    EXPECT_EQ(run.values(), expected);
  }
}

TEST_F(ConvLayersTest, BiasOfOneValueOrOnePerChannel) {
  // 2 output channels: weights 1 and -1 on a 1 × 1 kernel over depth 1.
  const struct {
    const char* name;
    std::vector<float> bias;
    std::vector<float> expected;
  } cases[] = {
      {"one value", {10}, {11, 9, 12, 8}},
      {"per channel", {10, 20}, {11, 19, 12, 18}},
  };
  // Inputs 1 and 2 give (1, -1) and (2, -2) before the bias. A single 10 is added to both
  // channels, giving 11, 9, 12, 8; the pair (10, 20) goes by channel, giving 11, 19, 12, 18.
  for (const auto& c : cases) {
    for (bool reference : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << (reference ? " reference" : ""));
      SetUseReferenceImplementation(reference);
      LayerRunner run(ConvOperator(Local2DConnection::PADDING_VALID));
      run.Input(FloatTensor(1, 1, 2, 1, {1, 2}))
          .Input(FloatTensor(2, 1, 1, 1, {1, -1}))
          .Input(FloatTensor(1, 1, 1, static_cast<int>(c.bias.size()), c.bias));
      run.Run();
      EXPECT_EQ(run.values(), c.expected);
    }
  }
}

TEST_F(ConvLayersTest, BiasOfAnotherLengthIsRefused) {
  // Two filters make two channels, so three bias values are neither one nor one per channel. The
  // shape check reports this as a code, the run as a fatal text.
  const OperatorProto proto = ConvOperator(Local2DConnection::PADDING_VALID);
  std::vector<TensorShape> out;
  EXPECT_EQ(ConvShapes(proto, {{1, 1, 2, 1}, {2, 1, 1, 1}, {1, 1, 1, 3}}, &out).detail(),
            kLayerShape);
  LayerRunner run(proto);
  run.Input(FloatTensor(1, 1, 2, 1)).Input(FloatTensor(2, 1, 1, 1)).Input(FloatTensor(1, 1, 1, 3));
  EXPECT_DEATH(run.Run(), "a bias holds one value or one per output channel");
}

TEST_F(ConvLayersTest, OneByOneKernelWithExplicitPaddingBuildsPatches) {
  // One pixel of padding on each side turns the 1 × 2 input into 3 × 4 output positions. A 1 × 1
  // kernel could otherwise multiply the data as it stands, but the data has no entries for the
  // border. Only the two inner positions see input: 3 · 2 = 6 and 4 · 2 = 8.
  LayerRunner run(ConvOperator(Local2DConnection::PADDING_EXPLICIT, 1, 1));
  run.Input(FloatTensor(1, 1, 2, 1, {3, 4})).Input(FloatTensor(1, 1, 1, 1, {2}));
  run.Run();
  EXPECT_EQ(run.output().height(), 3);
  EXPECT_EQ(run.output().width(), 4);
  EXPECT_EQ(run.values(), std::vector<float>({0, 0, 0, 0, 0, 6, 8, 0, 0, 0, 0, 0}));
}

TEST_F(ConvLayersTest, ConvChecksWithTheirTexts) {
  struct Case {
    const char* name;
    OperatorProto proto;
    std::vector<TensorShape> in;
    int detail;
    // A regular expression for the death test, hence the escaped parentheses and bars; `detail` is
    // what the shape check returns for the same input.
    const char* text;
  };
  const Case cases[] = {
      {"depths differ", ConvOperator(Local2DConnection::PADDING_SAME), {{1, 4, 4, 2}, {1, 3, 3, 3}},
       kLayerShape, "Check failed: tensor_in.depth\\(\\) == filter_in.depth\\(\\) "},
      {"one input", ConvOperator(Local2DConnection::PADDING_SAME), {{1, 4, 4, 2}},
       kLayerInputCount, "Check failed: in.size\\(\\) == 2 \\|\\| in.size\\(\\) == 3 "},
      {"stride above the kernel", ConvOperator(Local2DConnection::PADDING_SAME, 3),
       {{1, 4, 4, 1}, {1, 2, 2, 1}}, kLayerStrideAboveKernel, "Check failed: stride <= kheight "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TensorShape> out;
    EXPECT_EQ(ConvShapes(c.proto, c.in, &out).detail(), c.detail);
    LayerRunner run(c.proto);
    // The tensors are made from the very shapes given to ConvShapes, so the check and the run
    // judge the same input.
    for (const TensorShape& s : c.in) run.Input(FloatTensor(s.batch, s.height, s.width, s.depth));
    EXPECT_DEATH(run.Run(), c.text);
  }
  // A 1 × 1 kernel may have any stride.
  std::vector<TensorShape> out;
  EXPECT_TRUE(ConvShapes(ConvOperator(Local2DConnection::PADDING_SAME, 4),
                         {{1, 8, 8, 1}, {3, 1, 1, 1}}, &out)
                  .ok());
  // Stride 4 over 8 pixels leaves 2 positions each way, and the three filters become depth 3.
  EXPECT_EQ(out[0], (TensorShape{1, 2, 2, 3}));
}

TEST_F(ConvLayersTest, ReferencePathRefusesEightBitBuffers) {
  SetUseReferenceImplementation(true);
  SetMatrixProductMode(6);
  LayerRunner run(ConvOperator(Local2DConnection::PADDING_SAME));
  run.Input(FloatTensor(1, 2, 2, 1)).Input(FloatTensor(1, 1, 1, 1));
  EXPECT_DEATH(run.Run(), "Check failed: !PreferEightBitBuffers\\(\\) Reference implementation "
                          "doesn't support 8bit yet");
}

TEST_F(ConvLayersTest, GemmShapesBiasAndOutputShape) {
  LayerRunner run(Operator("Gemm"));
  run.Input(FloatTensor(2, 1, 1, 3, {1, 2, 3, -1, 0, 1}))
      .Input(FloatTensor(4, 1, 1, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1}))
      .Input(FloatTensor(1, 1, 1, 4, {100, 200, 300, 400}));
  run.Run();
  EXPECT_EQ(run.output().batch(), 2);
  EXPECT_EQ(run.output().depth(), 4);
  // The first three weight rows pick one element each and the fourth sums all. Row (1, 2, 3) gives
  // 1, 2, 3, 6 and row (-1, 0, 1) gives -1, 0, 1, 0, each plus 100, 200, 300, 400.
  EXPECT_EQ(run.values(), std::vector<float>({101, 202, 303, 406, 99, 200, 301, 400}));

  std::vector<TensorShape> out;
  EXPECT_EQ(GemmShapes(Operator("Gemm"), {{2, 1, 1, 3}, {4, 1, 1, 3}, {1, 1, 1, 3}}, &out).detail(),
            kLayerShape);
  LayerRunner three(Operator("Gemm"));
  three.Input(FloatTensor(2, 1, 1, 3)).Input(FloatTensor(4, 1, 1, 3)).Input(FloatTensor(1, 1, 1, 3));
  EXPECT_DEATH(three.Run(), "Check failed: c.rows\\(\\) == bias.count\\(\\) ");

  OperatorProto shaped = Operator("Gemm");
  OutputShapeParam* shape = shaped.MutableExtension(OutputShapeParam::ext);
  // The output shape folds the products of one sample into height, width and depth, so 2 · 2 · 1
  // must equal the number of weight rows. Four rows pass; the five used further down are refused.
  shape->set_height(2);
  shape->set_width(2);
  shape->set_depth(1);
  LayerRunner good(shaped);
  good.Input(FloatTensor(1, 1, 1, 2, {1, 2})).Input(FloatTensor(4, 1, 1, 2, Iota(8)));
  good.Run();
  EXPECT_EQ(good.output().height(), 2);
  EXPECT_EQ(good.output().width(), 2);
  // The weight rows are (1, 2), (3, 4), (5, 6) and (7, 8); with the data (1, 2) the first gives 1
  // + 4 = 5 and the last 7 + 16 = 23.
  EXPECT_EQ(good.values(), std::vector<float>({5, 11, 17, 23}));
  LayerRunner five(shaped);
  five.Input(FloatTensor(1, 1, 1, 2)).Input(FloatTensor(5, 1, 1, 2));
  EXPECT_DEATH(five.Run(), "Check failed: tensor_in_b.batch\\(\\) == param_.height\\(\\) \\* "
                           "param_.width\\(\\) \\* param_.depth\\(\\) ");

  // Data and weights of different sample sizes.
  EXPECT_EQ(GemmShapes(Operator("Gemm"), {{2, 1, 1, 3}, {4, 1, 1, 2}}, &out).detail(),
            kLayerShape);
  LayerRunner unequal(Operator("Gemm"));
  unequal.Input(FloatTensor(2, 1, 1, 3)).Input(FloatTensor(4, 1, 1, 2));
  EXPECT_DEATH(unequal.Run(), "data and weights of different sample sizes");
}

TEST_F(ConvLayersTest, GemmChannelMajorInput) {
  OperatorProto proto = Operator("Gemm");
  proto.MutableExtension(::calyxen::wharle::GemmParam::ext)->set_channel_major_input(true);
  // A 2 × 2 × 2 sample: positions p0..p3 with channels (a, b); reordered a0 a1 a2 a3 b0 … b3.
  LayerRunner run(proto);
  run.Input(FloatTensor(1, 2, 2, 2, {1, 10, 2, 20, 3, 30, 4, 40}))
      .Input(FloatTensor(2, 2, 2, 2, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
  run.Run();
  EXPECT_EQ(run.values(), std::vector<float>({1, 40}));
}

TEST_F(ConvLayersTest, DepthwiseConvMultiplierAndFilterBatch) {
  OperatorProto proto = Operator("DepthwiseConv");
  proto.MutableExtension(DepthwiseConvParam::ext)->set_depth_multiplier(2);
  proto.MutableExtension(Local2DConnection::ext)->set_padding_mode(Local2DConnection::PADDING_SAME);
  // The values are multiples of 0.5 and 0.25, so the products and their sums are exact in float
  // and both paths can be compared for equality.
  std::vector<float> data = Iota(2 * 3 * 3, 1, 0.5f);
  std::vector<float> filter = Iota(2 * 2 * 6, -1, 0.25f);
  for (bool reference : {false, true}) {
    SetUseReferenceImplementation(reference);
    LayerRunner run(proto);
    run.Input(FloatTensor(1, 2, 3, 3, data)).Input(FloatTensor(1, 2, 2, 6, filter));
    run.Run();
    const Tensor<float>& out = run.output();
    ASSERT_EQ(out.depth(), 6);
    ASSERT_EQ(out.height(), 2);
    // SAME with a 2 × 2 kernel: pad 0, the window reaches one past the bottom and right.
    for (int oy = 0; oy < 2; ++oy) {
      for (int ox = 0; ox < 3; ++ox) {
        for (int c = 0; c < 3; ++c) {
          for (int j = 0; j < 2; ++j) {
            float sum = 0;
            for (int ky = 0; ky < 2; ++ky) {
              for (int kx = 0; kx < 2; ++kx) {
                // Positions beyond the bottom or right edge add nothing, as if they held zero.
                if (oy + ky >= 2 || ox + kx >= 3) continue;
                // Input channel c uses only its own filter entries, c · 2 and c · 2 + 1. The
                // filter depth is therefore 3 · 2 = 6, and the output channels use the same
                // numbering.
                sum = std::fmaf(data[((oy + ky) * 3 + ox + kx) * 3 + c],
                                filter[(ky * 2 + kx) * 6 + c * 2 + j], sum);
              }
            }
            EXPECT_EQ(out.data()[(oy * 3 + ox) * 6 + c * 2 + j], sum);
          }
        }
      }
    }
  }
  LayerRunner batch_two(proto);
  batch_two.Input(FloatTensor(1, 2, 3, 3)).Input(FloatTensor(2, 2, 2, 6));
  EXPECT_DEATH(batch_two.Run(), "Check failed: filter_in.batch\\(\\) == 1 ");
  LayerRunner depth(proto);
  // Three input channels with a multiplier of 2 need a filter depth of 6, not 5. The bias of 5
  // values below fails against the same 6.
  depth.Input(FloatTensor(1, 2, 3, 3)).Input(FloatTensor(1, 2, 2, 5));
  EXPECT_DEATH(depth.Run(), "Check failed: filter_in.depth\\(\\) == out_depth ");
  std::vector<TensorShape> out;
  EXPECT_EQ(DepthwiseConvShapes(proto, {{1, 2, 3, 3}, {1, 2, 2, 6}, {1, 1, 1, 5}}, &out).detail(),
            kLayerShape);
}

TEST_F(ConvLayersTest, LocallyConnectedDiffersPerPosition) {
  OperatorProto proto = Operator("LocallyConnected");
  // 1 × 2 input of depth 1, 1 × 1 kernels: two positions, one filter each (M = 1).
  LayerRunner run(proto);
  run.Input(FloatTensor(1, 1, 2, 1, {3, 5}))
      .Input(FloatTensor(2, 1, 1, 1, {2, -1}))
      .Input(FloatTensor(1, 1, 1, 2, {0.5f, 0.25f}));
  run.Run();
  // Each position has a filter and a bias value of its own: 3 · 2 + 0.5 = 6.5 and 5 · (-1) + 0.25
  // = -4.75.
  EXPECT_EQ(run.values(), std::vector<float>({6.5f, -4.75f}));

  // The bias is not optional here, unlike for Conv.
  LayerRunner two(proto);
  two.Input(FloatTensor(1, 1, 2, 1)).Input(FloatTensor(2, 1, 1, 1));
  EXPECT_DEATH(two.Run(), "Check failed: in.size\\(\\) == 3 ");
  // The runner still has only two inputs, yet the text about 8-bit buffers is expected, so that
  // check comes before the input count.
  SetMatrixProductMode(7);
  EXPECT_DEATH(two.Run(), "Check failed: !PreferEightBitBuffers\\(\\) Locally connected layers "
                          "don't support 8bit yet");
  SetMatrixProductMode(0);
  std::vector<TensorShape> out;
  // A kernel beyond the input leaves no output position to divide the filters among.
  EXPECT_EQ(LocallyConnectedShapes(proto, {{1, 1, 2, 1}, {2, 3, 3, 1}, {1, 1, 1, 2}}, &out)
                .detail(),
            kLayerShape);
}

TEST_F(ConvLayersTest, CalibrationRunsWidenAndNeverNarrow) {
  SetRecordRanges(true);
  LayerRunner run(ConvOperator(Local2DConnection::PADDING_VALID));
  run.Input(FloatTensor(1, 1, 2, 1, {-1, 2})).Input(FloatTensor(1, 1, 1, 1, {3}));
  std::vector<float> in_min, in_max, out_min, out_max;
  // Before the first run there is nothing to report, and GetMinMax says so with false.
  EXPECT_FALSE(run.layer()->GetMinMax(&in_min, &in_max, &out_min, &out_max));
  run.Run();
  ASSERT_TRUE(run.layer()->GetMinMax(&in_min, &in_max, &out_min, &out_max));
  // One entry per input: the data spans -1 to 2, and the filter holds only 3, so its minimum and
  // maximum are the same.
  EXPECT_EQ(in_min, std::vector<float>({-1, 3}));
  EXPECT_EQ(in_max, std::vector<float>({2, 3}));
  EXPECT_EQ(out_min, std::vector<float>({-3}));
  EXPECT_EQ(out_max, std::vector<float>({6}));
  // Narrower data on one side, wider on the other.
  std::copy_n(std::vector<float>({0, 4}).data(), 2, run.input(0)->Get<float>()->data());
  // The data is now 0 and 4 and the outputs are 0 and 12. The minima stay at -1 and -3 because the
  // new ones are higher; the maxima rise to 4 and 12.
  run.Run();
  ASSERT_TRUE(run.layer()->GetMinMax(&in_min, &in_max, &out_min, &out_max));
  EXPECT_EQ(in_min, std::vector<float>({-1, 3}));
  EXPECT_EQ(in_max, std::vector<float>({4, 3}));
  EXPECT_EQ(out_min, std::vector<float>({-3}));
  EXPECT_EQ(out_max, std::vector<float>({12}));
}

TEST_F(ConvLayersTest, PerChannelRangesStartFromTheRunWhenTheOperatorHadNone) {
  OperatorProto proto = ConvOperator(Local2DConnection::PADDING_VALID);
  // The operator brings ranges for whole tensors but none per channel. Its output range of -5 to 5
  // must not leak into the channel entries, where channel 0 is expected to start at 1 to 2.
  for (float v : {-1.0f, -2.0f}) proto.add_input_min(v);
  for (float v : {1.0f, 2.0f}) proto.add_input_max(v);
  proto.add_output_min(-5);
  proto.add_output_max(5);
  SetRecordRanges(true);
  LayerRunner run(proto);
  // Two positions of depth 2; filters (1, 0) and (−3, 2).
  run.Input(FloatTensor(1, 1, 2, 2, {1, 2, 2, 0.5f})).Input(FloatTensor(2, 1, 1, 2, {1, 0, -3, 2}));
  Tensor<float> sliced;
  EXPECT_FALSE(run.layer()->GetSlicedRanges(&sliced));
  // Recording per channel is switched on for this layer in addition to the setting for the
  // process.
  run.layer()->SetRecordSlicedRanges(true);
  run.Run();
  ASSERT_TRUE(run.layer()->GetSlicedRanges(&sliced));
  // One row per output channel, each with four values: weight minimum, weight maximum, output
  // minimum, output maximum.
  EXPECT_EQ(sliced.batch(), 2);
  EXPECT_EQ(sliced.depth(), 4);
  // Channel 0: weights [0, 1], outputs 1 and 2; channel 1: weights [−3, 2], outputs 1 and −5.
  EXPECT_EQ(std::vector<float>(sliced.data(), sliced.data() + 8),
            std::vector<float>({0, 1, 1, 2, -3, 2, -5, 1}));
  // A second run (outputs 3, 1 and −11, −1) widens the output entries only.
  std::copy_n(std::vector<float>({3, -1, 1, 1}).data(), 4, run.input(0)->Get<float>()->data());
  run.Run();
  // Channel 0 grows from [1, 2] to [1, 3] and channel 1 from [-5, 1] to [-11, 1]. The weight
  // entries stay, since the filter has not changed.
  ASSERT_TRUE(run.layer()->GetSlicedRanges(&sliced));
  EXPECT_EQ(std::vector<float>(sliced.data(), sliced.data() + 8),
            std::vector<float>({0, 1, 1, 3, -3, 2, -11, 1}));
}

TEST_F(ConvLayersTest, SlicedRangesMustCoverEveryOutputChannel) {
  OperatorProto proto = ConvOperator(Local2DConnection::PADDING_VALID);
  TensorProto* sliced = proto.mutable_sliced_ranges();
  sliced->set_batch(1);
  sliced->set_height(1);
  sliced->set_width(1);
  // The shape of 1 · 1 · 1 · 4 describes a single output channel, and the batch is what must match
  // the number of filters.
  sliced->set_depth(4);
  for (float v : {-1.0f, 1.0f, -2.0f, 2.0f}) sliced->add_data(v);
  // The parameter check sees only the operator, so it can compare the values with their own shape
  // but not with the filters. The mismatch with three filters therefore shows up in ConvShapes.
  EXPECT_TRUE(ConvParameters(proto).ok());
  std::vector<TensorShape> out;
  EXPECT_TRUE(ConvShapes(proto, {{1, 2, 2, 1}, {1, 1, 1, 1}}, &out).ok());
  EXPECT_EQ(ConvShapes(proto, {{1, 2, 2, 1}, {3, 1, 1, 1}}, &out).detail(), kLayerShape);
  // Five values no longer fit the shape of four elements, and this the parameter check can tell
  // without any input shape.
  sliced->add_data(5);
  EXPECT_EQ(ConvParameters(proto).detail(), kLayerParameterValue);
}

}  // namespace
}  // namespace wharle
}  // namespace zud
