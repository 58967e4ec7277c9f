// The normalisation, shape and LSTM layers on the cases that pin them down, with their fatal
// texts, and graphs of one LSTM operator run step after step in one context against a numpy
// LSTM (testing/lstm_cases.py), the states carried between runs.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/batch_normalization.h"
#include "learning/wharle/compute_context.h"
#include "learning/wharle/detail_codes.h"
#include "learning/wharle/lstm_base.h"
#include "learning/wharle/model_loader.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/settings.h"
#include "learning/wharle/shape_layers.h"
#include "learning/wharle/testing/layer_runner.h"
#include "learning/wharle/testing_oracles.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::BatchNormalizationParam;
using ::calyxen::wharle::DepthConcatParam;
using ::calyxen::wharle::DepthSplitParam;
using ::calyxen::wharle::LocalRespNormParam;
using ::calyxen::wharle::LSTMParam;
using ::calyxen::wharle::OutputShapeParam;
using ::calyxen::wharle::TensorProtos;

// Runs layers one at a time, and LSTM graphs as a whole, and compares the results with hand-worked
// values or oracle files. In the direct tests Operator makes a proto, LayerRunner collects the
// inputs in the layer's order, and the values are read back after Run. Bad setups show up either
// as a death test on a layer being made or run, or as the detail code of a check function called
// on its own. ZeroLstm wraps LayerRunner because an LSTM step needs its output tensors filled
// beforehand. The last test goes through LoadComputeGraph and a ComputeContext instead.
class NormalizationShapeLstmTest : public testing::Test {
 protected:
  // Runs once before the first test: layers are made by type name, and the loader refuses a type
  // that is not registered with kLayerUnknownType.
  static void SetUpTestSuite() { RegisterLayerFactories(); }
  // The switch outlives a test, and the batch normalisation test leaves it on; resetting it here,
  // which happens after a failed assertion too, keeps it from reaching the next test.
  void TearDown() override { SetUseReferenceImplementation(false); }
};

// Counts from 1, so element i of a flat tensor holds i + 1 and expected lists can be read off by
// position.
std::vector<float> Iota(int count) {
  std::vector<float> v(count);
  for (int i = 0; i < count; ++i) v[i] = static_cast<float>(i + 1);
  return v;
}

TEST_F(NormalizationShapeLstmTest, BatchNormalizationStatistics) {
  OperatorProto per_channel = Operator("BatchNormalization");
  per_channel.MutableExtension(BatchNormalizationParam::ext)->set_per_channel(true);
  for (bool reference : {false, true}) {
    // Both implementations must meet the same exact values. The loop ends with the reference one
    // switched on, so the death checks after it run with that setting.
    SetUseReferenceImplementation(reference);
    LayerRunner run(per_channel);
    run.Input(FloatTensor(1, 2, 2, 3, Iota(12)))
        .Input(FloatTensor(1, 1, 1, 3, {1, 2, 3}))
        .Input(FloatTensor(1, 1, 1, 3, {1, 2, -1}))
        .Input(FloatTensor(1, 1, 1, 3, {0, 10, 100}));
    run.Run();
    // Each value is (x − mean) · multiplier + the fourth input, the statistics chosen by channel.
    // The second pixel {4, 5, 6} gives 3 · 1 + 0 = 3, 3 · 2 + 10 = 16 and 3 · −1 + 100 = 97.
    EXPECT_EQ(run.values(), std::vector<float>({0, 10, 100, 3, 16, 97, 6, 22, 94, 9, 28, 91}));
    // Without per_channel 2 × 2 × 3 needs 12 statistics, the same for both samples.
    LayerRunner sample(Operator("BatchNormalization"));
    std::vector<float> data = Iota(12);
    // The second sample repeats the first, so each value meets a mean equal to itself: 0 · 2 + 1 =
    // 1 at all 24 positions.
    data.insert(data.end(), data.begin(), data.end());
    sample.Input(FloatTensor(2, 2, 2, 3, data))
        .Input(FloatTensor(1, 2, 2, 3, Iota(12)))
        .Input(FloatTensor(1, 2, 2, 3, std::vector<float>(12, 2)))
        .Input(FloatTensor(1, 2, 2, 3, std::vector<float>(12, 1)));
    sample.Run();
    EXPECT_EQ(sample.values(), std::vector<float>(24, 1));
  }
  // With per_channel, 12 statistics match the image's element count but not its depth of 3, and
  // the depth is what counts.
  LayerRunner twelve(per_channel);
  twelve.Input(FloatTensor(1, 2, 2, 3))
      .Input(FloatTensor(1, 2, 2, 3))
      .Input(FloatTensor(1, 2, 2, 3))
      .Input(FloatTensor(1, 2, 2, 3));
  EXPECT_DEATH(twelve.Run(), "Check failed: mean.count\\(\\) == tensor_in.depth\\(\\) ");
  // Operator's second argument is the number of outputs, here none.
  LayerRunner no_output(Operator("BatchNormalization", 0));
  no_output.Input(FloatTensor(1, 1, 1, 3))
      .Input(FloatTensor(1, 1, 1, 3))
      .Input(FloatTensor(1, 1, 1, 3))
      .Input(FloatTensor(1, 1, 1, 3));
  EXPECT_DEATH(no_output.Run(), "Check failed: out->size\\(\\) == 1 ");
  // The multiplier has 3 elements like the mean, so comparing counts would accept it; 3 × 1
  // against 1 × 3 fails on shape alone.
  LayerRunner shapes(per_channel);
  shapes.Input(FloatTensor(1, 1, 1, 3))
      .Input(FloatTensor(1, 1, 1, 3))
      .Input(FloatTensor(1, 1, 3, 1))
      .Input(FloatTensor(1, 1, 1, 3));
  EXPECT_DEATH(shapes.Run(), "Check failed: HaveSameShape\\(mean, multiplier\\) ");
}

