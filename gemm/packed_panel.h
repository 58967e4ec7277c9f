// Packed operand panels: an operand block copied into the cell layout the kernels read,
// optionally requantised to fewer bits, padded with zeros to whole 16-deep register blocks,
// with the sum of the packed values of every width position.
//
// Layout of one panel (W = run width: 12 for the left side, 8 or 1 for the right side; cells
// of cw = 4 positions by 2 depths, or 1 by 2 on the 1-wide side). For position w and depth d:
//
//   d0 = (d / l1_depth) * l1_depth        ds = min(l1_depth, l2_depth - d0)   (L1 slice)
//   w0 = (w / W) * W   i = w - w0   k = i / cw   e = i - k * cw                (run, cell)
//   t = d - d0         p = t / 2    q = t - 2 * p                              (depth pair)
//   offset = l2_width * d0 + w0 * ds + p * 2W + k * 2cw + q * cw + e
//
//   slice 0: [run 0: pair 0 | pair 1 | ...][run 1: ...]...   slice 1: ...
//   pair p of a run:  [cell 0: cw even-depth bytes, cw odd-depth bytes][cell 1: ...]...
//
// Positions beyond the source (within the last run, and depth up to the next multiple of 16)
// hold 0; runs beyond the last run of the source are not written.
//
// A panel belongs to the thread that packs it; a copy of the descriptor refers to the same
// bytes and may be read by other threads once packing is done.
#ifndef ZUD_GEMM_PACKED_PANEL_H_
#define ZUD_GEMM_PACKED_PANEL_H_

#include <cstdint>

#include "gemm/block_sizes.h"
#include "gemm/scratch_arena.h"

namespace zud::gemm {

// kLhs: the panel width runs along the rows of the left matrix; kRhs: along the columns of
// the right matrix. Depth is the shared dimension of both.
enum class PanelSide { kLhs, kRhs };

// kWidthMajor: element (w, d) at data[w * stride + d], each width line contiguous along
// depth (a row-major left or column-major right matrix); kDepthMajor: at data[d * stride + w].
enum class SideOrder { kWidthMajor, kDepthMajor };

struct SideView {
  const uint8_t* data = nullptr;
  int32_t width = 0;
  int32_t depth = 0;
  int32_t stride = 0;
  SideOrder order = SideOrder::kWidthMajor;

  uint8_t operator()(int32_t w, int32_t d) const {
    return order == SideOrder::kWidthMajor ? data[int64_t{w} * stride + d]
                                           : data[int64_t{d} * stride + w];
  }
};

// How one side is packed: the run width (12, 8 or 1) and the bits kept per value (8; 7 for
// the left and 5 for the right side of a requantised product).
struct PackFormat {
  int32_t run_width = 12;
  int32_t bits = 8;

  int32_t cell_width() const { return run_width == 1 ? 1 : 4; }
};

// The formats of the two sides for a kernel shape and bit depth.
PackFormat LhsFormat(QGemmBitDepth bit_depth);
PackFormat RhsFormat(KernelShape shape, QGemmBitDepth bit_depth);

struct PanelSpec {
  int32_t l1_width = 0;
  int32_t l1_depth = 0;
  int32_t l2_width = 0;
  int32_t l2_depth = 0;
};

// Requantisation of one byte to maxq = 2^bits - 1: floor((x * maxq + rounding_offset) / 255),
// the offset being 127 (kNearest, products of depth up to 383) or a dither value 0..254
// (kDithered, depth 384 and more).
enum class RequantRounding { kNearest, kDithered };
constexpr int32_t kDitherFromDepth = 384;
inline RequantRounding RoundingForDepth(int32_t depth) {
  return depth >= kDitherFromDepth ? RequantRounding::kDithered : RequantRounding::kNearest;
}
inline uint8_t Requantize(uint8_t x, int32_t maxq, int32_t rounding_offset) {
  return static_cast<uint8_t>((x * maxq + rounding_offset) / 255);
}

// The dither of the scalar packers: x starts at 1 for each panel pack and advances by 97
// modulo 255 before every requantised value, which then uses the new x.
struct ScalarDither {
  uint8_t x = 1;
  int32_t Next() {
    x = static_cast<uint8_t>((x + 97) % 255);
    return x;
  }
};

// The dither of the vector packers: 16 lanes starting at (128 + 97 j) mod 255 for each panel
// pack; every lane advances by 22 modulo 255 before each 16-deep source line is requantised,
// and the byte at depth offset j of that line uses lane j.
struct VectorDither {
  uint8_t lanes[16];
  VectorDither() {
    for (int j = 0; j < 16; ++j) lanes[j] = static_cast<uint8_t>((128 + 97 * j) % 255);
  }
  void Advance() {
    for (uint8_t& x : lanes) x = static_cast<uint8_t>((x + 22) % 255);
  }
};

class PackedPanel {
 public:
  // Reserves the data block (l2_width * l2_depth bytes) and then the sums block (l2_width
  // 32-bit values) in `arena`, which must not be committed yet; arena and the panel's use
  // end with the arena's decommit.
  PackedPanel(PanelSide side, ScratchArena* arena, const BlockSizes& sizes);

  const PanelSpec& spec() const { return spec_; }

  // Moves the current run to the run of width position start_width in the L1 slice that
  // starts at start_depth.
  void SeekRun(int32_t start_width, int32_t start_depth) {
    const int32_t slice_depth = spec_.l1_depth < spec_.l2_depth - start_depth
                                    ? spec_.l1_depth
                                    : spec_.l2_depth - start_depth;
    position_ = int64_t{start_width} * slice_depth + int64_t{start_depth} * spec_.l2_width;
  }
  // Only while the arena is committed.
  uint8_t* CurrentData() const { return Data() + position_; }
  uint8_t* Data() const { return static_cast<uint8_t*>(arena_->Pointer(data_)); }
  int32_t* Sums() const { return static_cast<int32_t*>(arena_->Pointer(sums_)); }
  int64_t position() const { return position_; }
  void Advance(int64_t bytes) { position_ += bytes; }

 private:
  PanelSpec spec_;
  ScratchArena* arena_;
  ArenaHandle data_;
  ArenaHandle sums_;
  int64_t position_ = 0;
};

// Packs a whole source block (width <= l2_width, depth <= l2_depth, both at least 1) into the
// panel, overwriting its data and sums and restarting the dither. Width-major sources of the
// 12- and 8-wide runs go through the vector form (VectorDither), everything else through the
// scalar form (ScalarDither); both store the same bytes for the same rounding offsets.
void PackPanel(PackedPanel* panel, const SideView& src, const PackFormat& format);

}  // namespace zud::gemm

#endif  // ZUD_GEMM_PACKED_PANEL_H_
