/*
 * Checks and runs three layers that rearrange values without computing on them, and predicts their
 * output shapes. Each kind has one Plan function with its shape rules, used on two paths: Compute
 * plans from the actual tensors and hands a refusal to DieIfFailed, while the Shapes functions
 * plan from shapes alone and return the refusal to their caller. A new shape rule belongs in the
 * Plan function, so that prediction and run keep agreeing. The Plan functions take the operator's
 * parameters as already accepted by the Parameters functions.
 */
#include "learning/wharle/shape_layers.h"

#include <algorithm>

#include "learning/wharle/detail_codes.h"
#include "learning/wharle/layer_shapes_internal.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::DepthConcatParam;
using ::calyxen::wharle::DepthSplitParam;
using ::calyxen::wharle::OutputShapeParam;

EngineCheck PlanReshape(const OutputShapeParam& shape, const std::vector<TensorShape>& in,
                        size_t out_size, TensorShape* out) {
  // The input count has to be settled before anything below reads in[0].
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputCount(in.size(), out_size, CountRule::kOne));
  ZUD_RETURN_IF_CHECK_FAILED(CheckSingleOutput(out_size));
  *out = {in[0].batch, shape.height(), shape.width(), shape.depth()};
  // The batch comes from the input and the sides of one sample from the parameter: an input of 2 x
  // 4 x 4 x 3 holds 96 values, so 1 x 1 x 48 fits (2 * 48) and 1 x 1 x 50 is refused. A refusal
  // leaves `out` already filled, so callers use it only after success.
  return ZUD_LAYER_REQUIRE(CountOf(*out) == CountOf(in[0]), kLayerShape,
                           "Check failed: tensor_in.count() == tensor_out->count() ");
}

class ReshapeLayer : public Layer {
 public:
  explicit ReshapeLayer(const OperatorProto& proto) : Layer(proto) {
    ReshapeParameters(proto).DieIfFailed();
    shape_ = proto.GetExtension(OutputShapeParam::ext);
  }

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    TensorShape shape;
    PlanReshape(shape_, ShapesOf(in), out->size(), &shape).DieIfFailed();
    const Tensor<float>& x = *in[0]->Get<float>();
    Tensor<float>* y = (*out)[0]->GetOrCreate<float>();
    y->Resize(shape.batch, shape.height, shape.width, shape.depth);
    std::copy_n(x.data(), x.count(), y->data());
  }

 private:
  OutputShapeParam shape_;
};

// Without the extension there is a single group, and the first output becomes a copy of the entire
// input.
int GroupsOf(const OperatorProto& proto) {
  return proto.HasExtension(DepthSplitParam::ext)
             ? proto.GetExtension(DepthSplitParam::ext).groups()
             : 1;
}

EngineCheck PlanDepthSplit(int groups, const std::vector<TensorShape>& in, size_t out_size) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputCount(in.size(), out_size, CountRule::kOne));
  ZUD_RETURN_IF_CHECK_FAILED(CheckOutputsForGroups(out_size, groups));
  // The remainder needs a non-zero `groups`, which DepthSplitParameters establishes; it has to
  // accept the operator before this runs.
  return ZUD_LAYER_REQUIRE(in[0].depth % groups == 0, kLayerShape,
                           "Check failed: tensor_in.depth() % param_.groups() == 0 ");
}

class DepthSplitLayer : public Layer {
 public:
  // groups_ is set before the body checks it, but the first division by it happens in Compute,
  // after construction has succeeded.
  explicit DepthSplitLayer(const OperatorProto& proto) : Layer(proto), groups_(GroupsOf(proto)) {
    DepthSplitParameters(proto).DieIfFailed();
  }

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    PlanDepthSplit(groups_, ShapesOf(in), out->size()).DieIfFailed();
    const Tensor<float>& x = *in[0]->Get<float>();
    const int part = x.depth() / groups_;
    for (int g = 0; g < groups_; ++g) {
      Tensor<float>* y = (*out)[g]->GetOrCreate<float>();
      y->Resize(x.batch(), x.height(), x.width(), part);
      for (int64_t p = 0; p < x.positions(); ++p) {
        // With depth 6 and 3 groups, part is 2: for g = 1 and p = 2 the source starts at 2 * 6 + 1
        // * 2 = 14 and the target at 2 * 2 = 4.
        std::copy_n(x.data() + p * x.depth() + int64_t{g} * part, part, y->data() + p * part);
      }
    }
  }

 private:
  int groups_;
};