TEST_F(NormalizationShapeLstmTest, L2Normalization) {
  LayerRunner run(Operator("L2Normalization"));
  // Each pixel is divided by its own norm: √(9 + 16) = 5 gives 0.6 and 0.8, and the second pixel
  // becomes 0 / 0.
  run.Input(FloatTensor(1, 1, 2, 2, {3, 4, 0, 0}));
  run.Run();
  const std::vector<float> out = run.values();
  EXPECT_FLOAT_EQ(out[0], 0.6f);
  EXPECT_FLOAT_EQ(out[1], 0.8f);
  EXPECT_TRUE(std::isnan(out[2]));  // nothing is added to the norm of zeros
  // Depths of 4 lanes and a rest.
  LayerRunner wide(Operator("L2Normalization"));
  // The squares sum to 4 · 1 + 3 · 4 = 16, so the norm is 4. If the last three values were left
  // out of the sum, the norm would be 2 and element 0 would be 0.5.
  wide.Input(FloatTensor(1, 1, 1, 7, {1, 1, 1, 1, 2, 2, 2}));
  wide.Run();
  EXPECT_FLOAT_EQ(wide.values()[0], 0.25f);
  EXPECT_FLOAT_EQ(wide.values()[6], 0.5f);
}

// Sets all five fields, so no expectation rests on a proto default. Across channels the result is
// x / (bias + alpha · sum of squares)^beta.
OperatorProto Lrn(int range, float bias, float alpha, float beta,
                  LocalRespNormParam::RegionType type = LocalRespNormParam::ACROSS_CHANNELS) {
  OperatorProto proto = Operator("LocalRespNorm");
  LocalRespNormParam* p = proto.MutableExtension(LocalRespNormParam::ext);
  p->set_range(range);
  p->set_bias(bias);
  p->set_alpha(alpha);
  p->set_beta(beta);
  p->set_region_type(type);
  return proto;
}

