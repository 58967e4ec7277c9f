/*
 * Advances an LSTM cell by one step, overwriting the previous output and cell state with the new
 * ones. CheckInputs derives the sizes from a few tensors and holds the others to them; Compute and
 * LstmShapes both rely on it. In Compute the order matters, since h and c are views of the output
 * tensors: the input gate, forget gate and candidate read the old state, then c is replaced, then
 * the output gate reads the new c with the old h, and h is written last. Tensors are viewed as
 * column-major matrices with one sample per column.
 */
#include "learning/wharle/lstm_base.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Core>

#include "learning/wharle/detail_codes.h"
#include "learning/wharle/layer_shapes_internal.h"
#include "learning/wharle/registry.h"

namespace zud {
namespace wharle {
namespace {

using ::calyxen::wharle::LSTMParam;

using Matrix = Eigen::MatrixXf;
using ConstMap = Eigen::Map<const Eigen::MatrixXf>;
using MutableMap = Eigen::Map<Eigen::MatrixXf>;
using ConstVector = Eigen::Map<const Eigen::VectorXf>;

// Input roles.
enum : int {
  kX = 0,
  kInputGate = 3,    // W, b, R, p
  kForgetGate = 7,   // W, b, R, p
  kCellGate = 11,    // W, b, R
  kOutputGate = 14,  // W, b, R, p
  kProjection = 18,  // W_p, b_p
};

// The first factor is widened so that the product is formed in 64 bits.
int64_t SampleOf(const TensorShape& shape) {
  return int64_t{shape.height} * shape.width * shape.depth;
}

// The sample matrix of `shape` must be rows × cols.
EngineCheck CheckMatrix(const TensorShape& shape, int64_t rows, int64_t cols, const char* role) {
  // The batch dimension gives the columns, matching Eigen's default storage in the maps of
  // Compute. A weight tensor of batch U thus has one column per cell and is transposed before it
  // multiplies.
  return ZUD_LAYER_REQUIRE(SampleOf(shape) == rows && shape.batch == cols, kLayerShape,
                           std::string("an LSTM ") + role + " of the wrong shape");
}

EngineCheck CheckVector(const TensorShape& shape, int64_t count, const char* role) {
  return ZUD_LAYER_REQUIRE(CountOf(shape) == count, kLayerShape,
                           std::string("an LSTM ") + role + " of the wrong length");
}

// Input size, cells, output size and batch, in that order; p equals u when there is no projection.
struct LstmSizes {
  int64_t k = 0, u = 0, p = 0, b = 0;
  bool projection = false;
};

EngineCheck CheckInputs(const std::vector<TensorShape>& in, LstmSizes* sizes) {
  // Must come first: the indices below reach 17, or 19 with a projection.
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(in.size() == 18 || in.size() == 20,
                                               kLayerInputCount,
                                               "Check failed: in.size() == 18 || in.size() == 20 "));
  LstmSizes& s = *sizes;
  // These tensors set the sizes and the rest must agree, so a wrong input gate matrix can show up
  // as a refusal of another tensor.
  s.k = SampleOf(in[kX]);
  s.b = in[kX].batch;
  s.u = in[kInputGate].batch;
  s.projection = in.size() == 20;
  s.p = s.projection ? in[kProjection].batch : s.u;
  for (int gate : {kInputGate, kForgetGate, kCellGate, kOutputGate}) {
    ZUD_RETURN_IF_CHECK_FAILED(CheckMatrix(in[gate], s.k, s.u, "input weight matrix"));
    ZUD_RETURN_IF_CHECK_FAILED(CheckVector(in[gate + 1], s.u, "bias"));
    ZUD_RETURN_IF_CHECK_FAILED(CheckMatrix(in[gate + 2], s.p, s.u, "recurrent weight matrix"));
    // For the cell group, index gate + 3 would already be the output gate's weight matrix.
    if (gate != kCellGate) ZUD_RETURN_IF_CHECK_FAILED(CheckVector(in[gate + 3], s.u, "peephole"));
  }
  if (s.projection) {
    ZUD_RETURN_IF_CHECK_FAILED(CheckMatrix(in[kProjection], s.u, s.p, "projection"));
    ZUD_RETURN_IF_CHECK_FAILED(CheckVector(in[kProjection + 1], s.p, "projection bias"));
  }
  // The larger of the two states bounds both: U = 512, P = 128 and B = 4 are checked as 512 * 4.
  return CheckSizeFitsInt32({std::max(s.u, s.p), s.b});
}

// Compute writes through maps of fixed size and never resizes, so both outputs must already have
// the right shape.
EngineCheck CheckOutputs(const LstmSizes& s, const std::vector<TensorShape>& out) {
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(out.size() == 2, kLayerOutputCount,
                                               "Check failed: out->size() == 2 "));
  ZUD_RETURN_IF_CHECK_FAILED(CheckMatrix(out[0], s.p, s.b, "output state"));
  return CheckMatrix(out[1], s.u, s.b, "cell state");
}

// exp of every value: Eigen's vectorised exponential on the groups of four, expf on the rest.
void ExpInPlace(float* v, int64_t n) {
  // For n = 10 this is 8: Eigen handles the first eight values and the loop the last two.
  const int64_t groups = n / 4 * 4;
  if (groups > 0) {
    Eigen::Map<Eigen::ArrayXf> head(v, groups);
    head = head.exp();
  }
  for (int64_t i = groups; i < n; ++i) v[i] = std::exp(v[i]);
}

// σ(z) = 1 / (exp(−z) + 1), in place.
void Sigmoid(Matrix* z) {
  // The array is a view of z's own storage, so it sees what ExpInPlace writes between the two
  // assignments. For z = 0 that is 1, and the result 1 / (1 + 1) = 0.5.
  Eigen::ArrayXf::MapType a(z->data(), z->size());
  a = -a;
  ExpInPlace(z->data(), z->size());
  a = 1.0f / (a + 1.0f);
}

// tanh(z) = 1 − 2 / (exp(2z) + 1).
Matrix Tanh(const Matrix& z) {
  // Works on a copy, so the argument stays intact. In this form a large z still gives 1 when the
  // exponential overflows to infinity, where (e - 1) / (e + 1) would become infinity over
  // infinity.
  Matrix t = z * 2.0f;
  ExpInPlace(t.data(), t.size());
  t.array() = 1.0f - 2.0f / (t.array() + 1.0f);
  return t;
}

class LstmLayer : public Layer {
 public:
  explicit LstmLayer(const OperatorProto& proto) : Layer(proto) {
    LstmParameters(proto).DieIfFailed();
    // Runs after the parameter check, so a clip taken from the extension is positive and 0 is left
    // to mean no clipping.
    if (proto.HasExtension(LSTMParam::ext)) clip_ = proto.GetExtension(LSTMParam::ext).clip_lstm_c();
  }