// The extension is optional here, unlike for Reshape: without it the inputs are joined along the
// channels.
bool FlattenOf(const OperatorProto& proto) {
  return proto.HasExtension(DepthConcatParam::ext) &&
         proto.GetExtension(DepthConcatParam::ext).flatten();
}

// With `flatten`, samples of 2 x 3 x 4 and 1 x 1 x 5 join into 24 + 5 = 29 values, giving {batch,
// 1, 1, 29}, and heights and widths may differ. Otherwise batch, height and width must agree and
// only the depths add up: 3 and 5 channels give 8.
EngineCheck PlanDepthConcat(bool flatten, const std::vector<TensorShape>& in, size_t out_size,
                            TensorShape* out) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputCount(in.size(), out_size, CountRule::kAtLeastOne));
  ZUD_RETURN_IF_CHECK_FAILED(CheckSingleOutput(out_size));
  int64_t total = 0;
  if (flatten) {
    int in_batch = 0;
    for (const TensorShape& current : in) {
      // Zero stands for no batch seen yet, so leading inputs without samples pass this loop. With
      // batches 0, 2, 2 it accepts all three, and the next loop refuses the first.
      if (in_batch == 0) {
        in_batch = current.batch;
      } else {
        ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(current.batch == in_batch, kLayerShape,
                                                     "Check failed: current.batch() == in_batch "));
      }
      total += int64_t{current.height} * current.width * current.depth;
    }
    // An input without samples ahead of the others has none to give them: its share of
    // every output sample would be read past its end.
    for (const TensorShape& current : in) {
      ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(
          current.batch == in_batch, kLayerShape,
          "an input without samples joined to inputs with samples"));
    }
    ZUD_RETURN_IF_CHECK_FAILED(CheckSizeFitsInt32({in_batch, total}));
    *out = {in_batch, 1, 1, static_cast<int>(total)};
    return EngineCheck();
  }
  const int in_batch = in[0].batch, in_height = in[0].height, in_width = in[0].width;
  for (const TensorShape& current : in) {
    ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(current.batch == in_batch, kLayerShape,
                                                 "Check failed: current.batch() == in_batch "));
    ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(current.height == in_height, kLayerShape,
                                                 "Check failed: current.height() == in_height "));
    ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(current.width == in_width, kLayerShape,
                                                 "Check failed: current.width() == in_width "));
    // Only this form refuses an input without channels; with `flatten` such an input adds 0 to the
    // total.
    ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(current.depth > 0, kLayerShape,
                                                 "Check failed: current.depth() > 0 "));
    total += current.depth;
  }
  // Depths are summed in 64 bits because several of them together can exceed int; the check comes
  // before the sum is narrowed.
  ZUD_RETURN_IF_CHECK_FAILED(CheckSizeFitsInt32({in_batch, in_height, in_width, total}));
  *out = {in_batch, in_height, in_width, static_cast<int>(total)};
  return EngineCheck();
}

