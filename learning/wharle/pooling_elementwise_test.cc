// The pooling, resampling, elementwise and activation layers on the cases that pin them
// down, the rectifiers' NaN, −0.0 and infinities on both paths, the vector and scalar paths
// on buffers of every alignment and of lengths 0 to 17, and the checks with their texts.
#include <cmath>
#include <limits>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/core_tensor_op.h"
#include "learning/wharle/detail_codes.h"
#include "learning/wharle/elementwise_layers.h"
#include "learning/wharle/pooling_layers.h"
#include "learning/wharle/settings.h"
#include "learning/wharle/testing/layer_runner.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::DepthwiseMaxParam;
using ::calyxen::wharle::InterpParam;
using ::calyxen::wharle::SoftmaxActivationParam;

// Checks pooling, resampling, activation and arithmetic layers against small hand-worked inputs.
// There are two ways in: RunOne and LayerRunner run a layer built from a proto, with PoolOperator
// supplying the protos of the spatial pools, while ApplyActivation and Softmax are called on raw
// buffers, where a test can choose the alignment and length and, for the activations, the
// reference path. Invalid setups end in a death test when the layer is made or run, or in a detail
// code when a check function is called on its own.
std::vector<float> Iota9() { return {1, 2, 3, 4, 5, 6, 7, 8, 9}; }

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class PoolingElementwiseTest : public testing::Test {
 protected:
  // Layers are created by type name, so the types must be registered before the first test makes
  // one.
  static void SetUpTestSuite() { RegisterCoreTensorOps(); }
  void TearDown() override { SetUseReferenceImplementation(false); }
};

// The window is square with one stride for both directions. The padding is written in each mode,
// as 0 unless the caller gives a value.
OperatorProto PoolOperator(const char* type, int k, int stride,
                           Local2DConnection::PaddingMode mode, int padding = 0) {
  OperatorProto proto = Operator(type);
  Local2DConnection* conn = proto.MutableExtension(Local2DConnection::ext);
  conn->set_ksize(k);
  conn->set_stride(stride);
  conn->set_padding_mode(mode);
  conn->set_padding(padding);
  return proto;
}

// Takes one input and returns the values of the output; a new runner for each call means that no
// layer or tensor is shared between cases.
std::vector<float> RunOne(const OperatorProto& proto, int b, int h, int w, int d,
                          const std::vector<float>& values) {
  LayerRunner run(proto);
  run.Input(FloatTensor(b, h, w, d, values));
  run.Run();
  return run.values();
}

TEST_F(PoolingElementwiseTest, SpatialPools) {
  const std::vector<float> four = {1, 2,  5,  6,  3,  4,  7,  8,
                                   9, 10, 13, 14, 11, 12, 15, 16};
  // The image is laid out so that each 2 × 2 block holds four consecutive numbers, 1 to 4, 5 to 8
  // and so on, and the maxima are the last of each.
  EXPECT_EQ(RunOne(PoolOperator("MaxPool", 2, 2, Local2DConnection::PADDING_VALID), 1, 4, 4, 1,
                   four),
            std::vector<float>({4, 8, 12, 16}));
  // 3 × 3 SAME over a 3 × 3 image of ones: every window sums its in-range positions.
  const std::vector<float> ones(9, 1.0f);
  // The average divides by the positions inside the image: the corner is (1 + 2 + 4 + 5) / 4, an
  // edge (1 + … + 6) / 6, the centre 45 / 9. L2Pool below differs in this.
  EXPECT_EQ(RunOne(PoolOperator("AveragePool", 3, 1, Local2DConnection::PADDING_SAME), 1, 3, 3,
                   1, Iota9()),
            std::vector<float>({12.0f / 4, 21.0f / 6, 16.0f / 4, 27.0f / 6, 45.0f / 9, 33.0f / 6,
                                24.0f / 4, 39.0f / 6, 28.0f / 4}));
  const std::vector<float> l2 =
      RunOne(PoolOperator("L2Pool", 3, 1, Local2DConnection::PADDING_SAME), 1, 3, 3, 1, ones);
  EXPECT_FLOAT_EQ(l2[0], std::sqrt(4.0f / 9));  // the corner divided by 9, not by 4
  EXPECT_FLOAT_EQ(l2[4], 1.0f);
  // A 1 × 1 window at stride 2 with explicit padding 1 over 2 × 2: window (0, 0) lies wholly
  // in the padding.
  const std::vector<float> padded = RunOne(
      PoolOperator("AveragePool", 1, 1, Local2DConnection::PADDING_EXPLICIT, 1), 1, 2, 2, 1,
      {1, 2, 3, 4});
  // Padding 1 on both sides at stride 1 gives 2 + 2 − 1 + 1 = 4 windows a side, 16 in all. Window
  // 0 has no position to average, so it is 0 / 0; window 5 is row 1, column 1, which falls on the
  // image's first pixel.
  ASSERT_EQ(padded.size(), 16u);
  EXPECT_TRUE(std::isnan(padded[0]));
  EXPECT_EQ(padded[5], 1.0f);
}