  void Compute(const std::vector<GenericTensor*>& in,
               std::vector<GenericTensor*>* out) override {
    CheckLstmTensors(ShapesOf(in), ShapesOf(*out)).DieIfFailed();
    LstmSizes s;
    // The check above keeps its sizes to itself, so they are derived again here for the maps.
    CheckInputs(ShapesOf(in), &s).DieIfFailed();
    auto matrix = [&](int i, int64_t rows, int64_t cols) {
      return ConstMap(in[i]->Get<float>()->data(), rows, cols);
    };
    auto vector = [&](int i, int64_t n) { return ConstVector(in[i]->Get<float>()->data(), n); };
    const ConstMap x = matrix(kX, s.k, s.b);
    MutableMap h((*out)[0]->Get<float>()->data(), s.p, s.b);
    MutableMap c((*out)[1]->Get<float>()->data(), s.u, s.b);

    // The product with the input plus the bias, plus the product with the previous output,
    // plus the peephole term on `cell`.
    auto gate = [&](int first, const Matrix* cell) {
      // (U × K) times (K × B) gives one row per cell and one column per sample, so bias and
      // peephole weights apply column by column.
      Matrix z = matrix(first, s.k, s.u).transpose() * x;
      z.colwise() += vector(first + 1, s.u);
      // Reads h, which must therefore still hold the previous output for all four calls. noalias
      // skips a temporary, which is allowed because z is not a factor of the product.
      z.noalias() += matrix(first + 2, s.p, s.u).transpose() * h;
      if (cell != nullptr) z.array() += cell->array().colwise() * vector(first + 3, s.u).array();
      return z;
    };
    // A copy, because gate takes a Matrix and c is a map that is about to be overwritten.
    const Matrix old_c = c;
    Matrix i = gate(kInputGate, &old_c);
    Sigmoid(&i);
    Matrix f = gate(kForgetGate, &old_c);
    Sigmoid(&f);
    const Matrix g = gate(kCellGate, nullptr);
    c = (old_c.array() * f.array() + Tanh(g).array() * i.array()).matrix();
    // With a clip of 3, a value of 5 becomes 3 and -7 becomes -3.
    if (clip_ != 0.0f) c = c.cwiseMin(clip_).cwiseMax(-clip_);
    // Taken after clipping, so the output gate's peephole and the new output both see the clipped
    // state.
    const Matrix new_c = c;
    Matrix o = gate(kOutputGate, &new_c);
    Sigmoid(&o);
    const Matrix m = (o.array() * Tanh(new_c).array()).matrix();
    if (s.projection) {
      Matrix projected = matrix(kProjection, s.u, s.p).transpose() * m;
      projected.colwise() += vector(kProjection + 1, s.p);
      h = projected;
    } else {
      h = m;
    }
  }