class DepthConcatLayer : public Layer {
 public:
  explicit DepthConcatLayer(const OperatorProto& proto)
      : Layer(proto), flatten_(FlattenOf(proto)) {}

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    TensorShape shape;
    PlanDepthConcat(flatten_, ShapesOf(in), out->size(), &shape).DieIfFailed();
    std::vector<const Tensor<float>*> inputs;
    for (const GenericTensor* holder : in) inputs.push_back(holder->Get<float>());
    Tensor<float>* y = (*out)[0]->GetOrCreate<float>();
    y->Resize(shape.batch, shape.height, shape.width, shape.depth);
    // Runs of each input's `run` values fill each output run of shape.depth values in turn:
    // channel vectors of one position, or whole samples with flatten.
    const int64_t runs = flatten_ ? shape.batch : int64_t{shape.batch} * shape.height * shape.width;
    int64_t offset = 0;
    for (const Tensor<float>* x : inputs) {
      const int64_t run = flatten_ ? x->sample_size() : x->depth();
      for (int64_t r = 0; r < runs; ++r) {
        // Joining depths 3 and 5 makes shape.depth 8: for r = 2 the first input lands at 16 to 18
        // and the second, with offset 3, at 19 to 23.
        std::copy_n(x->data() + r * run, run, y->data() + r * shape.depth + offset);
      }
      offset += run;
    }
  }

 private:
  bool flatten_;
};

}  // namespace

// The constructor hands a bad parameter to DieIfFailed, so a caller that wants an error it can
// report calls ReshapeParameters first.
std::unique_ptr<Layer> MakeReshape(const OperatorProto& proto) {
  return std::make_unique<ReshapeLayer>(proto);
}
std::unique_ptr<Layer> MakeDepthSplit(const OperatorProto& proto) {
  return std::make_unique<DepthSplitLayer>(proto);
}
std::unique_ptr<Layer> MakeDepthConcat(const OperatorProto& proto) {
  return std::make_unique<DepthConcatLayer>(proto);
}

EngineCheck ReshapeParameters(const OperatorProto& proto) {
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(
      proto.HasExtension(OutputShapeParam::ext), kLayerMissingParameter,
      "Check failed: proto.HasExtension(OutputShapeParam::ext) "));
  const OutputShapeParam& shape = proto.GetExtension(OutputShapeParam::ext);
  // Zero sides pass here; whether they suit the input is left to the count comparison in
  // PlanReshape.
  return ZUD_LAYER_REQUIRE(shape.height() >= 0 && shape.width() >= 0 && shape.depth() >= 0,
                           kLayerParameterValue, "a negative output shape");
}

EngineCheck DepthSplitParameters(const OperatorProto& proto) {
  // Channels are divided by the group count: 0 or less divides nothing (and by zero).
  return ZUD_LAYER_REQUIRE(GroupsOf(proto) > 0, kLayerParameterValue,
                           "Check failed: param_.groups() > 0 ");
}

EngineCheck ReshapeShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                          std::vector<TensorShape>* out) {
  TensorShape shape;
  // GetExtension yields a default instance when the extension is missing, not an error, so
  // ReshapeParameters has to have passed.
  ZUD_RETURN_IF_CHECK_FAILED(PlanReshape(proto.GetExtension(OutputShapeParam::ext), in,
                                         proto.outputs_size(), &shape));
  out->push_back(shape);
  return EngineCheck();
}

EngineCheck DepthSplitShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                             std::vector<TensorShape>* out) {
  const int groups = GroupsOf(proto);
  ZUD_RETURN_IF_CHECK_FAILED(PlanDepthSplit(groups, in, proto.outputs_size()));
  // One shape is appended per group, not per output of the operator, so `out` can grow by fewer
  // entries than outputs_size().
  for (int g = 0; g < groups; ++g) {
    out->push_back({in[0].batch, in[0].height, in[0].width, in[0].depth / groups});
  }
  return EngineCheck();
}

EngineCheck DepthConcatShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                              std::vector<TensorShape>* out) {
  TensorShape shape;
  // The output count comes from the proto here, whereas Compute passes the size of its output
  // list.
  ZUD_RETURN_IF_CHECK_FAILED(PlanDepthConcat(FlattenOf(proto), in, proto.outputs_size(), &shape));
  out->push_back(shape);
  return EngineCheck();
}

}  // namespace wharle
}  // namespace zud