TEST_F(PoolingElementwiseTest, WindowsCentredInwardSkipTheRowsBeforeThem) {
  // VALID 3 × 3 at stride 3 on 5 × 5: one window, padding −1, covering rows and columns 1 to
  // 3. Row and column 0 belong to no window.
  std::vector<float> image(25);
  for (int i = 0; i < 25; ++i) image[i] = static_cast<float>(i);
  // A marker larger than all other values: if row 0 and column 0 were read, the maximum would be
  // 100 and not 18.
  image[0] = 100;
  EXPECT_EQ(RunOne(PoolOperator("MaxPool", 3, 3, Local2DConnection::PADDING_VALID), 1, 5, 5, 1,
                   image),
            std::vector<float>({18}));
  // The window holds 6, 7, 8, 11, 12, 13, 16, 17 and 18, which sum to 108, and 108 / 9 = 12.
  EXPECT_EQ(RunOne(PoolOperator("AveragePool", 3, 3, Local2DConnection::PADDING_VALID), 1, 5, 5,
                   1, image),
            std::vector<float>({12}));
  // A stride of 3 with a window of 2 would leave gaps between windows, which the layer refuses.
  EXPECT_DEATH(RunOne(PoolOperator("MaxPool", 2, 3, Local2DConnection::PADDING_VALID), 1, 5, 5,
                      1, image),
               "Check failed: stride <= kheight ");
}

TEST_F(PoolingElementwiseTest, DepthwiseMaxAndItsChecks) {
  OperatorProto proto = Operator("DepthwiseMax");
  proto.MutableExtension(DepthwiseMaxParam::ext)->set_pool_size(2);
  // Neighbouring channels pair up as (1, −2), (5, 3) and (−1, −4). The last pair is all negative,
  // so a maximum that started from 0 would show.
  EXPECT_EQ(RunOne(proto, 1, 1, 1, 6, {1, -2, 5, 3, -1, -4}), std::vector<float>({1, 5, -1}));
  EXPECT_DEATH(RunOne(proto, 1, 1, 1, 5, {}), "Check failed: in_depth % pool_size_ == 0 ");
  EXPECT_DEATH(LayerRegistry::Get().CreateLayer(Operator("DepthwiseMax")),
               "Check failed: proto.HasExtension\\(DepthwiseMaxParam::ext\\) ");
  // A pool size of 0 would make the remainder in the depth check a division by zero, so the
  // parameter check has to refuse it first.
  proto.MutableExtension(DepthwiseMaxParam::ext)->set_pool_size(0);
  EXPECT_EQ(DepthwiseMaxParameters(proto).detail(), kLayerParameterValue);
}

