// Model files of a few hundred bytes that would ask a run for gigabytes are refused at load
// with a Status, and storage the pool refuses on the loading path refuses the model. Every
// request above 64 MiB is refused here, so a model that reached a run (or the allocator)
// instead would end the test rather than take the memory.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/buffer_pool.h"
#include "learning/wharle/detail_codes.h"
#include "learning/wharle/image_classifier.h"
#include "learning/wharle/image_model.h"
#include "learning/wharle/model_loader.h"
#include "learning/wharle/registry.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::InterpParam;
using ::calyxen::wharle::Local2DConnection;

constexpr uint64_t kRequestLimit = uint64_t{64} << 20;

void AddOperator(ComputeGraphProto* graph, const std::string& type,
                 const std::vector<std::string>& inputs, const std::string& output) {
  OperatorProto* op = graph->add_operators();
  op->set_type(type);
  for (const std::string& input : inputs) op->add_inputs(input);
  op->add_outputs(output);
}

// x0 is the input; x(i+1) = DepthConcat(x(i), x(i)): each layer doubles the tensor.
ComputeGraphProto Doubling(int layers) {
  ComputeGraphProto graph;
  graph.add_input_names("x0");
  for (int i = 0; i < layers; ++i) {
    const std::string in = "x" + std::to_string(i);
    AddOperator(&graph, "DepthConcat", {in, in}, "x" + std::to_string(i + 1));
  }
  return graph;
}

ImageModelProto Model(const ComputeGraphProto& graph, int size) {
  ImageModelProto proto;
  *proto.mutable_graph() = graph;
  proto.set_resize_width(size);
  proto.set_resize_height(size);
  proto.set_input_width(size);
  proto.set_input_height(size);
  return proto;
}

class ModelBudgetTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterLayerFactories(); }
  void SetUp() override { BufferPool::RefuseRequestsAboveForTesting(kRequestLimit); }
  void TearDown() override { BufferPool::RefuseRequestsAboveForTesting(0); }
};

TEST_F(ModelBudgetTest, ResizeWithAHugeZoomIsRefusedFromItsFile) {
  // 4 × 4 × 3 zoomed 8000 times: 3 · 24001² floats, 6.9 GB, from a file of 39 bytes.
  ComputeGraphProto graph;
  graph.add_input_names("in");
  graph.add_output_names("out");
  AddOperator(&graph, "Interp", {"in"}, "out");
  graph.mutable_operators(0)->MutableExtension(InterpParam::ext)->set_zoom_factor(8000);
  char dir[] = "/tmp/model_budget_test.XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/zoom.model";
  std::ofstream(path, std::ios::binary) << graph.SerializeAsString();
  EXPECT_LT(graph.ByteSizeLong(), 64u);
  ImageClassifier classifier;
  EXPECT_EQ(classifier.Initialize(path, "", 4, 0, 1, 5).logged_code(), kGraphTensorBudget);
  EXPECT_FALSE(classifier.initialized());
  // A zoom that stays inside the budget loads, and the sizes come without a run.
  graph.mutable_operators(0)->MutableExtension(InterpParam::ext)->set_zoom_factor(3);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << graph.SerializeAsString();
  ASSERT_TRUE(classifier.Initialize(path, "", 4, 0, 1, 5).ok());
  std::system((std::string("rm -rf ") + dir).c_str());
}

TEST_F(ModelBudgetTest, ConcatenationsOfOneInputTwiceAreRefused) {
  // 21 doublings of 48 values: 100,663,296 floats in the last tensor, from 610 bytes of file.
  ComputeGraphProto graph = Doubling(21);
  graph.add_output_names("x21");
  EXPECT_LT(graph.ByteSizeLong(), 1000u);
  EXPECT_EQ(ImageModel::Create(Model(graph, 4)).logged_code(), kGraphTensorBudget);

  // Two concatenations of x19 (2^25 · 1.5 floats each) beside the chain: every tensor fits,
  // and what is live at once decides. Without free intermediates the whole chain stays (about
  // 2^25 · 1.5) with both outputs: beyond the budget. With them only x19 stays with the two
  // outputs, under it, and the model loads with the sizes it would give.
  graph = Doubling(19);
  AddOperator(&graph, "DepthConcat", {"x19", "x19"}, "y1");
  AddOperator(&graph, "DepthConcat", {"x19", "x19"}, "y2");
  graph.add_output_names("y1");
  graph.add_output_names("y2");
  EXPECT_EQ(ImageModel::Create(Model(graph, 4)).logged_code(), kGraphLiveBudget);
  graph.set_free_intermediates(true);
  StatusOr<std::unique_ptr<ImageModel>> model = ImageModel::Create(Model(graph, 4));
  ASSERT_TRUE(model.ok()) << model.logged_code();
  EXPECT_EQ(model.value()->num_dims(), std::vector<int>({48 << 20, 48 << 20}));
}

