// Layer: the abstract class of the objects that carry out the operators of a compute graph,
// and what all layers share: recorded value ranges, the sliding-window rules of a
// Local2DConnection, the stride and count checks, bilinear image scaling and the switch to
// 8-bit buffers.
//
// The checks come as EngineCheck values (engine_check.h): a layer's constructor and Compute
// end failed ones in their fatal records, and the model loader asks the same functions first
// so that a bad model is refused with a Status before anything runs.
//
// A layer is used by one thread at a time (the one running its compute context).
#ifndef ZUD_LEARNING_WHARLE_LAYER_H_
#define ZUD_LEARNING_WHARLE_LAYER_H_

#include <cstdint>
#include <vector>

#include "learning/wharle/engine_check.h"
#include "learning/wharle/tensor.h"
#include "proto/engine/wharle.pb.h"

namespace zud {
namespace wharle {

using ::calyxen::wharle::Local2DConnection;
using ::calyxen::wharle::OperatorProto;

class Layer {
 public:
  explicit Layer(const OperatorProto& proto) : proto_(proto) {}
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;
  virtual ~Layer() = default;

  // Computes the outputs from the inputs, in the order of the operator's names. A violated
  // precondition is fatal.
  virtual void Compute(const std::vector<GenericTensor*>& in,
                       std::vector<GenericTensor*>* out) = 0;
  // An estimate of the arithmetic operations of one Compute on these tensors.
  virtual uint32_t NumOperations(const std::vector<GenericTensor*>& in,
                                 const std::vector<GenericTensor*>& out) const {
    return 0;
  }
  // The recorded ranges, when the layer holds them (see RecordedRanges::GetMinMax).
  virtual bool GetMinMax(std::vector<float>* input_min, std::vector<float>* input_max,
                         std::vector<float>* output_min, std::vector<float>* output_max) const {
    return false;
  }
  virtual void SetRecordSlicedRanges(bool record) {}
  virtual bool GetSlicedRanges(Tensor<float>* out) const { return false; }

  const OperatorProto& proto() const { return proto_; }

 protected:
  OperatorProto proto_;
};

// True exactly in the matrix-product modes 6 and 7, where the matrix-product layers keep 8-bit
// buffers.
bool PreferEightBitBuffers();

// The value ranges of a matrix-product layer: data, weights and output.
struct RecordedRanges {
  float data_min = 0, data_max = 0;
  float weights_min = 0, weights_max = 0;
  float output_min = 0, output_max = 0;
  bool has_ranges = false;

  // Taken from an operator with exactly two input_min, two input_max, one output_min and one
  // output_max values (data first, weights second); none otherwise.
  static RecordedRanges FromOperator(const OperatorProto& proto);
  // Without ranges: false, the vectors untouched. Otherwise they become [data min, weights
  // min], [data max, weights max], [output min], [output max].
  bool GetMinMax(std::vector<float>* input_min, std::vector<float>* input_max,
                 std::vector<float>* output_min, std::vector<float>* output_max) const;
};

// Makes ksize, kheight and kwidth agree: ksize alone sets both sides; equal sides alone set
// ksize; ksize with only one side, or with sides of another size, fails.
EngineCheck CheckAndNormalizeLocal2DConnection(Local2DConnection* conn);
// The fatal form.
void NormalizeLocal2DConnection(Local2DConnection* conn);

struct WindowGeometry {
  int out_height = 0;
  int out_width = 0;
  int pad_top = 0;
  int pad_left = 0;
};
// The output size and top-left padding of windows over an in_height × in_width input: SAME
// and VALID with single-precision ceilings, EXPLICIT with integer division. Fails for a
// non-positive kernel side or stride, a padding mode other than 1, 2 and 3, and results beyond
// int32.
EngineCheck ComputeWindowGeometry(int in_height, int in_width, const Local2DConnection& conn,
                                  WindowGeometry* geometry);
// The fatal form.
WindowGeometry GetWindowGeometry(int in_height, int in_width, const Local2DConnection& conn);

// Stride against the kernel. Convolutions check only kernels larger than 1 × 1.
EngineCheck CheckConvolutionStride(int stride, int kheight, int kwidth);
EngineCheck CheckPoolingStride(int stride, int kheight, int kwidth);
// Locally connected and depthwise layers, against their filter tensor.
EngineCheck CheckFilterStride(int stride, int filter_height, int filter_width);

// The input and output count rules, each with its fatal text.
enum class CountRule {
  kOne,            // "in.size() == 1"
  kTwo,            // "in.size() == 2"
  kThree,          // "in.size() == 3"
  kFour,           // "in.size() == 4"
  kTwoOrThree,     // "in.size() == 2 || in.size() == 3"
  kAtLeastOne,     // "in.size() >= 1"
  kSameAsOutputs,  // "in.size() == out->size()"
};
EngineCheck CheckInputCount(size_t in_size, size_t out_size, CountRule rule);
// "out->size() == 1".
EngineCheck CheckSingleOutput(size_t out_size);
// "out->size() >= param_.groups()".
EngineCheck CheckOutputsForGroups(size_t out_size, int groups);

// Scales the first image of `src` bilinearly to out_height × out_width into `dst` (resized to
// (src batch, out_height, out_width, src depth)), each byte the fma-blended value rounded
// half away from zero.
void ScaleImageBilinear(const Tensor<uint8_t>& src, int out_width, int out_height,
                        Tensor<uint8_t>* dst);

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_LAYER_H_