TEST_F(PoolingElementwiseTest, InterpKeepsCornersAndItsChecks) {
  OperatorProto proto = Operator("Interp");
  proto.MutableExtension(InterpParam::ext)->set_zoom_factor(2);
  // Each side grows to (2 − 1) · 2 + 1 = 3, with the four inputs kept at the corners. The centre
  // is the mean of all four, 11 / 4 = 2.75.
  EXPECT_EQ(RunOne(proto, 1, 2, 2, 1, {1, 2, 3, 5}),
            std::vector<float>({1, 1.5f, 2, 2, 2.75f, 3.5f, 3, 4, 5}));
  // A single row stays a single row.
  EXPECT_EQ(RunOne(proto, 1, 1, 3, 1, {0, 4, 8}), std::vector<float>({0, 2, 4, 6, 8}));
  proto.MutableExtension(InterpParam::ext)->set_zoom_factor(1);
  EXPECT_EQ(RunOne(proto, 1, 2, 3, 1, {1, 2, 3, 4, 5, 6}), std::vector<float>({1, 2, 3, 4, 5, 6}));
  EXPECT_DEATH(LayerRegistry::Get().CreateLayer(Operator("Interp")),
               "Check failed: proto.HasExtension\\(InterpParam::ext\\) ");
  // The field is present but 0, so this passes the extension check and fails on the range.
  proto.MutableExtension(InterpParam::ext)->set_zoom_factor(0);
  EXPECT_DEATH(LayerRegistry::Get().CreateLayer(proto), "Check failed: zoom_factor_ >= 1 ");
}

