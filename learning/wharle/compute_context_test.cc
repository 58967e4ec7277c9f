// Compute contexts with layers the test registers: releases under free intermediates, RNN
// states across runs and the calibration pass, per-run modes, the operator debugging settings,
// and an unregistered type.
#include "learning/wharle/compute_context.h"

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/settings.h"

namespace zud {
namespace wharle {
namespace {

// What a layer saw during one Compute call. The tests compare these records to learn which
// operators ran, how often and under which settings.
struct Call {
  std::string op;  // the operator's first output
  int mode;
  bool record_ranges;
  int process_mode;  // the mode another thread sees meanwhile
};
// The registry builds the layers without any link to the test, so they log into globals, which
// SetUp clears.
std::vector<Call> calls;
std::vector<std::pair<std::string, bool>> sliced;  // SetRecordSlicedRanges calls

// Writes the elementwise sum of its inputs (shaped as the first) to every output; holds ranges
// once it has run with RecordRanges, or always when built as "Ranged".
class SumLayer : public Layer {
 public:
  SumLayer(const OperatorProto& proto, bool ranged) : Layer(proto), has_ranges_(ranged) {}
  void Compute(const std::vector<GenericTensor*>& in, std::vector<GenericTensor*>* out) override {
    int process_mode = -1;
    // A new thread has no scoped settings of its own, so it reads the process-wide mode. A
    // difference from the mode read on the next line shows that the context's change stayed on its
    // own thread.
    std::thread([&] { process_mode = MatrixProductMode(); }).join();
    calls.push_back({proto_.outputs(0), MatrixProductMode(), RecordRanges(), process_mode});
    // Makes HasMinMax true after a calibration pass, which is what ComputeWithTensor checks before
    // the real run.
    if (RecordRanges()) has_ranges_ = true;
    const Tensor<float>* first = in[0]->Get<float>();
    // The sum is built in a separate vector because an output may also be an input, as the RNN
    // state "s" is below. Writing straight into the holders would change values still to be read.
    std::vector<float> sum(first->data(), first->data() + first->count());
    for (size_t i = 1; i < in.size(); ++i) {
      const Tensor<float>* t = in[i]->Get<float>();
      // A shorter input is repeated: against four sums, an input of two values adds its elements
      // 0, 1, 0, 1. An input must hold at least one element, or the remainder divides by zero.
      for (size_t j = 0; j < sum.size(); ++j) sum[j] += t->data()[j % t->count()];
    }
    for (GenericTensor* holder : *out) {
      Tensor<float>* t = holder->GetOrCreate<float>();
      t->Resize(first->batch(), first->height(), first->width(), first->depth());
      std::copy(sum.begin(), sum.end(), t->data());
    }
  }
  // Leaves the four vectors untouched, which is enough here because HasMinMax looks only at the
  // returned flag.
  bool GetMinMax(std::vector<float>* input_min, std::vector<float>* input_max,
                 std::vector<float>* output_min, std::vector<float>* output_max) const override {
    return has_ranges_;
  }
  void SetRecordSlicedRanges(bool record) override {
    sliced.push_back({proto_.outputs(0), record});
  }

 private:
  bool has_ranges_;
};

class ComputeContextTest : public testing::Test {
 protected:
  // The registry is one per process, and the same three types are registered again before each
  // test.
  void SetUp() override {
    LayerRegistry& registry = LayerRegistry::Get();
    registry.Register("Sum", [](const OperatorProto& p) -> std::unique_ptr<Layer> {
      return std::make_unique<SumLayer>(p, false);
    });
    registry.Register("Ranged", [](const OperatorProto& p) -> std::unique_ptr<Layer> {
      return std::make_unique<SumLayer>(p, true);
    });
    // RunOps picks operators for sliced ranges by the type name "Conv" alone, so a summing layer
    // under that name is enough to test it.
    registry.Register("Conv", [](const OperatorProto& p) -> std::unique_ptr<Layer> {
      return std::make_unique<SumLayer>(p, true);
    });
    calls.clear();
    sliced.clear();
  }
  // These settings are process-wide and would otherwise carry over into the next test.
  void TearDown() override {
    SetMatrixProductMode(0);
    SetOperatorIndexSetting(-1);
    SetOperatorSelectionSetting("");
  }

  // The order of the calls matters: an operator may read only what the graph already knows when it
  // is added.
  static void AddOp(ComputeGraphProto* g, const std::string& type,
                    std::vector<std::string> inputs, std::vector<std::string> outputs) {
    OperatorProto* op = g->add_operators();
    op->set_type(type);
    for (const auto& name : inputs) op->add_inputs(name);
    for (const auto& name : outputs) op->add_outputs(name);
  }