TEST_F(NormalizationShapeLstmTest, LocalRespNorm) {
  LayerRunner across(Lrn(1, 1, 1, 1));
  across.Input(FloatTensor(1, 1, 1, 2, {1, 2}));
  across.Run();
  // Range 1 reaches one channel to either side, so both channels see both squares: 1 + 1 · (1 + 4)
  // = 6.
  EXPECT_FLOAT_EQ(across.values()[0], 1.0f / 6);
  EXPECT_FLOAT_EQ(across.values()[1], 2.0f / 6);
  // The beta cases on one value: scale 1 + 1 · 4 = 5 across a single channel of range 1.
  const struct {
    float beta, expected;
  } betas[] = {{1, 2 / 5.0f}, {0.5f, 2 / std::sqrt(5.0f)},
               {0.75f, 2 / std::sqrt(std::sqrt(125.0f))}, {2, 2 / 25.0f}};
  // The divisors are 5 to the power beta; 5^0.75 is the fourth root of 5³ = 125, hence the nested
  // square roots.
  for (const auto& b : betas) {
    LayerRunner run(Lrn(1, 1, 1, b.beta));
    run.Input(FloatTensor(1, 1, 1, 1, {2}));
    run.Run();
    EXPECT_FLOAT_EQ(run.values()[0], b.expected) << b.beta;
  }
  // Within a channel: the 3 × 3 window of a 2 × 2 image divided by 9 whatever it holds.
  LayerRunner within(Lrn(1, 0, 9, 1, LocalRespNormParam::WITHIN_CHANNEL));
  // Each pixel's window holds all four ones, so the scale is 0 + 9 · 4 / 9 = 4. Dividing by the 4
  // positions inside the image would make it 9.
  within.Input(FloatTensor(1, 2, 2, 1, {1, 1, 1, 1}));
  within.Run();
  EXPECT_EQ(within.values(), std::vector<float>(4, 0.25f));

  // Range 2 against a tensor of a single element. This check needs the data and so fails in Run,
  // while the missing range below fails in CreateLayer.
  LayerRunner narrow(Lrn(2, 1, 1, 1));
  narrow.Input(FloatTensor(1, 1, 1, 1));
  EXPECT_DEATH(narrow.Run(), "Check failed: data_in.rows\\(\\) >= range_ ");
  EXPECT_DEATH(LayerRegistry::Get().CreateLayer(Operator("LocalRespNorm")),
               "Check failed: range_ > 0 ");
  // A region type of 2 in memory; parsing drops it (the field stays at its default).
  OperatorProto two = Lrn(1, 1, 1, 1);
  two.MutableExtension(LocalRespNormParam::ext)
      ->set_region_type(static_cast<LocalRespNormParam::RegionType>(2));
  EXPECT_EQ(LocalRespNormParameters(two).text(), "Unknown region type: 2");
  OperatorProto parsed;
  ASSERT_TRUE(parsed.ParseFromString(two.SerializeAsString()));
  EXPECT_TRUE(LocalRespNormParameters(parsed).ok());
  EXPECT_EQ(parsed.GetExtension(LocalRespNormParam::ext).region_type(),
            LocalRespNormParam::ACROSS_CHANNELS);
}

