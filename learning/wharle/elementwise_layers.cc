/*
 * Implements the layers that work value by value or channel by channel: activations, softmax,
 * broadcast arithmetic, scale and bias, and copies. Each layer's Compute first checks its inputs
 * and dies on a failure, then sizes the output like the first input and fills it; the copy layer
 * clones its inputs instead. The shape functions at the end run the same checks on shapes alone
 * and return the failure to the caller, so a change to a check reaches both. The Make functions
 * choose the class and the variant, which stays fixed for the life of the layer.
 */
#include "learning/wharle/elementwise_layers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <Eigen/Core>

#include "learning/wharle/detail_codes.h"
#include "learning/wharle/layer_shapes_internal.h"
#include "learning/wharle/settings.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::SoftmaxActivationParam;

// A NaN fails the comparison and comes through unchanged; the two clamps below treat it the same
// way.
float Relu(float x) { return x < 0.0f ? 0.0f : x; }
float Relu6(float x) {
  const float t = x < 0.0f ? 0.0f : x;
  return t > 6.0f ? 6.0f : t;
}
float Relu1(float x) {
  const float t = x < -1.0f ? -1.0f : x;
  return t > 1.0f ? 1.0f : t;
}

// Needs one exponential, the second being its reciprocal. At x = 89 e is infinite and the quotient
// ∞/∞; at x = −89 the reciprocal is infinite instead. A NaN input is told apart from these cases
// and stays a NaN.
float Tanh(float x) {
  const float e = std::exp(x);
  const float inverse = 1.0f / e;
  const float y = (e - inverse) / (e + inverse);
  // Beyond about ±88.7 the exponential or its reciprocal is infinite and the quotient a NaN;
  // the function is ±1 there.
  if (std::isnan(y) && !std::isnan(x)) return x > 0.0f ? 1.0f : -1.0f;
  return y;
}

float Logistic(float x) {
  // The exponential is taken in float, the sum and the quotient in double. No special case is
  // needed at the ends: for x = −100 the exponential is infinite and the result 0, for x = 100 it
  // almost vanishes and the result is 1.
  return static_cast<float>(1.0 / (static_cast<double>(std::exp(-x)) + 1.0));
}

// Multiplying by the reciprocal rounds once more than a division would, so the last bit can differ
// from x / (|x| + 1).
float Softsign(float x) { return x * (1.0f / (std::fabs(x) + 1.0f)); }

// Four values at a time on the whole blocks, one at a time on the rest.
template <float (*kFunction)(float)>
void MapByFour(const float* x, int64_t count, float* y) {
  int64_t i = 0;
  // With a count of 10 this loop handles 0 to 7 and the one below it 8 and 9.
  for (; i + 4 <= count; i += 4) {
    // All four results are computed before the first is stored, so x and y may be the same array.
    const float v0 = kFunction(x[i]), v1 = kFunction(x[i + 1]);
    const float v2 = kFunction(x[i + 2]), v3 = kFunction(x[i + 3]);
    y[i] = v0;
    y[i + 1] = v1;
    y[i + 2] = v2;
    y[i + 3] = v3;
  }
  for (; i < count; ++i) y[i] = kFunction(x[i]);
}

template <float (*kFunction)(float)>
void MapByOne(const float* x, int64_t count, float* y) {
  // Calls the same function on each element as MapByFour does; the two differ in the loop alone.
  for (int64_t i = 0; i < count; ++i) y[i] = kFunction(x[i]);
}

class ActivationLayer : public Layer {
 public:
  ActivationLayer(const OperatorProto& proto, Activation activation)
      : Layer(proto), activation_(activation) {}

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    // Comes first because the lines below index in[0] and (*out)[0] without looking at the sizes.
    CheckOneInOneOut(ShapesOf(in), out->size()).DieIfFailed();
    const Tensor<float>& x = *in[0]->Get<float>();
    Tensor<float>* y = (*out)[0]->GetOrCreate<float>();
    y->Resize(x.batch(), x.height(), x.width(), x.depth());
    // The reference setting is read on every call, not when the layer is built.
    ApplyActivation(activation_, x.data(), x.count(), UseReferenceImplementation(), y->data());
  }

 private:
  Activation activation_;
};