 private:
  float clip_ = 0.0f;
};

}  // namespace

std::unique_ptr<Layer> MakeLstm(const OperatorProto& proto) {
  return std::make_unique<LstmLayer>(proto);
}

EngineCheck LstmParameters(const OperatorProto& proto) {
  // No extension means no clip and is accepted; a present one is held to a positive value.
  if (!proto.HasExtension(LSTMParam::ext)) return EngineCheck();
  return ZUD_LAYER_REQUIRE(proto.GetExtension(LSTMParam::ext).clip_lstm_c() > 0,
                           kLayerParameterValue,
                           "Check failed: clip_lstm_c_ > 0 clip_lstm_c should be positive if set.");
}

EngineCheck CheckLstmTensors(const std::vector<TensorShape>& in,
                             const std::vector<TensorShape>& out) {
  LstmSizes s;
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputs(in, &s));
  return CheckOutputs(s, out);
}

EngineCheck LstmShapes(const OperatorProto& proto, const std::vector<TensorShape>& in,
                       std::vector<TensorShape>* out) {
  LstmSizes s;
  ZUD_RETURN_IF_CHECK_FAILED(CheckInputs(in, &s));
  ZUD_RETURN_IF_CHECK_FAILED(ZUD_LAYER_REQUIRE(proto.outputs_size() == 2, kLayerOutputCount,
                                               "Check failed: out->size() == 2 "));
  // Keeps the bound layout if it holds the same sample: with P = 6 and B = 2, a shape (2, 1, 2, 3)
  // stays, while (1, 1, 1, 6) is replaced by (2, 1, 1, 6).
  auto state = [&](const TensorShape& bound, int64_t rows) {
    if (SampleOf(bound) == rows && bound.batch == s.b) return bound;
    return TensorShape{static_cast<int>(s.b), 1, 1, static_cast<int>(rows)};
  };
  // Inputs 1 and 2 lend only their shapes; CheckInputs has made sure that they exist but not that
  // they fit.
  out->push_back(state(in[1], s.p));
  out->push_back(state(in[2], s.u));
  return EngineCheck();
}

void RegisterLstmLayer() {
  LayerRegistry::Get().Register("LSTM", &MakeLstm, {&LstmParameters, &LstmShapes});
}

}  // namespace wharle
}  // namespace zud