TEST_F(NormalizationShapeLstmTest, ReshapeSplitConcat) {
  OperatorProto reshape = Operator("Reshape");
  OutputShapeParam* shape = reshape.MutableExtension(OutputShapeParam::ext);
  shape->set_height(1);
  shape->set_width(1);
  shape->set_depth(12);
  LayerRunner run(reshape);
  run.Input(FloatTensor(1, 2, 2, 3, Iota(12)));
  run.Run();
  EXPECT_EQ(run.values(), Iota(12));
  EXPECT_EQ(run.output().depth(), 12);
  // `shape` points into `reshape`, so the next runner is built with the new depth: 10 elements
  // wanted from 2 · 2 · 3 = 12.
  shape->set_depth(10);
  LayerRunner ten(reshape);
  ten.Input(FloatTensor(1, 2, 2, 3));
  EXPECT_DEATH(ten.Run(), "Check failed: tensor_in.count\\(\\) == tensor_out->count\\(\\) ");
  EXPECT_DEATH(LayerRegistry::Get().CreateLayer(Operator("Reshape")),
               "Check failed: proto.HasExtension\\(OutputShapeParam::ext\\) ");

  // More outputs than groups is allowed. Each group takes 6 / 2 = 3 channels of every pixel, so
  // the second pixel's 7 to 12 is split into 7, 8, 9 and 10, 11, 12.
  OperatorProto split = Operator("DepthSplit", 3);
  split.MutableExtension(DepthSplitParam::ext)->set_groups(2);
  LayerRunner three(split);
  three.Input(FloatTensor(1, 1, 2, 6, Iota(12)));
  three.Run();
  EXPECT_EQ(three.values(0), std::vector<float>({1, 2, 3, 7, 8, 9}));
  EXPECT_EQ(three.values(1), std::vector<float>({4, 5, 6, 10, 11, 12}));
  std::vector<TensorShape> out;
  // When a check reports fewer shapes than the operator has outputs, the loader erases the shapes
  // of the rest, and a later operator that reads one is refused with kGraphShapeUnknown.
  EXPECT_TRUE(DepthSplitShapes(split, {{1, 1, 2, 6}}, &out).ok());
  EXPECT_EQ(out.size(), 2u);  // output 2 untouched
  OperatorProto one = Operator("DepthSplit");
  one.MutableExtension(DepthSplitParam::ext)->set_groups(2);
  LayerRunner single(one);
  single.Input(FloatTensor(1, 1, 2, 6));
  EXPECT_DEATH(single.Run(), "Check failed: out->size\\(\\) >= param_.groups\\(\\) ");

  LayerRunner concat(Operator("DepthConcat"));
  concat.Input(FloatTensor(1, 2, 2, 3, Iota(12))).Input(FloatTensor(1, 2, 2, 5, Iota(20)));
  concat.Run();
  EXPECT_EQ(concat.output().depth(), 8);
  const std::vector<float> joined = concat.values();
  // Joining goes pixel by pixel: 3 values of the first input, then 5 of the second, before the
  // next pixel starts.
  EXPECT_EQ(std::vector<float>(joined.begin(), joined.begin() + 8),
            std::vector<float>({1, 2, 3, 1, 2, 3, 4, 5}));
  LayerRunner tall(Operator("DepthConcat"));
  tall.Input(FloatTensor(1, 2, 2, 3)).Input(FloatTensor(1, 3, 2, 5));
  EXPECT_DEATH(tall.Run(), "Check failed: current.height\\(\\) == in_height ");

  OperatorProto flatten = Operator("DepthConcat");
  // Flattening turns each sample into one pixel, so heights and widths may differ: 2 · 2 · 1 + 1 ·
  // 1 · 3 = 7 values a sample, with 1 to 4 beside 10 to 30 and 5 to 8 beside 40 to 60.
  flatten.MutableExtension(DepthConcatParam::ext)->set_flatten(true);
  LayerRunner flat(flatten);
  flat.Input(FloatTensor(2, 2, 2, 1, Iota(8))).Input(FloatTensor(2, 1, 1, 3, {10, 20, 30, 40, 50, 60}));
  flat.Run();
  EXPECT_EQ(flat.output().batch(), 2);
  EXPECT_EQ(flat.output().depth(), 7);
  EXPECT_EQ(flat.values(),
            std::vector<float>({1, 2, 3, 4, 10, 20, 30, 5, 6, 7, 8, 40, 50, 60}));
  // An input without samples ahead of inputs with samples.
  EXPECT_EQ(DepthConcatShapes(flatten, {{0, 2, 2, 1}, {2, 1, 1, 3}}, &out).detail(), kLayerShape);
}