EngineCheck CheckBroadcast(const std::vector<TensorShape>& in, size_t out_size) {
  // The number of inputs is checked before in[0] and in[1] are read.
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputCount(in.size(), out_size, CountRule::kTwo));
  ZUD_RETURN_IF_CHECK_FAILED(CheckSingleOutput(out_size));
  const int64_t n = CountOf(in[0]), k = CountOf(in[1]);
  // An empty second input would be a division by zero.
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(k > 0, kLayerShape,
                                               "Check failed: tensor_in_b.count() > 0 "));
  // Only the counts are compared, not the dimensions. A first input of 12 values accepts a second
  // one of 3, 4, 6 or 12, whatever its shape; an empty first input passes as well.
  return ZUD_LAYER_REQUIRE(n % k == 0, kLayerShape,
                           "Check failed: tensor_in_a.count() % tensor_in_b.count() == 0 ");
}

EngineCheck CheckScaleAndBias(const std::vector<TensorShape>& in, size_t out_size) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputCount(in.size(), out_size, CountRule::kThree));
  ZUD_RETURN_IF_CHECK_FAILED(CheckSingleOutput(out_size));
  // Longer lists are accepted, and the values past the depth are not read.
  return ZUD_LAYER_REQUIRE(CountOf(in[1]) >= in[0].depth && CountOf(in[2]) >= in[0].depth,
                           kLayerShape, "a scale and a bias for every channel");
}

class SoftmaxLayer : public Layer {
 public:
  explicit SoftmaxLayer(const OperatorProto& proto)
      : Layer(proto),
        beta_(proto.HasExtension(SoftmaxActivationParam::ext)
                  ? proto.GetExtension(SoftmaxActivationParam::ext).beta()
                  : 1.0f) {}

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    CheckOneInOneOut(ShapesOf(in), out->size()).DieIfFailed();
    const Tensor<float>& x = *in[0]->Get<float>();
    Tensor<float>* y = (*out)[0]->GetOrCreate<float>();
    y->Resize(x.batch(), x.height(), x.width(), x.depth());
    Softmax(x.data(), x.count(), x.depth(), beta_, y->data());
  }

 private:
  float beta_;
};

enum class BroadcastOp { kAdd, kSub, kMul };

class BroadcastLayer : public Layer {
 public:
  BroadcastLayer(const OperatorProto& proto, BroadcastOp op) : Layer(proto), op_(op) {}

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    CheckBroadcast(ShapesOf(in), out->size()).DieIfFailed();
    const Tensor<float>& a = *in[0]->Get<float>();
    const Tensor<float>& b = *in[1]->Get<float>();
    Tensor<float>* y = (*out)[0]->GetOrCreate<float>();
    y->Resize(a.batch(), a.height(), a.width(), a.depth());
    const int64_t n = a.count(), k = b.count();
    const float* x = a.data();
    const float* v = b.data();
    float* r = y->data();
    // Repeats the second input along the first. The check above makes k positive, without which
    // the loop would not advance, and a divisor of n, without which the last block would run past
    // the end.
    for (int64_t i = 0; i < n; i += k) {
      // Chosen once per block, which keeps the inner loops free of branches.
      switch (op_) {
        case BroadcastOp::kAdd:
          for (int64_t j = 0; j < k; ++j) r[i + j] = x[i + j] + v[j];
          break;
        case BroadcastOp::kSub:
          for (int64_t j = 0; j < k; ++j) r[i + j] = x[i + j] - v[j];
          break;
        case BroadcastOp::kMul:
          for (int64_t j = 0; j < k; ++j) r[i + j] = x[i + j] * v[j];
          break;
      }
    }
  }

 private:
  BroadcastOp op_;
};

