// The numpy harness: graphs with random weights that testing/graph_cases.py wrote at build
// time, loaded through the model loader, run through a compute context and compared with the
// outputs of the numpy reference, each case in its own matrix-product mode and with or
// without the reference implementations. The harness's product layer stands in for a layer
// family of its own.
#include <fstream>
#include <sstream>
#include <string>

#include "gtest/gtest.h"
#include "learning/wharle/compute_context.h"
#include "learning/wharle/detail_codes.h"
#include "learning/wharle/eight_bit_products.h"
#include "learning/wharle/model_loader.h"
#include "learning/wharle/registry.h"
#include "learning/wharle/settings.h"
#include "learning/wharle/threaded_gemm.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::TensorProtos;

// A file that cannot be opened reads as an empty string, not as an error. The callers notice it
// later: std::stoi throws on an empty count, and the settings fail to parse.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// out (b, 1, 1, n) = x (b, 1, 1, k) · wᵀ, with w (1, 1, n, k).
EngineCheck ProductShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                          std::vector<TensorShape>* out) {
  // Only the depths have to agree, since both hold k; the width of w becomes the output depth. For
  // x (2, 1, 1, 3) and w (1, 1, 4, 3) the result is (2, 1, 1, 4).
  if (in.size() != 2 || in[0].depth != in[1].depth) {
    return EngineCheck::Failed(kLayerShape, "product of unequal depths", __FILE__, __LINE__);
  }
  out->push_back({in[0].batch, 1, 1, in[1].width});
  return EngineCheck();
}

class HarnessProduct : public Layer {
 public:
  using Layer::Layer;
  void Compute(const std::vector<GenericTensor*>& in, std::vector<GenericTensor*>* out) override {
    CheckInputCount(in.size(), out->size(), CountRule::kTwo).DieIfFailed();
    CheckSingleOutput(out->size()).DieIfFailed();
    const Tensor<float>* x = in[0]->Get<float>();
    const Tensor<float>* w = in[1]->Get<float>();
    std::vector<TensorShape> shapes;
    // The same function is given to the registry below, so one rule decides the shape there and
    // here.
    ProductShapes(proto_, {{x->batch(), x->height(), x->width(), x->depth()},
                           {w->batch(), w->height(), w->width(), w->depth()}},
                  &shapes)
        .DieIfFailed();
    Tensor<float>* y = (*out)[0]->GetOrCreate<float>();
    // The output is resized before its data pointer is taken for the operand, as resizing may move
    // the buffer.
    y->Resize(shapes[0].batch, 1, 1, shapes[0].depth);
    const int k = x->depth(), n = w->width();
    // w already lies in memory as n rows of k values, the layout RunGemm expects of B, so nothing
    // is transposed.
    RunGemm(MakeGemmOperand(k, x->batch(), x->data(), nullptr),
            MakeGemmOperand(k, n, w->data(), nullptr),
            MakeGemmOperand(n, x->batch(), y->data(), nullptr));
  }
};

std::unique_ptr<Layer> MakeHarnessProduct(const OperatorProto& proto) {
  return std::make_unique<HarnessProduct>(proto);
}

TEST(GraphCasesTest, ContextsReproduceTheNumpyReference) {
  RegisterLayerFactories();
  // Modes 5 to 7 compute nothing while no hooks are installed, so this has to come before the
  // cases run.
  InstallEightBitProducts();
  LayerRegistry::Get().Register("HarnessProduct", &MakeHarnessProduct,
                                {nullptr, &ProductShapes});
  const std::string dir = ZUD_WHARLE_GRAPH_CASES;
  const int count = std::stoi(ReadFile(dir + "/cases.txt"));
  ASSERT_GE(count, 4);
  // Each case runs with both thread settings against the same reference and the same bounds.
  for (int threads : {1, 2}) {
    SetNumThreadsSetting(threads);
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE(testing::Message() << "case " << i << " threads " << threads);
      ComputeGraphProto proto;
      ASSERT_TRUE(proto.ParseFromString(ReadFile(dir + "/case_" + std::to_string(i) + ".graph")));
      TensorProtos io;
      ASSERT_TRUE(io.ParseFromString(ReadFile(dir + "/case_" + std::to_string(i) + ".io")));
      // Tensor 0 is the input and tensor 1 the output expected from numpy.
      ASSERT_EQ(io.tensors_size(), 2);
      GenericTensor input;
      ASSERT_TRUE(input.GetOrCreate<float>()->LoadFromProto(io.tensors(0)).ok());
      ModelLoadOptions options;
      options.tensor_pack_root = dir;
      const Tensor<float>* x = input.Get<float>();
      options.input_shapes = {{x->batch(), x->height(), x->width(), x->depth()}};
      StatusOr<std::unique_ptr<ComputeGraph>> graph = LoadComputeGraph(proto, options);
      ASSERT_TRUE(graph.ok()) << graph.logged_code();
      // The case's matrix-product mode, reference switch and tolerance.
      std::istringstream settings(ReadFile(dir + "/case_" + std::to_string(i) + ".settings"));
      int mode = 0, reference = 0, strict = 0;
      double tolerance = 0;
      // Four values separated by white space, in this order; a short or missing file sets the fail
      // bit checked next.
      settings >> mode >> reference >> tolerance >> strict;
      ASSERT_FALSE(settings.fail());
      SCOPED_TRACE(testing::Message() << "mode " << mode << " reference " << reference);
      SetMatrixProductMode(mode);
      SetUseReferenceImplementation(reference != 0);
      // The context works on a raw pointer to the graph. It is declared after the graph and
      // therefore destroyed first.
      ComputeContext context(graph.value().get(), graph.value()->free_intermediates());
      context.ComputeWithTensor({&input});
      // Reset straight after the run, ahead of the assertions: a failing ASSERT leaves the test at
      // once and would carry the case's mode into later tests.
      SetMatrixProductMode(0);
      SetUseReferenceImplementation(false);
      const TensorProto& expected = io.tensors(1);
      const Tensor<float>* got = context.output(0)->Get<float>();
      // Checked before the loop, which indexes both arrays by the same count.
      ASSERT_EQ(got->count(), expected.data_size());
      EXPECT_EQ(got->batch(), expected.batch());
      EXPECT_EQ(got->depth(), expected.depth());
      for (int j = 0; j < got->count(); ++j) {
        // In mode 5 the error follows from the 8-bit step of the whole result's range, not from
        // the single element, so the bound is absolute. Elsewhere it grows with the value: a
        // tolerance of 1e-4 allows 0.01 at an expected 99.
        const double bound =
            mode == 5 ? tolerance : tolerance * (1 + std::abs(expected.data(j)));
        EXPECT_NEAR(got->data()[j], expected.data(j), bound) << "element " << j;
      }
      // A wrong input shape is refused before anything runs.
      if (strict) {
        // The model is unchanged and only the declared depth is one too large, so the refusal must
        // come from the shape checks during loading.
        options.input_shapes[0].depth += 1;
        EXPECT_EQ(LoadComputeGraph(proto, options).logged_code(), kLayerShape);
      }
    }
  }
  SetNumThreadsSetting(0);
}

}  // namespace
}  // namespace wharle
}  // namespace zud