// An LSTM step on U cells and K inputs of all-zero weights, from h = 0 and c = 1.
struct ZeroLstm {
  LayerRunner run;
  // The order of the inputs is the layer's: 3 leading tensors, then 3 for each gate and a fourth
  // for all but gate 2, so 3 + 12 + 3 = 18. The 20-input form adds a U × U identity and a
  // U-vector.
  ZeroLstm(const OperatorProto& proto, int u, int k, int inputs = 18) : run(proto) {
    run.Input(FloatTensor(1, 1, 1, k)).Input(FloatTensor(1, 1, 1, u)).Input(FloatTensor(1, 1, 1, u));
    for (int gate = 0; gate < 4; ++gate) {
      run.Input(FloatTensor(u, 1, 1, k)).Input(FloatTensor(1, 1, 1, u)).Input(FloatTensor(u, 1, 1, u));
      if (gate != 2) run.Input(FloatTensor(1, 1, 1, u));
    }
    if (inputs == 20) {
      std::vector<float> identity(u * u, 0.0f);
      for (int i = 0; i < u; ++i) identity[i * u + i] = 1;
      run.Input(FloatTensor(u, 1, 1, u, identity)).Input(FloatTensor(1, 1, 1, u));
    }
  }
  // The states are the outputs, set before the step.
  void Run(int u) {
    // Inputs 1 and 2 are not given the ones set here, so the cell value of 0.5 expected below
    // shows that the step takes its old state from the outputs.
    outputs_[0] = FloatTensor(1, 1, 1, u);
    outputs_[1] = FloatTensor(1, 1, 1, u, std::vector<float>(u, 1.0f));
    std::vector<GenericTensor*> in, out = {outputs_[0].get(), outputs_[1].get()};
    for (int i = 0; i < count_; ++i) in.push_back(run.input(i));
    run.layer()->Compute(in, &out);
  }
  std::unique_ptr<GenericTensor> outputs_[2];
  // The constructor does not set this. For a 20-input step it must be set to 20 before Run, or the
  // last two tensors are not passed to the layer.
  int count_ = 18;
};

TEST_F(NormalizationShapeLstmTest, LstmStepFromZeroWeights) {
  // With zero weights each gate is sigmoid(0) = 0.5 and the candidate is tanh(0) = 0, so c = 0.5 ·
  // 1 + 0.5 · 0 = 0.5 and h = 0.5 · tanh(c). Clipping comes before h is formed, so h follows the
  // clipped cell, and the identity projection leaves h unchanged.
  const struct {
    const char* name;
    float clip;
    int inputs;
    float c;
  } cases[] = {{"unclipped", 0, 18, 0.5f}, {"clip 0.25", 0.25f, 18, 0.25f},
               {"identity projection", 0, 20, 0.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OperatorProto proto = Operator("LSTM", 2);
    // A clip of 0 in the table means that the field stays unset; setting it to 0 is refused, as
    // the end of this test shows.
    if (c.clip != 0) proto.MutableExtension(LSTMParam::ext)->set_clip_lstm_c(c.clip);
    ZeroLstm lstm(proto, 3, 2, c.inputs);
    lstm.count_ = c.inputs;
    lstm.Run(3);
    const Tensor<float>& h = *lstm.outputs_[0]->Get<float>();
    const Tensor<float>& cell = *lstm.outputs_[1]->Get<float>();
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(cell.data()[i], c.c);
      EXPECT_NEAR(h.data()[i], 0.5f * std::tanh(c.c), 1e-6);
    }
  }
  OperatorProto zero = Operator("LSTM", 2);
  zero.MutableExtension(LSTMParam::ext)->set_clip_lstm_c(0);
  EXPECT_DEATH(LayerRegistry::Get().CreateLayer(zero),
               "Check failed: clip_lstm_c_ > 0 clip_lstm_c should be positive if set.");
}