  static GenericTensor Input(std::vector<float> values, int batch = 1) {
    GenericTensor holder;
    Tensor<float>* t = holder.GetOrCreate<float>();
    // The values are split evenly over the batch: four values with batch 2 give two rows of depth
    // 2. The number of values must be a multiple of the batch, or the copy below writes past the
    // tensor.
    t->Resize(batch, 1, 1, static_cast<int>(values.size()) / batch);
    std::copy(values.begin(), values.end(), t->data());
    return holder;
  }

  static std::vector<std::string> Ops() {
    std::vector<std::string> ops;
    for (const Call& call : calls) ops.push_back(call.op);
    return ops;
  }
};

TEST_F(ComputeContextTest, InputsReadTwiceAreReleasedAfterTheirLastReaderOnly) {
  ComputeGraphProto proto;
  proto.add_input_names("in");
  AddOp(&proto, "Sum", {"in"}, {"a"});
  // Reads "in" a second time, so releasing it after the first operator would leave this one with
  // an empty input.
  AddOp(&proto, "Sum", {"in", "a"}, {"b"});
  proto.add_output_names("b");
  proto.set_free_intermediates(true);
  ComputeGraph graph(proto);
  for (bool free_intermediates : {true, false}) {
    SCOPED_TRACE(free_intermediates);
    // The constructor argument decides about releases, not the flag in the proto, so one graph
    // serves both cases.
    ComputeContext context(&graph, free_intermediates);
    GenericTensor in = Input({1, 2});
    context.ComputeWithTensor({&in});
    // "a" is a copy of "in", {1, 2}, and "b" is their sum, {2, 4}.
    EXPECT_EQ(context.output(0)->Get<float>()->data()[1], 4.0f);  // 2 + (2)
    EXPECT_EQ(context.tensor("in")->empty(), free_intermediates);
    EXPECT_EQ(context.tensor("a")->empty(), free_intermediates);
    EXPECT_FALSE(context.output(0)->empty());
    EXPECT_FALSE(in.empty());  // the caller keeps its own tensor
  }
}

TEST_F(ComputeContextTest, RnnStatesContinueFromThePreviousRun) {
  ComputeGraphProto proto;
  proto.add_input_names("in");
  TensorProto* state = proto.add_rnn_init_states();
  state->set_name("s");
  state->set_batch(1);
  state->set_height(1);
  state->set_width(1);
  state->set_depth(2);
  state->add_data(5);
  state->add_data(50);
  // "s" may be written although it already exists, because it is an RNN state. This write is what
  // carries the value into the next run.
  AddOp(&proto, "Sum", {"in", "s"}, {"s", "out"});
  proto.add_output_names("out");
  ComputeGraph graph(proto);
  {
    ComputeContext context(&graph, false);
    GenericTensor in = Input({1, 1, 2, 2}, 2);  // batch 2: the state is copied into both rows
    context.ComputeWithTensor({&in});
    const float* out = context.output(0)->Get<float>()->data();
    // Both rows start from {5, 50}: row 0 adds {1, 1} and row 1 adds {2, 2}.
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{6, 51, 7, 52}));
    context.ComputeWithTensor({&in});
    out = context.output(0)->Get<float>()->data();
    // The state now holds the first run's result {6, 51, 7, 52}, and the same input is added once
    // more.
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{7, 52, 9, 54}));
  }
  // In modes 6 and 7 the calibration pass is the first run.
  for (int mode : {6, 7}) {
    SetMatrixProductMode(mode);
    calls.clear();
    ComputeContext context(&graph, false);
    GenericTensor in = Input({1, 1});
    context.ComputeWithTensor({&in});
    // The calibration pass advances the state as well: 5 + 1 = 6 there, then 6 + 1 = 7 in the real
    // run.
    EXPECT_EQ(context.output(0)->Get<float>()->data()[0], 7.0f);
    // The graph has one operator, so the number of calls equals the number of passes.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].mode, 0);  // calibration: float, recording ranges
    EXPECT_TRUE(calls[0].record_ranges);
    EXPECT_EQ(calls[0].process_mode, mode);  // nobody else saw the calibration's mode
    EXPECT_EQ(calls[1].mode, mode);
    EXPECT_FALSE(calls[1].record_ranges);
    EXPECT_EQ(MatrixProductMode(), mode);
    EXPECT_FALSE(RecordRanges());
    context.ComputeWithTensor({&in});  // calibrated once: no second pass
    EXPECT_EQ(calls.size(), 3u);
    EXPECT_EQ(context.output(0)->Get<float>()->data()[0], 8.0f);
  }
}