TEST_F(ModelBudgetTest, ConvolutionPatchMatricesCount) {
  // A 40 × 40 kernel over a 128 × 128 photo keeps 4800 values for each of 16,384 positions.
  ComputeGraphProto graph;
  graph.add_input_names("in");
  graph.add_param_names("w");
  graph.set_param_source(ComputeGraphProto::SOURCE_EMBEDDED);
  graph.add_output_names("out");
  TensorProto* filter = graph.add_params();
  filter->set_name("w");
  for (int side : {40, 20}) {
    filter->set_batch(1);
    filter->set_height(side);
    filter->set_width(side);
    filter->set_depth(3);
    filter->clear_data();
    for (int i = 0; i < side * side * 3; ++i) filter->add_data(0.5f);
    graph.clear_operators();
    AddOperator(&graph, "Conv", {"in", "w"}, "out");
    Local2DConnection* conn = graph.mutable_operators(0)->MutableExtension(Local2DConnection::ext);
    conn->set_padding_mode(Local2DConnection::PADDING_SAME);
    EXPECT_EQ(ImageModel::Create(Model(graph, 128)).logged_code(),
              side == 40 ? kGraphTensorBudget : kLoggedCodeOk)
        << side;
  }
}

TEST_F(ModelBudgetTest, RefusedStorageOnTheLoadingPathRefusesTheModel) {
  BufferPool::RefuseRequestsAboveForTesting(1000);
  ComputeGraphProto states;
  states.add_input_names("in");
  TensorProto* state = states.add_rnn_init_states();
  state->set_name("s");
  state->set_batch(1);
  state->set_height(1);
  state->set_width(1);
  state->set_depth(1000);
  EXPECT_EQ(LoadComputeGraph(states, ModelLoadOptions()).logged_code(), kTensorAllocation);

  ComputeGraphProto params;
  params.add_param_names("w");
  params.set_param_source(ComputeGraphProto::SOURCE_EMBEDDED);
  TensorProto* param = params.add_params();
  param->set_name("w");
  param->set_batch(1);
  param->set_height(1);
  param->set_width(1);
  param->set_depth(1000);
  for (int i = 0; i < 1000; ++i) param->add_data(1.0f);
  EXPECT_EQ(LoadComputeGraph(params, ModelLoadOptions()).logged_code(), kTensorAllocation);
  // One element whose 1000 halves all become floats.
  param->set_depth(1);
  param->set_encoding(TensorProto::HALF_FLOAT);
  param->clear_data();
  param->set_compressed_data(std::string(2000, '\0'));
  EXPECT_EQ(LoadComputeGraph(params, ModelLoadOptions()).logged_code(), kTensorAllocation);
  EXPECT_EQ(BufferPool::GetStats().in_use, 0u);
}

TEST_F(ModelBudgetTest, StatesWithoutDataAreBoundedTogether) {
  // Each state alone is under the limit; three of them are not.
  ComputeGraphProto graph;
  graph.add_input_names("in");
  for (int i = 0; i < 3; ++i) {
    TensorProto* state = graph.add_rnn_init_states();
    state->set_name("s" + std::to_string(i));
    state->set_batch(1);
    state->set_height(1);
    state->set_width(1);
    state->set_depth(1 << 23);
  }
  ModelLoadOptions options;
  EXPECT_EQ(LoadComputeGraph(graph, options).logged_code(), kGraphRnnStateTooLarge);
  graph.mutable_rnn_init_states()->RemoveLast();
  EXPECT_TRUE(LoadComputeGraph(graph, options).ok());
}

}  // namespace
}  // namespace wharle
}  // namespace zud
