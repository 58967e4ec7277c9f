#include "gemm/packed_panel.h"

#include <algorithm>
#include <cstring>

#include "base/logging.h"
#include "gemm/pack_block_internal.h"

namespace zud::gemm {
namespace {

using internal::Requant;

PanelSpec SpecFor(PanelSide side, const BlockSizes& s) {
  if (side == PanelSide::kLhs) return {s.l1_rows, s.l1_depth, s.l2_rows, s.l2_depth};
  return {s.l1_cols, s.l1_depth, s.l2_cols, s.l2_depth};
}

// The state of one PackPanel call.
struct PackState {
  PackedPanel* panel;
  const SideView& src;
  PackFormat format;
  Requant requant;
  bool vector_form;
  ScalarDither scalar_dither;
  VectorDither vector_dither;
};

// Packs the register block whose element (w, d) is at base[w * w_stride + d * d_stride] at
// the panel's current position, and moves past it.
void PackBlock(PackState* st, int32_t w0, const uint8_t* base, int64_t w_stride, int64_t d_stride) {
  int32_t* sums = st->panel->Sums() + w0;
  uint8_t* out = st->panel->CurrentData();
  if (st->vector_form) {
    internal::PackBlockVector(st->format.run_width, base, w_stride, st->requant, &st->vector_dither,
                              out, sums);
  } else {
    internal::PackBlockScalar(st->format, base, w_stride, d_stride, st->requant, &st->scalar_dither,
                              out, sums);
  }
  st->panel->Advance(int64_t{kRegisterDepth} * st->format.run_width);
}

// Packs the run of rw source positions from w0 over depths d0 .. d0 + ds - 1. Whole
// register blocks are read straight from the source; the ragged edges (a run narrower than W,
// a last chunk shallower than 16) go through a zeroed W x 16 buffer in the source's order.
void PackRun(PackState* st, int32_t w0, int32_t rw, int32_t d0, int32_t ds) {
  const SideView& src = st->src;
  const int32_t w_count = st->format.run_width;
  const bool width_major = src.order == SideOrder::kWidthMajor;
  const int64_t w_stride = width_major ? src.stride : 1;
  const int64_t d_stride = width_major ? 1 : src.stride;
  const int32_t direct_depth = rw == w_count ? ds / kRegisterDepth * kRegisterDepth : 0;
  for (int32_t d = 0; d < direct_depth; d += kRegisterDepth) {
    const uint8_t* base = src.data + w0 * w_stride + (d0 + d) * d_stride;
    PackBlock(st, w0, base, w_stride, d_stride);
  }
  for (int32_t d = direct_depth; d < ds; d += kRegisterDepth) {
    uint8_t buffer[12 * kRegisterDepth];
    std::memset(buffer, 0, sizeof(buffer));
    const int64_t buf_w_stride = width_major ? kRegisterDepth : 1;
    const int64_t buf_d_stride = width_major ? 1 : w_count;
    const int32_t levels = std::min(kRegisterDepth, ds - d);
    for (int32_t w = 0; w < rw; ++w) {
      for (int32_t l = 0; l < levels; ++l) {
        buffer[w * buf_w_stride + l * buf_d_stride] = src(w0 + w, d0 + d + l);
      }
    }
    PackBlock(st, w0, buffer, buf_w_stride, buf_d_stride);
  }
}

}  // namespace

PackFormat LhsFormat(QGemmBitDepth bit_depth) {
  return {12, bit_depth == QGemmBitDepth::kLhs7Rhs5 ? 7 : 8};
}

PackFormat RhsFormat(KernelShape shape, QGemmBitDepth bit_depth) {
  return {KernelCols(shape), bit_depth == QGemmBitDepth::kLhs7Rhs5 ? 5 : 8};
}

PackedPanel::PackedPanel(PanelSide side, ScratchArena* arena, const BlockSizes& sizes)
    : spec_(SpecFor(side, sizes)),
      arena_(arena),
      data_(arena->Reserve(ArenaType::kUint8, int64_t{spec_.l2_width} * spec_.l2_depth)),
      sums_(arena->Reserve(ArenaType::kInt32, spec_.l2_width)) {}

void PackPanel(PackedPanel* panel, const SideView& src, const PackFormat& format) {
  const PanelSpec& spec = panel->spec();
  CHECK(src.width >= 1 && src.width <= spec.l2_width);
  // The slices of the layout assume the source fills the panel's depth.
  CHECK(src.depth >= 1 && RoundUp(src.depth, kRegisterDepth) == spec.l2_depth);
  std::fill_n(panel->Sums(), spec.l2_width, 0);
  Requant requant;
  if (format.bits < 8) {
    requant.maxq = (1 << format.bits) - 1;
    requant.dithered = RoundingForDepth(src.depth) == RequantRounding::kDithered;
  }
  PackState st{
      panel, src, format, requant, src.order == SideOrder::kWidthMajor && format.run_width >= 8,
      {},    {}};
  for (int32_t d = 0; d < src.depth; d += spec.l1_depth) {
    const int32_t ds = std::min(spec.l1_depth, src.depth - d);
    for (int32_t w = 0; w < src.width; w += spec.l1_width) {
      const int32_t ws = std::min(spec.l1_width, src.width - w);
      for (int32_t u = 0; u < ws; u += format.run_width) {
        const int32_t rw = std::min(format.run_width, ws - u);
        panel->SeekRun(w + u, d);
        PackRun(&st, w + u, rw, d, ds);
      }
    }
  }
}

}  // namespace zud::gemm