class ScaleAndBiasLayer : public Layer {
 public:
  using Layer::Layer;

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    CheckScaleAndBias(ShapesOf(in), out->size()).DieIfFailed();
    const Tensor<float>& x = *in[0]->Get<float>();
    const float* scale = in[1]->Get<float>()->data();
    const float* bias = in[2]->Get<float>()->data();
    Tensor<float>* y = (*out)[0]->GetOrCreate<float>();
    y->Resize(x.batch(), x.height(), x.width(), x.depth());
    const int depth = x.depth();
    const float* v = x.data();
    float* r = y->data();
    for (int64_t i = 0; i < x.count(); i += depth) {
      // A fused multiply-add rounds once, so the result can differ in the last bit from a separate
      // product and sum.
      for (int c = 0; c < depth; ++c) r[i + c] = std::fma(v[i + c], scale[c], bias[c]);
    }
  }
};

// "Dropout" (one input) and "Copy" (as many as it has outputs): clones of either element
// type; an empty input empties its output.
class CopyLayer : public Layer {
 public:
  CopyLayer(const OperatorProto& proto, bool single) : Layer(proto), single_(single) {}

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    if (single_) {
      CheckOneInOneOut(ShapesOf(in), out->size()).DieIfFailed();
    } else {
      // Equal numbers of inputs and outputs make (*out)[i] valid for every input in the loop
      // below.
      CheckInputCount(in.size(), out->size(), CountRule::kSameAsOutputs).DieIfFailed();
    }
    for (size_t i = 0; i < in.size(); ++i) (*out)[i]->CopyFrom(*in[i]);
  }

 private:
  bool single_;
};

}  // namespace

void ApplyActivation(Activation activation, const float* x, int64_t count, bool reference,
                     float* y) {
  // The reference flag matters to the three clamps only; tanh and logistic run one value at a time
  // and softsign by four in either case. There is no default branch, so a new activation without a
  // case would leave y unwritten.
  switch (activation) {
    case Activation::kRelu:
      reference ? MapByOne<Relu>(x, count, y) : MapByFour<Relu>(x, count, y);
      return;
    case Activation::kRelu6:
      reference ? MapByOne<Relu6>(x, count, y) : MapByFour<Relu6>(x, count, y);
      return;
    case Activation::kRelu1:
      reference ? MapByOne<Relu1>(x, count, y) : MapByFour<Relu1>(x, count, y);
      return;
    case Activation::kTanh:
      MapByOne<Tanh>(x, count, y);
      return;
    case Activation::kLogistic:
      MapByOne<Logistic>(x, count, y);
      return;
    case Activation::kSoftsign:
      MapByFour<Softsign>(x, count, y);
      return;
  }
}