TEST_F(NormalizationShapeLstmTest, LstmRefusesWrongCountsAndShapes) {
  // The same 18 shapes as ZeroLstm for K = 2 and U = 3. The list starts out valid, so each check
  // below fails for the one thing it spoils.
  std::vector<TensorShape> in = {{1, 1, 1, 2}, {1, 1, 1, 3}, {1, 1, 1, 3}};
  for (int gate = 0; gate < 4; ++gate) {
    in.push_back({3, 1, 1, 2});
    in.push_back({1, 1, 1, 3});
    in.push_back({3, 1, 1, 3});
    if (gate != 2) in.push_back({1, 1, 1, 3});
  }
  const std::vector<TensorShape> out = {{1, 1, 1, 3}, {1, 1, 1, 3}};
  EXPECT_TRUE(CheckLstmTensors(in, out).ok());
  // Neither 19 nor 17 inputs will do: the projection's two tensors come together or not at all.
  std::vector<TensorShape> nineteen = in;
  nineteen.push_back({3, 1, 1, 3});
  EXPECT_EQ(CheckLstmTensors(nineteen, out).detail(), kLayerInputCount);
  EXPECT_EQ(CheckLstmTensors(std::vector<TensorShape>(in.begin(), in.begin() + 17), out).detail(),
            kLayerInputCount);
  EXPECT_EQ(CheckLstmTensors(in, {out[0]}).detail(), kLayerOutputCount);
  EXPECT_EQ(CheckLstmTensors(in, {out[0], {2, 1, 1, 3}}).detail(), kLayerShape);
  for (size_t role = 3; role < in.size(); ++role) {
    std::vector<TensorShape> bad = in;
    bad[role].depth += 1;
    EXPECT_EQ(CheckLstmTensors(bad, out).detail(), kLayerShape) << "input " << role;
  }
  ZeroLstm lstm(Operator("LSTM", 2), 3, 2);
  // Set by hand and passed straight to Compute, because ZeroLstm::Run would replace them with
  // states of the right shape. The first has 2 cells instead of 3.
  lstm.outputs_[0] = FloatTensor(1, 1, 1, 2);
  lstm.outputs_[1] = FloatTensor(1, 1, 1, 3);
  std::vector<GenericTensor*> inputs, outputs = {lstm.outputs_[0].get(), lstm.outputs_[1].get()};
  for (int i = 0; i < 18; ++i) inputs.push_back(lstm.run.input(i));
  EXPECT_DEATH(lstm.run.layer()->Compute(inputs, &outputs), "an LSTM output state of the wrong shape");
}

TEST_F(NormalizationShapeLstmTest, LstmGraphCarriesItsStatesAcrossRuns) {
  const std::string dir = ZUD_WHARLE_LSTM_CASES;
  auto read = [&](const std::string& name) { return ReadOracleFile((dir + "/" + name).c_str()); };
  std::istringstream counts(read("lstm_cases.txt"));
  int cases = 0, steps = 0;
  counts >> cases >> steps;
  // If the counts cannot be parsed, `cases` stays 0 and the loop would pass without testing
  // anything.
  ASSERT_GE(cases, 4);
  for (int i = 0; i < cases; ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    ComputeGraphProto proto;
    ASSERT_TRUE(proto.ParseFromString(read("lstm_" + std::to_string(i) + ".graph")));
    TensorProtos io;
    ASSERT_TRUE(io.ParseFromString(read("lstm_" + std::to_string(i) + ".io")));
    // Each step has three tensors: the input, the expected h and the expected c. Step 2 finds them
    // at 6, 7 and 8.
    ASSERT_EQ(io.tensors_size(), 3 * steps);
    ModelLoadOptions options;
    options.input_shapes = {{io.tensors(0).batch(), 1, 1, io.tensors(0).depth()}};
    StatusOr<std::unique_ptr<ComputeGraph>> graph = LoadComputeGraph(proto, options);
    ASSERT_TRUE(graph.ok()) << graph.logged_code();
    // One context serves all steps of a case, since it carries h and c from one call to the next;
    // a new one for each step would lose them. It is declared after `graph`, whose pointer it
    // takes, and so is destroyed first.
    ComputeContext context(graph.value().get(), false);
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      GenericTensor input;
      ASSERT_TRUE(input.GetOrCreate<float>()->LoadFromProto(io.tensors(3 * step)).ok());
      context.ComputeWithTensor({&input});
      for (int s = 1; s <= 2; ++s) {
        const TensorProto& expected = io.tensors(3 * step + s);
        const Tensor<float>* got = context.tensor(s == 1 ? "h" : "c")->Get<float>();
        // An assertion, because the loop below indexes `expected` by the count of `got`.
        ASSERT_EQ(got->count(), expected.data_size());
        for (int j = 0; j < got->count(); ++j) {
          EXPECT_NEAR(got->data()[j], expected.data(j), 2e-5) << (s == 1 ? "h " : "c ") << j;
        }
      }
    }
    // Wrong input size: the weights no longer fit.
    options.input_shapes[0].depth += 1;
    EXPECT_EQ(LoadComputeGraph(proto, options).logged_code(), kLayerShape);
  }
}

}  // namespace
}  // namespace wharle
}  // namespace zud