TEST_F(PoolingElementwiseTest, ActivationCases) {
  // Beyond 88 the exponential leaves the range of float and the tanh formula would become infinity
  // over infinity, so ±89 and ±1000 must give exactly ±1. Softsign is x / (1 + |x|): 1 / 2 and −3
  // / 4.
  const struct {
    const char* type;
    std::vector<float> in, out;
  } cases[] = {
      {"Relu6", {7, -2, 3.5f}, {6, 0, 3.5f}},
      {"Relu1", {-3, 0.25f}, {-1, 0.25f}},
      {"TanhActivation", {89, -89, 1000, -1000, 0}, {1, -1, 1, -1, 0}},
      {"LogisticActivation", {0, -100}, {0.5f, 0}},
      {"SoftsignActivation", {1, -3}, {0.5f, -0.75f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Whole vectors are compared for exact equality, so the table holds just results that float
    // represents exactly; tanh(1) is checked apart, with a tolerance.
    EXPECT_EQ(RunOne(Operator(c.type), 1, 1, 1, static_cast<int>(c.in.size()), c.in), c.out);
  }
  const std::vector<float> tanh =
      RunOne(Operator("TanhActivation"), 1, 1, 1, 3, {1, 88, -88});
  EXPECT_NEAR(tanh[0], 0.7615942f, 1e-7);
  // ±88: the formula's value, still a number.
  for (float x : {88.0f, -88.0f}) {
    const float e = std::exp(x);
    // The index follows the input order {1, 88, −88}. e^88 is about 1.65e38, still below the float
    // maximum of about 3.4e38.
    EXPECT_EQ(tanh[x > 0 ? 1 : 2], (e - 1 / e) / (e + 1 / e));
  }
}

TEST_F(PoolingElementwiseTest, RectifiersPassNaNKeepNegativeZeroOnBothPaths) {
  const std::vector<float> in = {kNaN, -0.0f, kInf, -kInf, 0.5f, -0.5f, 7, -7};
  const struct {
    Activation activation;
    std::vector<float> out;
  } cases[] = {
      {Activation::kRelu, {kNaN, -0.0f, kInf, 0, 0.5f, 0, 7, 0}},
      {Activation::kRelu6, {kNaN, -0.0f, 6, 0, 0.5f, 0, 6, 0}},
      {Activation::kRelu1, {kNaN, -0.0f, 1, -1, 0.5f, -0.5f, 1, -1}},
  };
  for (const auto& c : cases) {
    for (bool reference : {false, true}) {
      std::vector<float> out(in.size());
      ApplyActivation(c.activation, in.data(), static_cast<int64_t>(in.size()), reference,
                      out.data());
      for (size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE(testing::Message() << i << (reference ? " reference" : ""));
        // NaN is unequal to itself, so it needs its own branch.
        if (std::isnan(c.out[i])) {
          EXPECT_TRUE(std::isnan(out[i]));
        } else {
          EXPECT_EQ(out[i], c.out[i]);
          // −0.0 equals 0.0 in the comparison above, so the sign has to be compared separately.
          EXPECT_EQ(std::signbit(out[i]), std::signbit(c.out[i]));
        }
      }
    }
  }
}

TEST_F(PoolingElementwiseTest, VectorAndScalarPathsAgreeOnEveryAlignmentAndLength) {
  alignas(16) float buffer[24];
  alignas(16) float scalar[24];
  alignas(16) float vector[24];
  // The values run from −9.5 to 8.5 in steps of 1, so they pass both bounds of Relu6 and Relu1,
  // and none is 0 or NaN, for which equality would say less.
  for (int i = 0; i < 24; ++i) buffer[i] = static_cast<float>((i * 37) % 19) - 9.5f;
  // Offsets of 0 to 3 floats cover each position relative to a 16-byte boundary. Lengths up to 17
  // take in the empty buffer, less than four floats, and four groups of four with one left over; 3
  // + 17 = 20 stays within the 24 elements.
  for (int offset = 0; offset < 4; ++offset) {
    for (int length = 0; length <= 17; ++length) {
      SCOPED_TRACE(testing::Message() << "offset " << offset << " length " << length);
      for (Activation a : {Activation::kRelu, Activation::kRelu6, Activation::kRelu1,
                           Activation::kSoftsign}) {
        // Input and output get the same offset, so they are misaligned alike. The fourth argument
        // selects the reference path.
        ApplyActivation(a, buffer + offset, length, true, scalar + offset);
        ApplyActivation(a, buffer + offset, length, false, vector + offset);
        for (int i = 0; i < length; ++i) EXPECT_EQ(scalar[offset + i], vector[offset + i]);
      }
      // Softmax: Eigen's exponential on the aligned middle, expf at the ends.
      if (length > 0) {
        // Both counts are `length`, so the whole stretch is one distribution. Length 0 is left
        // out, as it has no values to normalise.
        Softmax(buffer + offset, length, length, 1.0f, vector + offset);
        double sum = 0;
        // Subtracting the same 9.5 from each input cancels between numerator and sum, and keeps
        // every exponent negative. The literal makes the expected values double.
        for (int i = 0; i < length; ++i) sum += std::exp(buffer[offset + i] - 9.5);
        for (int i = 0; i < length; ++i) {
          EXPECT_NEAR(vector[offset + i], std::exp(buffer[offset + i] - 9.5) / sum, 1e-6);
        }
      }
    }
  }
}

TEST_F(PoolingElementwiseTest, Softmax) {
  // Each of the two pixels is normalised by itself, giving 1 / 4 throughout; one softmax over all
  // eight values would favour the pixel of threes.
  const std::vector<float> equal = RunOne(Operator("SoftmaxActivation"), 1, 1, 2, 4,
                                          {3, 3, 3, 3, -1, -1, -1, -1});
  for (float v : equal) EXPECT_FLOAT_EQ(v, 0.25f);
  OperatorProto beta = Operator("SoftmaxActivation");
  beta.MutableExtension(SoftmaxActivationParam::ext)->set_beta(2);
  // Beta multiplies the inputs before the exponential: e^0 = 1 and e^(2 · ln 2) = 4, so the shares
  // are 1 / 5 and 4 / 5. With beta 1 they would be 1 / 3 and 2 / 3.
  const std::vector<float> out = RunOne(beta, 1, 1, 1, 2, {0, std::log(2.0f)});
  EXPECT_NEAR(out[0], 0.2f, 1e-7);
  EXPECT_NEAR(out[1], 0.8f, 1e-7);
}

TEST_F(PoolingElementwiseTest, BroadcastArithmeticAndItsChecks) {
  LayerRunner add(Operator("Add"));
  // The second input repeats along the first: its 3 values are used once for each pixel, so 4 + 10
  // = 14 starts the second.
  add.Input(FloatTensor(1, 1, 2, 3, {1, 2, 3, 4, 5, 6})).Input(FloatTensor(1, 1, 1, 3, {10, 20, 30}));
  add.Run();
  EXPECT_EQ(add.values(), std::vector<float>({11, 22, 33, 14, 25, 36}));
  LayerRunner four(Operator("Add"));
  // 6 elements are no multiple of 4, so the second input cannot be repeated a whole number of
  // times.
  four.Input(FloatTensor(1, 1, 2, 3)).Input(FloatTensor(1, 1, 1, 4));
  EXPECT_DEATH(four.Run(),
               "Check failed: tensor_in_a.count\\(\\) % tensor_in_b.count\\(\\) == 0 ");
  std::vector<TensorShape> out;
  for (const char* type : {"Add", "Sub", "Mul"}) {
    // An empty second input would make that remainder a division by zero, so both the shape check
    // and the running layer test for it.
    EXPECT_EQ(BroadcastShapes(Operator(type), {{1, 1, 2, 3}, {0, 1, 1, 3}}, &out).detail(),
              kLayerShape);
    LayerRunner empty(Operator(type));
    empty.Input(FloatTensor(1, 1, 2, 3)).Input(FloatTensor(0, 1, 1, 3));
    EXPECT_DEATH(empty.Run(), "Check failed: tensor_in_b.count\\(\\) > 0 ");
  }
  LayerRunner sub(Operator("Sub"));
  sub.Input(FloatTensor(1, 1, 1, 3, {1, 2, 3})).Input(FloatTensor(1, 1, 1, 1, {1}));
  sub.Run();
  EXPECT_EQ(sub.values(), std::vector<float>({0, 1, 2}));
  LayerRunner mul(Operator("Mul"));
  // Repetition also crosses samples: the second sample {3, 4} meets {−1, 2} again and gives −3 and
  // 8.
  mul.Input(FloatTensor(2, 1, 1, 2, {1, 2, 3, 4})).Input(FloatTensor(1, 1, 1, 2, {-1, 2}));
  mul.Run();
  EXPECT_EQ(mul.values(), std::vector<float>({-1, 4, -3, 8}));
}

TEST_F(PoolingElementwiseTest, ScaleAndBiasIsOneFusedMultiplyAdd) {
  const float x = 1.0f + std::ldexp(1.0f, -12), s = 1.0f - std::ldexp(1.0f, -12), b = -1.0f;
  LayerRunner run(Operator("ScaleAndBias"));
  run.Input(FloatTensor(1, 1, 1, 1, {x})).Input(FloatTensor(1, 1, 1, 1, {s})).Input(
      FloatTensor(1, 1, 1, 1, {b}));
  run.Run();
  EXPECT_EQ(run.values()[0], std::fma(x, s, b));
  EXPECT_NE(run.values()[0], 0.0f);
  std::vector<TensorShape> out;
  // The scale has 2 values for 3 channels while the bias fits, so the scale alone causes the
  // refusal.
  EXPECT_EQ(ScaleAndBiasShapes(Operator("ScaleAndBias"), {{1, 1, 1, 3}, {1, 1, 1, 2}, {1, 1, 1, 3}},
                               &out)
                .detail(),
            kLayerShape);
}

TEST_F(PoolingElementwiseTest, CopiesCloneEitherTypeAndEmptiness) {
  LayerRunner copy(Operator("Copy", 2));
  copy.Input(FloatTensor(1, 1, 1, 2, {1, 2}));
  auto bytes = std::make_unique<GenericTensor>();
  // The second tensor holds bytes, so one operator copies a float and a uint8_t tensor side by
  // side.
  bytes->GetOrCreate<uint8_t>()->Resize(1, 1, 1, 3);
  copy.Input(std::move(bytes));
  copy.Run();
  EXPECT_EQ(copy.values(0), std::vector<float>({1, 2}));
  LayerRunner dropout(Operator("Dropout"));
  // This tensor was never given an element type or a shape; the test is that Run returns without a
  // failed check.
  dropout.Input(std::make_unique<GenericTensor>());
  dropout.Run();
  // Operator makes one output by default, so two inputs have no matching outputs.
  LayerRunner mismatch(Operator("Copy"));
  mismatch.Input(FloatTensor(1, 1, 1, 1)).Input(FloatTensor(1, 1, 1, 1));
  EXPECT_DEATH(mismatch.Run(), "Check failed: in.size\\(\\) == out->size\\(\\) ");
}

}  // namespace
}  // namespace wharle
}  // namespace zud