void Softmax(const float* x, int64_t count, int depth, float beta, float* y) {
  // A depth of 0 would keep the loops below from advancing. The count must be a multiple of the
  // depth, since each step handles a whole group of channels.
  if (depth <= 0 || count <= 0) return;
  for (int64_t p = 0; p < count; p += depth) {
    // Subtracting the largest value of the group makes its exponent 0. With a positive beta the
    // others are at most 0, so no exponential overflows and the sum is at least about 1. Inputs
    // 1000 and 1001 with beta 1 become −1 and 0, then 0.368 and 1, and finally 0.269 and 0.731.
    float max = x[p];
    for (int c = 1; c < depth; ++c) max = x[p + c] > max ? x[p + c] : max;
    for (int c = 0; c < depth; ++c) y[p + c] = (x[p + c] - max) * beta;
  }
  // The 16-byte-aligned middle through Eigen's vectorised exponential, the ends through expf.
  const int64_t misalignment = (reinterpret_cast<uintptr_t>(y) / sizeof(float)) % 4;
  // The number of values up to the next 16-byte boundary, at most the whole array. If y starts one
  // float past a boundary, begin is 3; with a count of 10, end is 7 and the last three values are
  // left to the tail loop.
  const int64_t begin = std::min<int64_t>(count, misalignment == 0 ? 0 : 4 - misalignment);
  const int64_t end = begin + (count - begin) / 4 * 4;
  for (int64_t i = 0; i < begin; ++i) y[i] = std::exp(y[i]);
  if (end > begin) {
    // Aligned16 promises Eigen an aligned address, which holds because the middle starts at begin.
    // The blocks may cut across channel groups, since the exponential treats each value alone.
    Eigen::Map<Eigen::ArrayXf, Eigen::Aligned16> middle(y + begin, end - begin);
    middle = middle.exp();
  }
  for (int64_t i = end; i < count; ++i) y[i] = std::exp(y[i]);
  for (int64_t p = 0; p < count; p += depth) {
    // Normalises each group separately, after all the exponentials are done.
    float sum = 0.0f;
    for (int c = 0; c < depth; ++c) sum += y[p + c];
    const float inverse = 1.0f / sum;
    for (int c = 0; c < depth; ++c) y[p + c] *= inverse;
  }
}

std::unique_ptr<Layer> MakeActivation(const OperatorProto& proto, Activation activation) {
  return std::make_unique<ActivationLayer>(proto, activation);
}
std::unique_ptr<Layer> MakeSoftmax(const OperatorProto& proto) {
  return std::make_unique<SoftmaxLayer>(proto);
}
std::unique_ptr<Layer> MakeAdd(const OperatorProto& proto) {
  return std::make_unique<BroadcastLayer>(proto, BroadcastOp::kAdd);
}
std::unique_ptr<Layer> MakeSub(const OperatorProto& proto) {
  return std::make_unique<BroadcastLayer>(proto, BroadcastOp::kSub);
}
std::unique_ptr<Layer> MakeMul(const OperatorProto& proto) {
  return std::make_unique<BroadcastLayer>(proto, BroadcastOp::kMul);
}
std::unique_ptr<Layer> MakeScaleAndBias(const OperatorProto& proto) {
  return std::make_unique<ScaleAndBiasLayer>(proto);
}
std::unique_ptr<Layer> MakeDropout(const OperatorProto& proto) {
  // True demands exactly one input and one output. The values pass through unchanged; nothing is
  // dropped.
  return std::make_unique<CopyLayer>(proto, true);
}
std::unique_ptr<Layer> MakeCopy(const OperatorProto& proto) {
  return std::make_unique<CopyLayer>(proto, false);
}

EngineCheck UnaryShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                        std::vector<TensorShape>* out) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckOneInOneOut(in, proto.outputs_size()));
  // Appends to the list, as the next two functions do, so the caller should pass an empty one.
  out->push_back(in[0]);
  return EngineCheck();
}

EngineCheck BroadcastShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                            std::vector<TensorShape>* out) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckBroadcast(in, proto.outputs_size()));
  // The output takes the first input's shape, because the second is the one repeated.
  out->push_back(in[0]);
  return EngineCheck();
}

EngineCheck ScaleAndBiasShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                               std::vector<TensorShape>* out) {
  ZUD_RETURN_IF_CHECK_FAILED(CheckScaleAndBias(in, proto.outputs_size()));
  out->push_back(in[0]);
  return EngineCheck();
}

EngineCheck CopyShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                       std::vector<TensorShape>* out) {
  ZUD_RETURN_IF_CHECK_FAILED(
      CheckInputCount(in.size(), proto.outputs_size(), CountRule::kSameAsOutputs));
  *out = in;
  // Here the list was replaced as a whole, one output shape per input, and whatever it held before
  // is gone.
  return EngineCheck();
}

}  // namespace wharle
}  // namespace zud