TEST_F(ComputeContextTest, OperatorIndexRunsTheOthersInModeThree) {
  ComputeGraphProto proto;
  proto.add_input_names("in");
  // "Ranged" layers hold ranges from the start. With "Sum" layers, mode 7 would add a calibration
  // pass and its calls to the lists compared below.
  AddOp(&proto, "Ranged", {"in"}, {"o0"});
  AddOp(&proto, "Ranged", {"o0"}, {"o1"});
  AddOp(&proto, "Ranged", {"o1"}, {"o2"});
  AddOp(&proto, "Ranged", {"o2"}, {"o3"});
  proto.add_output_names("o3");
  ComputeGraph graph(proto);
  SetMatrixProductMode(7);
  // Index 2 leaves only operator 2 in mode 7, and −1 switches the setting off. Neither 9 nor 1.5
  // equals any position, so no operator keeps the mode.
  const struct {
    double index;
    std::vector<int> modes;
  } cases[] = {{2, {3, 3, 7, 3}}, {-1, {7, 7, 7, 7}}, {9, {3, 3, 3, 3}}, {1.5, {3, 3, 3, 3}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    SetOperatorIndexSetting(c.index);
    calls.clear();
    ComputeContext context(&graph, false);
    GenericTensor in = Input({1});
    context.ComputeWithTensor({&in});  // layers hold ranges: no calibration
    std::vector<int> modes;
    for (const Call& call : calls) {
      modes.push_back(call.mode);
      // The override for the other operators is not visible to other threads either.
      EXPECT_EQ(call.process_mode, 7);
    }
    EXPECT_EQ(modes, c.modes);
    EXPECT_EQ(MatrixProductMode(), 7);
  }
}

TEST_F(ComputeContextTest, SelectionsRecordSlicedRangesOfConvOperators) {
  ComputeGraphProto proto;
  proto.add_input_names("in");
  AddOp(&proto, "Conv", {"in"}, {"o0"});
  AddOp(&proto, "Conv", {"o0"}, {"o1"});
  AddOp(&proto, "Ranged", {"o1"}, {"o2"});
  AddOp(&proto, "Conv", {"o2"}, {"o3"});
  proto.add_output_names("o3");
  ComputeGraph graph(proto);
  using Calls = std::vector<std::pair<std::string, bool>>;
  // Each recorded "Conv" gives one pair of calls, on before Compute and off after it. "1,x,3"
  // stops at "x" and so misses operator 3, "2" names an operator that is no "Conv", and "3,0"
  // still records in graph order, since the indices only form a set.
  const struct {
    const char* selection;
    Calls calls;
  } cases[] = {
      {"1,x,3", {{"o1", true}, {"o1", false}}},
      {"all", {{"o0", true}, {"o0", false}, {"o1", true}, {"o1", false}, {"o3", true},
               {"o3", false}}},
      {"2", {}},
      {"3,0", {{"o0", true}, {"o0", false}, {"o3", true}, {"o3", false}}},
      {"", {}},
      {"x,1", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    SetOperatorSelectionSetting(c.selection);
    sliced.clear();
    ComputeContext context(&graph, false);
    GenericTensor in = Input({1});
    context.ComputeWithTensor({&in});
    EXPECT_EQ(sliced, c.calls);
  }
}

TEST_F(ComputeContextTest, HasMinMaxAsksEveryLayer) {
  ComputeGraphProto proto;
  proto.add_input_names("in");
  AddOp(&proto, "Sum", {"in"}, {"a"});
  proto.add_output_names("a");
  ComputeGraph graph(proto);
  ComputeContext context(&graph, false);
  EXPECT_FALSE(context.HasMinMax());
  // The graph built above took its own copy of the operators, so this changes only the next one.
  // There the first layer has no ranges and the second has, so the search must go past the first.
  // No run is needed.
  AddOp(&proto, "Ranged", {"a"}, {"b"});
  ComputeGraph ranged(proto);
  EXPECT_TRUE(ComputeContext(&ranged, false).HasMinMax());
}

TEST_F(ComputeContextTest, UnregisteredTypeIsFatalAtContextConstruction) {
  ComputeGraphProto proto;
  proto.add_input_names("in");
  AddOp(&proto, "Nope", {"in"}, {"a"});
  ComputeGraph graph(proto);  // the graph does not look at types
  // The death check runs the statement in a child process, so the test itself goes on.
  EXPECT_DEATH(ComputeContext(&graph, false), "Key Nope not found.");
}

TEST_F(ComputeContextTest, InputCountMustMatch) {
  ComputeGraphProto proto;
  proto.add_input_names("in");
  AddOp(&proto, "Sum", {"in"}, {"a"});
  ComputeGraph graph(proto);
  ComputeContext context(&graph, false);
  // No tensor is given for a graph with one input, and the count is checked before any input is
  // copied. The pattern is a regular expression, hence the escaped parentheses.
  EXPECT_DEATH(context.ComputeWithTensor({}),
               "Check failed: inputs.size\\(\\) == inputs_.size\\(\\) ");
}

}  // namespace
}  // namespace wharle
}  // namespace zud
