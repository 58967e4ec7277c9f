/*
 * Works out sliding-window geometry, checks kernels, strides and tensor counts, and scales byte
 * images. The checks hand back an EngineCheck and stop at the first failure, so later steps can
 * rely on what earlier ones established. A connection has to be normalised before its geometry is
 * computed, because the geometry reads kheight and kwidth but not ksize.
 * NormalizeLocal2DConnection and GetWindowGeometry run the same checks and end fatally on a
 * failure.
 */
#include "learning/wharle/layer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/logging.h"
#include "learning/wharle/detail_codes.h"
#include "learning/wharle/settings.h"

namespace zud {
namespace wharle {
namespace {

// Takes 64 bits so that a result out of range is still intact when tested, before it is narrowed
// to int.
bool FitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

EngineCheck Fail(int detail, const char* text, int line) {
  return EngineCheck::Failed(detail, text, __FILE__, line);
}

// The size of one side of the output and its leading padding.
EngineCheck SideGeometry(int64_t in, int64_t kernel, int64_t stride,
                         Local2DConnection::PaddingMode mode, int64_t padding, int* out,
                         int* pad) {
  int64_t size = 0;
  switch (mode) {
    case Local2DConnection::PADDING_SAME:
      // The kernel plays no part here: side 5 with stride 2 gives ceil(2.5) = 3. Floats hold whole
      // numbers exactly only up to 2^24, so integer arithmetic could give other sizes for longer
      // sides.
      size = static_cast<int64_t>(std::ceil(static_cast<float>(in) / static_cast<float>(stride)));
      break;
    case Local2DConnection::PADDING_VALID:
      // Counts only windows that lie wholly inside the input: side 7, kernel 3, stride 2 gives
      // ceil(5 / 2) = 3. Side 2 with kernel 3 gives 0.
      size = static_cast<int64_t>(
          std::ceil(static_cast<float>(in - kernel + 1) / static_cast<float>(stride)));
      break;
    case Local2DConnection::PADDING_EXPLICIT:
      // Padding is added on both ends, and the division drops a last partial step: side 8, padding
      // 1, kernel 3, stride 2 gives 7 / 2 + 1 = 4.
      size = (in + 2 * padding - kernel) / stride + 1;
      break;
  }
  // Half of what the windows span beyond the input goes in front. Side 5, kernel 3, stride 2 has 3
  // windows spanning 7, so the lead is 1. With side 6 the excess is 1 and the lead 0, which leaves
  // the odd element at the far end.
  const int64_t lead = mode == Local2DConnection::PADDING_EXPLICIT
                           ? padding
                           : (kernel + (size - 1) * stride - in) / 2;
  // Both values are tested before either is stored, so a failure leaves *out and *pad untouched.
  if (!FitsInt32(size) || !FitsInt32(lead)) {
    return Fail(kLayerGeometryOverflow, "window geometry beyond int32", __LINE__);
  }
  *out = static_cast<int>(size);
  *pad = static_cast<int>(lead);
  return EngineCheck();
}

}  // namespace

bool PreferEightBitBuffers() {
  const int mode = MatrixProductMode();
  return mode == 6 || mode == 7;
}

RecordedRanges RecordedRanges::FromOperator(const OperatorProto& proto) {
  RecordedRanges ranges;
  // All four counts are tested before an index is read, so a partial set of ranges is ignored as a
  // whole.
  if (proto.input_min_size() == 2 && proto.input_max_size() == 2 &&
      proto.output_min_size() == 1 && proto.output_max_size() == 1) {
    ranges.data_min = proto.input_min(0);
    ranges.data_max = proto.input_max(0);
    ranges.weights_min = proto.input_min(1);
    ranges.weights_max = proto.input_max(1);
    ranges.output_min = proto.output_min(0);
    ranges.output_max = proto.output_max(0);
    ranges.has_ranges = true;
  }
  return ranges;
}

// The output parameters hide the fields of the same names, which is why those are read through
// this->.
bool RecordedRanges::GetMinMax(std::vector<float>* input_min, std::vector<float>* input_max,
                               std::vector<float>* output_min,
                               std::vector<float>* output_max) const {
  if (!has_ranges) return false;
  *input_min = {data_min, weights_min};
  *input_max = {data_max, weights_max};
  *output_min = {this->output_min};
  *output_max = {this->output_max};
  return true;
}

EngineCheck CheckAndNormalizeLocal2DConnection(Local2DConnection* conn) {
  // Presence is tested before size, since an unset side would read as its default value and fail
  // with the wrong text. A ksize of 3 with only kheight set fails on kwidth.
  if (conn->has_ksize() && (conn->has_kheight() || conn->has_kwidth())) {
    if (!conn->has_kheight()) {
      return Fail(kLayerConnection, "Check failed: conn->has_kheight() ", __LINE__);
    }
    if (!conn->has_kwidth()) {
      return Fail(kLayerConnection, "Check failed: conn->has_kwidth() ", __LINE__);
    }
    if (conn->ksize() != conn->kheight()) {
      return Fail(kLayerConnection, "Check failed: conn->ksize() == conn->kheight() ",
                  __LINE__);
    }
    if (conn->ksize() != conn->kwidth()) {
      return Fail(kLayerConnection, "Check failed: conn->ksize() == conn->kwidth() ", __LINE__);
    }
  } else if (conn->has_ksize()) {
    // With both sides now set, a second call takes the branch above and passes, so normalising
    // twice changes nothing.
    conn->set_kheight(conn->ksize());
    conn->set_kwidth(conn->ksize());
  } else if (conn->has_kheight() && conn->has_kwidth() && conn->kheight() == conn->kwidth()) {
    // Sides of 3 and 5 leave ksize unset, as no single value describes both; that is still a
    // success.
    conn->set_ksize(conn->kheight());
  }
  return EngineCheck();
}

void NormalizeLocal2DConnection(Local2DConnection* conn) {
  CheckAndNormalizeLocal2DConnection(conn).DieIfFailed();
}

EngineCheck ComputeWindowGeometry(int in_height, int in_width, const Local2DConnection& conn,
                                  WindowGeometry* geometry) {
  const int kheight = conn.kheight(), kwidth = conn.kwidth(), stride = conn.stride();
  // These tests must precede SideGeometry, which divides by the stride; in explicit mode a zero
  // would be an integer division by zero.
  if (kheight <= 0) return Fail(kLayerKernelSize, "Check failed: kheight > 0 ", __LINE__);
  if (kwidth <= 0) return Fail(kLayerKernelSize, "Check failed: kwidth > 0 ", __LINE__);
  if (stride <= 0) return Fail(kLayerStride, "Check failed: stride > 0 ", __LINE__);
  const Local2DConnection::PaddingMode mode = conn.padding_mode();
  // Past this test the switch in SideGeometry has a case for the mode, so size is assigned there.
  if (mode != Local2DConnection::PADDING_VALID && mode != Local2DConnection::PADDING_SAME &&
      mode != Local2DConnection::PADDING_EXPLICIT) {
    return Fail(kLayerPaddingMode, "unknown padding mode", __LINE__);
  }
  // Filled locally and copied out only after both sides pass, so a failure leaves the caller's
  // geometry as it was.
  WindowGeometry result;
  ZUD_RETURN_IF_CHECK_FAILED(SideGeometry(in_height, kheight, stride, mode, conn.padding(),
                                          &result.out_height, &result.pad_top));
  ZUD_RETURN_IF_CHECK_FAILED(SideGeometry(in_width, kwidth, stride, mode, conn.padding(),
                                          &result.out_width, &result.pad_left));
  *geometry = result;
  return EngineCheck();
}

WindowGeometry GetWindowGeometry(int in_height, int in_width, const Local2DConnection& conn) {
  WindowGeometry geometry;
  ComputeWindowGeometry(in_height, in_width, conn, &geometry).DieIfFailed();
  return geometry;
}

// A 1 × 1 kernel may have stride 2 here, though CheckPoolingStride would refuse it. A 1 × 3 kernel
// is still checked, and stride 2 then fails on its height.
EngineCheck CheckConvolutionStride(int stride, int kheight, int kwidth) {
  if (kwidth < 2 && kheight <= 1) return EngineCheck();
  return CheckPoolingStride(stride, kheight, kwidth);
}

// Equality passes: stride 2 with a 2 × 2 kernel makes windows that touch without overlapping,
// while stride 3 would skip pixels between them.
EngineCheck CheckPoolingStride(int stride, int kheight, int kwidth) {
  if (stride > kheight) {
    return Fail(kLayerStrideAboveKernel, "Check failed: stride <= kheight ", __LINE__);
  }
  if (stride > kwidth) {
    return Fail(kLayerStrideAboveKernel, "Check failed: stride <= kwidth ", __LINE__);
  }
  return EngineCheck();
}

// The comparison is that of CheckPoolingStride; only the failure texts differ, naming the filter
// tensor.
EngineCheck CheckFilterStride(int stride, int filter_height, int filter_width) {
  if (stride > filter_height) {
    return Fail(kLayerStrideAboveKernel, "Check failed: conn_.stride() <= filter_in.height() ",
                __LINE__);
  }
  if (stride > filter_width) {
    return Fail(kLayerStrideAboveKernel, "Check failed: conn_.stride() <= filter_in.width() ",
                __LINE__);
  }
  return EngineCheck();
}

// out_size matters only to kSameAsOutputs; the other rules ignore it.
EngineCheck CheckInputCount(size_t in_size, size_t out_size, CountRule rule) {
  switch (rule) {
    case CountRule::kOne:
      if (in_size != 1) return Fail(kLayerInputCount, "Check failed: in.size() == 1 ", __LINE__);
      break;
    case CountRule::kTwo:
      if (in_size != 2) return Fail(kLayerInputCount, "Check failed: in.size() == 2 ", __LINE__);
      break;
    case CountRule::kThree:
      if (in_size != 3) return Fail(kLayerInputCount, "Check failed: in.size() == 3 ", __LINE__);
      break;
    case CountRule::kFour:
      if (in_size != 4) return Fail(kLayerInputCount, "Check failed: in.size() == 4 ", __LINE__);
      break;
    case CountRule::kTwoOrThree:
      if (in_size != 2 && in_size != 3) {
        return Fail(kLayerInputCount, "Check failed: in.size() == 2 || in.size() == 3 ",
                    __LINE__);
      }
      break;
    case CountRule::kAtLeastOne:
      if (in_size < 1) return Fail(kLayerInputCount, "Check failed: in.size() >= 1 ", __LINE__);
      break;
    case CountRule::kSameAsOutputs:
      if (in_size != out_size) {
        return Fail(kLayerInputCount, "Check failed: in.size() == out->size() ", __LINE__);
      }
      break;
  }
  return EngineCheck();
}

EngineCheck CheckSingleOutput(size_t out_size) {
  if (out_size != 1) return Fail(kLayerOutputCount, "Check failed: out->size() == 1 ", __LINE__);
  return EngineCheck();
}

EngineCheck CheckOutputsForGroups(size_t out_size, int groups) {
  // The sign is tested first because the cast would turn a negative group count into a huge size.
  // Zero or negative groups pass, as do more outputs than groups.
  if (groups > 0 && out_size < static_cast<size_t>(groups)) {
    return Fail(kLayerOutputCount, "Check failed: out->size() >= param_.groups() ", __LINE__);
  }
  return EngineCheck();
}

void ScaleImageBilinear(const Tensor<uint8_t>& src, int out_width, int out_height,
                        Tensor<uint8_t>* dst) {
  dst->Resize(src.batch(), out_height, out_width, src.depth());
  // An empty target returns before the divisions by its height and width, and before the check
  // that the source has pixels.
  if (dst->count() == 0) return;
  const int height = src.height(), width = src.width(), depth = src.depth();
  CHECK(height > 0 && width > 0) << "scaling an empty image";
  // Output row oy samples source row oy * sy, with no half-pixel shift. Scaling 2 rows to 4 gives
  // sy = 0.5 and samples at 0, 0.5, 1 and 1.5.
  const float sy = static_cast<float>(height) / static_cast<float>(out_height);
  const float sx = static_cast<float>(width) / static_cast<float>(out_width);
  const uint8_t* in = src.data();
  uint8_t* out = dst->data();
  for (int oy = 0; oy < out_height; ++oy) {
    const float fy = static_cast<float>(oy) * sy;
    // floor(fy) is below height except through rounding of extreme scales; clamp it anyway.
    const int y0 = std::min(height - 1, static_cast<int>(std::floor(fy)));
    // The clamp matters at the last rows: with 2 source rows, fy = 1.5 has ceiling 2, which
    // becomes 1, so the last row is blended with itself. For a whole fy, y0 and y1 are equal and
    // dy is 0.
    const int y1 = std::min(height - 1, static_cast<int>(std::ceil(fy)));
    const float dy = fy - static_cast<float>(y0);
    for (int ox = 0; ox < out_width; ++ox) {
      const float fx = static_cast<float>(ox) * sx;
      const int x0 = std::min(width - 1, static_cast<int>(std::floor(fx)));
      const int x1 = std::min(width - 1, static_cast<int>(std::ceil(fx)));
      const float dx = fx - static_cast<float>(x0);
      for (int c = 0; c < depth; ++c) {
        const float p00 = in[(y0 * width + x0) * depth + c];
        const float p01 = in[(y0 * width + x1) * depth + c];
        const float p10 = in[(y1 * width + x0) * depth + c];
        const float p11 = in[(y1 * width + x1) * depth + c];
        // With p00 = 10, p01 = 20 and dx = 0.25, top is 10 * 0.75 + 5 = 12.5. The fused form
        // rounds product and sum once, so plain arithmetic could change the last bit and, near a
        // half, the output byte.
        const float top = std::fmaf(p00, 1.0f - dx, p01 * dx);
        const float bottom = std::fmaf(p10, 1.0f - dx, p11 * dx);
        const float value = std::fmaf(top, 1.0f - dy, bottom * dy);
        out[(oy * out_width + ox) * depth + c] = static_cast<uint8_t>(std::lroundf(value));
      }
    }
  }
}

}  // namespace wharle
}  // namespace zud
