/*
 * Checks operand packing against a separate model of the panel layout and against small cases with
 * hand-computed numbers. The packing tests build a source matrix, reserve a panel in an arena,
 * commit the arena, pack, and compare bytes and sums before decommitting. The order matters: the
 * panel has to be constructed before the commit, and its data can be read only until the decommit.
 * The model derives each byte's address and rounding offset directly from its position, so it
 * shares no loop with the packers. Further tests cover the dither sequences, run seeking and the
 * register-block packers by themselves.
 */
#include "gemm/packed_panel.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "gemm/pack_block_internal.h"
#include "gtest/gtest.h"

namespace zud::gemm {
namespace {

// A source matrix of width x depth bytes in the given order, stride = its leading size plus a
// gap so that a packer reading past a line would pick up the 0xEE filler.
struct Source {
  std::vector<uint8_t> bytes;
  // Points into the heap buffer of bytes. Moving a Source keeps that buffer, but the view of a
  // copied Source would still refer to the original's bytes.
  SideView view;
};

Source MakeSource(int32_t width, int32_t depth, SideOrder order, std::mt19937* rng,
                  uint8_t fixed = 0, bool use_fixed = false) {
  Source s;
  const int32_t lead = order == SideOrder::kWidthMajor ? depth : width;
  const int32_t lines = order == SideOrder::kWidthMajor ? width : depth;
  const int32_t stride = lead + 3;
  s.bytes.assign(size_t(stride) * lines, 0xEE);
  for (int32_t l = 0; l < lines; ++l) {
    for (int32_t i = 0; i < lead; ++i) {
      // Only the first lead bytes of a line are overwritten, so the three gap bytes keep the
      // filler. A fixed fill draws nothing from rng.
      s.bytes[size_t(l) * stride + i] = use_fixed ? fixed : uint8_t((*rng)());
    }
  }
  s.view = SideView{s.bytes.data(), width, depth, stride, order};
  return s;
}

// The packed panel as the layout prescribes it, independently of the packers: the byte
// offset formula, zeros beyond the source, and the requantisation of each value with the
// rounding offset its place in the pack order gives it. The scalar dither's n-th value is
// (1 + 97 n) mod 255; lane j of the vector dither at its n-th line is (128 + 97 j + 22 n) mod 255.
struct Expected {
  // Held as int so that -1 lies outside the 0 .. 255 a stored byte can take.
  std::vector<int> bytes;  // -1 where the panel is not written
  std::vector<int32_t> sums;
};

// Works in two passes: the first walks the source in pack order and notes the rounding offset each
// position receives, the second computes each position's address and value on its own. It relies
// on l1_width and l2_width being multiples of the run width and on l1_depth being a multiple of
// 16.
Expected Oracle(const SideView& src, const PackFormat& f, const PanelSpec& spec) {
  const int32_t W = f.run_width, cw = f.cell_width();
  const bool requant = f.bits < 8;
  const int32_t maxq = (1 << f.bits) - 1;
  // The threshold is a literal, so a change of kDitherFromDepth shows up as a mismatch at depths
  // near it.
  const bool dithered = src.depth >= 384;
  const bool vector = src.order == SideOrder::kWidthMajor && W >= 8;
  const int32_t packed_depth = (src.depth + 15) / 16 * 16;
  // Rounding offset of every (w, d) of the padded source, in pack order.
  std::vector<int32_t> offset(size_t(spec.l2_width) * packed_depth, 127);
  // Declared outside all loops because the dither runs on across slices and runs and restarts only
  // with a new pack.
  int64_t scalar_n = 0, vector_n = 0;
  for (int32_t d0 = 0; d0 < src.depth; d0 += spec.l1_depth) {
    const int32_t ds = std::min(spec.l1_depth, src.depth - d0);
    for (int32_t w1 = 0; w1 < src.width; w1 += spec.l1_width) {
      const int32_t ws = std::min(spec.l1_width, src.width - w1);
      for (int32_t w0 = w1; w0 < w1 + ws; w0 += W) {
        for (int32_t c = d0; c < d0 + ds; c += 16) {
          if (vector) {
            // Covers the full run width, including positions past src.width: the packer advances
            // the dither for the zero lines of a padded run too, and skipping them would shift
            // every later offset.
            for (int32_t w = 0; w < W; ++w) {
              ++vector_n;
              for (int32_t j = 0; j < 16; ++j) {
                // The counter is raised before use, since the packer advances before each line.
                // Lane 9 on the first line gets (128 + 873 + 22) mod 255 = 3.
                offset[size_t(w0 + w) * packed_depth + c + j] =
                    int32_t((128 + 97 * j + 22 * vector_n) % 255);
              }
            }
          } else {
            // This nesting must follow PackBlockScalar: depth pair, cell, position in cell, then
            // even before odd depth.
            for (int32_t p = 0; p < 8; ++p)
              for (int32_t k = 0; k < W / cw; ++k)
                for (int32_t e = 0; e < cw; ++e)
                  for (int32_t q = 0; q < 2; ++q) {
                    ++scalar_n;
                    offset[size_t(w0 + k * cw + e) * packed_depth + c + 2 * p + q] =
                        int32_t((1 + 97 * scalar_n) % 255);
                  }
          }
        }
      }
    }
  }
  Expected out;
  out.bytes.assign(size_t(spec.l2_width) * spec.l2_depth, -1);
  out.sums.assign(spec.l2_width, 0);
  // Whole runs are written even when the source ends inside one: 13 positions at W = 12 give 24.
  const int32_t written_width = (src.width + W - 1) / W * W;
  for (int32_t w = 0; w < written_width; ++w) {
    for (int32_t d = 0; d < packed_depth; ++d) {
      const int32_t d0 = d / spec.l1_depth * spec.l1_depth;
      // Uses the padded l2_depth, unlike the first pass, because addresses count the padding. A
      // source 20 deep in a 32-deep slice has ds = 32 here.
      const int32_t ds = std::min(spec.l1_depth, spec.l2_depth - d0);
      const int32_t w0 = w / W * W, i = w - w0, k = i / cw, e = i - k * cw;
      const int32_t t = d - d0, p = t / 2, q = t - 2 * p;
      // With W = 12, l2_width 24, l1_depth 32 and l2_depth 48, position (17, 37) has d0 = 32, ds =
      // 16, w0 = 12, k = 1, e = 1, p = 2, q = 1, giving 768 + 192 + 48 + 8 + 4 + 1 = 1021.
      const int64_t at =
          int64_t{spec.l2_width} * d0 + int64_t{w0} * ds + p * 2 * W + k * 2 * cw + q * cw + e;
      // Padding takes the same requantisation path and stays 0, because an offset of at most 254
      // divided by 255 truncates to 0.
      int32_t x = (w < src.width && d < src.depth) ? src(w, d) : 0;
      if (requant) {
        x = (x * maxq + (dithered ? offset[size_t(w) * packed_depth + d] : 127)) / 255;
      }
      out.bytes[at] = x;
      out.sums[w] += x;
    }
  }
  return out;
}

// Compares sums only for the first width positions and skips bytes the model marks as unwritten. A
// failed ASSERT returns from this helper alone, so the caller still reaches its Decommit.
void ExpectPanelMatches(const PackedPanel& panel, const Expected& want, int32_t width) {
  const uint8_t* data = panel.Data();
  for (size_t i = 0; i < want.bytes.size(); ++i) {
    if (want.bytes[i] >= 0) {
      ASSERT_EQ(data[i], want.bytes[i]) << "byte " << i;
    }
  }
  for (int32_t w = 0; w < width; ++w) ASSERT_EQ(panel.Sums()[w], want.sums[w]) << "sum " << w;
}

// Rows and columns get the same widths, so a panel of either side sees the same spec.
BlockSizes SizesOf(int32_t l1_width, int32_t l1_depth, int32_t l2_width, int32_t l2_depth) {
  BlockSizes s;
  s.l1_rows = s.l1_cols = l1_width;
  s.l2_rows = s.l2_cols = l2_width;
  s.l1_depth = l1_depth;
  s.l2_depth = l2_depth;
  return s;
}

// The source is 13 x 5: row 12 spills into a second run, and depths 5 to 15 of the register block
// are padding.
TEST(PackedPanelTest, ThirteenRowsBySixDepthFillTwoRunsWithZeros) {
  std::mt19937 rng(13);
  const Source src = MakeSource(13, 5, SideOrder::kWidthMajor, &rng);
  const BlockSizes sizes = BlockSizes::Choose(KernelShape::k12x8, 13, 8, 5, 1);
  ASSERT_EQ(sizes.l2_rows, 24);
  ScratchArena arena;
  PackedPanel panel(PanelSide::kLhs, &arena, sizes);
  arena.Commit();
  PackPanel(&panel, src.view, LhsFormat(QGemmBitDepth::kLhs8Rhs8));
  const uint8_t* data = panel.Data();
  // Run 0, row r (cell r / 4), depth d at (d / 2) * 24 + (r / 4) * 8 + (d % 2) * 4 + r % 4.
  for (int32_t r = 0; r < 12; ++r) {
    int32_t sum = 0;
    for (int32_t d = 0; d < 16; ++d) {
      const uint8_t want = d < 5 ? src.view(r, d) : 0;
      EXPECT_EQ(data[(d / 2) * 24 + (r / 4) * 8 + (d % 2) * 4 + r % 4], want) << r << "," << d;
      sum += want;
    }
    EXPECT_EQ(panel.Sums()[r], sum);
  }
  // Run 1 starts at 12 * 16 and holds row 12 and eleven rows of zeros.
  const uint8_t* run1 = data + 12 * 16;
  int32_t sum12 = 0;
  for (int32_t d = 0; d < 16; ++d) {
    for (int32_t r = 0; r < 12; ++r) {
      const uint8_t want = (r == 0 && d < 5) ? src.view(12, d) : 0;
      EXPECT_EQ(run1[(d / 2) * 24 + (r / 4) * 8 + (d % 2) * 4 + r % 4], want) << r << "," << d;
    }
    if (d < 5) sum12 += src.view(12, d);
  }
  // Sums are indexed by absolute width position, so row 12 is entry 12 although it is row 0 of its
  // run.
  EXPECT_EQ(panel.Sums()[12], sum12);
  arena.Decommit();
}

// Depths 0 to 15 form a whole block read straight from the source, while the last four levels go
// through the zeroed buffer. The two orders exercise the vector and the scalar form.
TEST(PackedPanelTest, EightColumnsOfDepthTwentyPackOneBlockInPlaceAndOneBuffered) {
  std::mt19937 rng(20);
  for (SideOrder order : {SideOrder::kWidthMajor, SideOrder::kDepthMajor}) {
    const Source src = MakeSource(8, 20, order, &rng);
    const BlockSizes sizes = BlockSizes::Choose(KernelShape::k12x8, 12, 8, 20, 1);
    ASSERT_EQ(sizes.l2_depth, 32);
    ScratchArena arena;
    PackedPanel panel(PanelSide::kRhs, &arena, sizes);
    arena.Commit();
    const PackFormat f = RhsFormat(KernelShape::k12x8, QGemmBitDepth::kLhs8Rhs8);
    PackPanel(&panel, src.view, f);
    // The buffered chunk advances by a full 128 bytes like the direct one, so the position ends at
    // 256 from a start of 0.
    EXPECT_EQ(panel.position(), 2 * 16 * 8);
    // Depth 16 + d, column c sits in the second register block; depths 20..31 are zero.
    for (int32_t d = 0; d < 32; ++d) {
      for (int32_t c = 0; c < 8; ++c) {
        const uint8_t want = d < 20 ? src.view(c, d) : 0;
        EXPECT_EQ(panel.Data()[(d / 2) * 16 + (c / 4) * 8 + (d % 2) * 4 + c % 4], want);
      }
    }
    ExpectPanelMatches(panel, Oracle(src.view, f, panel.spec()), 8);
    arena.Decommit();
  }
}

struct RequantCase {
  int32_t bits;
  uint8_t x;
  uint8_t want;
};

TEST(PackedPanelTest, NearestRequantisationBelowDepth384) {
  // Each result is floor((x * maxq + 127) / 255). At 7 bits, x = 1 gives 254 / 255 = 0 and x = 2
  // gives 381 / 255 = 1; at 5 bits, 4 gives 251 / 255 = 0 and 5 gives 282 / 255 = 1.
  const RequantCase cases[] = {
      {7, 255, 127}, {7, 0, 0}, {7, 1, 0}, {7, 2, 1}, {5, 255, 31}, {5, 4, 0}, {5, 5, 1},
  };
  std::mt19937 rng(0);
  for (const RequantCase& c : cases) {
    for (SideOrder order : {SideOrder::kWidthMajor, SideOrder::kDepthMajor}) {
      SCOPED_TRACE(::testing::Message() << c.bits << " bits, x " << int(c.x));
      // 383 is the greatest depth that still rounds with the fixed offset 127.
      const Source src = MakeSource(8, 383, order, &rng, c.x, true);
      const BlockSizes sizes = BlockSizes::Choose(KernelShape::k12x8, 8, 8, 383, 1);
      ScratchArena arena;
      PackedPanel panel(c.bits == 7 ? PanelSide::kLhs : PanelSide::kRhs, &arena, sizes);
      arena.Commit();
      PackPanel(&panel, src.view, {c.bits == 7 ? 12 : 8, c.bits});
      EXPECT_EQ(panel.Data()[0], c.want);
      // The panel is 384 deep, but its last level is padding and adds nothing to the sum.
      EXPECT_EQ(panel.Sums()[0], 383 * c.want);
      arena.Decommit();
    }
  }
}

TEST(PackedPanelTest, DithersStartWhereTheirSequencesSay) {
  ScalarDither scalar;
  EXPECT_EQ(scalar.Next(), 98);
  EXPECT_EQ(scalar.Next(), 195);
  // 195 + 97 = 292, which wraps to 37.
  EXPECT_EQ(scalar.Next(), 37);
  VectorDither vector;
  // Lane 4, for instance, is 128 + 388 = 516, and 516 mod 255 = 6.
  const uint8_t initial[16] = {128, 225, 67, 164, 6,  103, 200, 42,
                               139, 236, 78, 175, 17, 114, 211, 53};
  EXPECT_EQ(std::memcmp(vector.lanes, initial, 16), 0);
  vector.Advance();
  EXPECT_EQ(vector.lanes[0], 150);
  EXPECT_EQ(vector.lanes[1], 247);
  EXPECT_EQ(vector.lanes[2], 89);
  EXPECT_EQ(vector.lanes[9], 3);  // 236 + 22 wraps past 254
}

TEST(PackedPanelTest, FirstDitheredValueOfAScalarPackUsesOffset98) {
  // 196 * 127 = 24892 = 97 * 255 + 157: offsets from 98 give 98, lower offsets 97.
  std::mt19937 rng(0);
  for (uint8_t x : {uint8_t{196}, uint8_t{195}}) {
    // Depth-major order selects the scalar form, and 384 is the first depth that dithers.
    const Source src = MakeSource(12, 384, SideOrder::kDepthMajor, &rng, x, true);
    const BlockSizes sizes = BlockSizes::Choose(KernelShape::k12x8, 12, 8, 384, 1);
    ScratchArena arena;
    PackedPanel panel(PanelSide::kLhs, &arena, sizes);
    arena.Commit();
    PackPanel(&panel, src.view, LhsFormat(QGemmBitDepth::kLhs7Rhs5));
    // Byte 0 is the first value requantised, so it uses the first Next(). For x = 195 the
    // remainder is 30, and 30 + 98 stays below 255, so the result is 97.
    EXPECT_EQ(panel.Data()[0], (x * 127 + 98) / 255);
    arena.Decommit();
  }
}

// The second pack must clear the sums and restart the dither; otherwise the sums would double and,
// at this dithered depth of 500, the bytes could differ.
TEST(PackedPanelTest, PackingTwiceGivesTheSameBytesAndSums) {
  std::mt19937 rng(2);
  const Source src = MakeSource(30, 500, SideOrder::kWidthMajor, &rng);
  const BlockSizes sizes = BlockSizes::Choose(KernelShape::k12x8, 30, 8, 500, 1);
  ScratchArena arena;
  PackedPanel panel(PanelSide::kLhs, &arena, sizes);
  arena.Commit();
  const PackFormat f = LhsFormat(QGemmBitDepth::kLhs7Rhs5);
  PackPanel(&panel, src.view, f);
  const size_t n = size_t(sizes.l2_rows) * sizes.l2_depth;
  // Copied out because the second pack overwrites the same storage.
  const std::vector<uint8_t> first(panel.Data(), panel.Data() + n);
  const std::vector<int32_t> first_sums(panel.Sums(), panel.Sums() + 30);
  PackPanel(&panel, src.view, f);
  EXPECT_EQ(std::vector<uint8_t>(panel.Data(), panel.Data() + n), first);
  EXPECT_EQ(std::vector<int32_t>(panel.Sums(), panel.Sums() + 30), first_sums);
  arena.Decommit();
}

TEST(PackedPanelTest, RandomPanelsMatchTheLayout) {
  std::mt19937 rng(20103);
  const PackFormat formats[] = {{12, 8}, {12, 7}, {8, 8}, {8, 5}, {1, 8}, {1, 5}};
  for (int iter = 0; iter < 600; ++iter) {
    const PackFormat f = formats[iter % 6];
    // The order flips after each round of six formats, so twelve iterations pair every format with
    // both orders.
    const SideOrder order = (iter / 6) % 2 ? SideOrder::kDepthMajor : SideOrder::kWidthMajor;
    const int32_t W = f.run_width;
    const int32_t width = 1 + rng() % (W == 1 ? 40 : 60);
    // Depths either side of the dithering threshold and of several L1 slices.
    const int32_t depth = iter % 5 == 0 ? 370 + rng() % 30 : 1 + rng() % 200;
    // A multiple of W, so that an L1 block never ends inside a run.
    const int32_t l1_width = W * (1 + rng() % 3);
    // Up to two spare runs beyond the source give slices whose stride exceeds the written width.
    const int32_t l2_width = W * ((width + W - 1) / W + rng() % 3);
    // PackPanel checks that the panel depth is exactly the source depth rounded up to 16.
    const int32_t l2_depth = (depth + 15) / 16 * 16;
    const int32_t l1_depth = std::min(l2_depth, 16 * int32_t(1 + rng() % 6));
    SCOPED_TRACE(::testing::Message()
                 << "W " << W << " bits " << f.bits << " order " << int(order) << " " << width
                 << "x" << depth << " l1 " << l1_width << "/" << l1_depth << " l2 " << l2_width);
    const Source src = MakeSource(width, depth, order, &rng);
    const BlockSizes sizes = SizesOf(l1_width, l1_depth, l2_width, l2_depth);
    ScratchArena arena;
    PackedPanel panel(PanelSide::kLhs, &arena, sizes);
    arena.Commit();
    // Stale bytes make a padding zero that was never stored visible. 0xA5 is 165, above the 127
    // and 31 that requantised values can reach.
    std::fill_n(panel.Data(), size_t(l2_width) * l2_depth, 0xA5);
    PackPanel(&panel, src.view, f);
    ExpectPanelMatches(panel, Oracle(src.view, f, panel.spec()), width);
    arena.Decommit();
  }
}

TEST(PackedPanelTest, SeekRunFindsTheRunOfEveryL1Slice) {
  const BlockSizes sizes = SizesOf(24, 32, 48, 80);
  ScratchArena arena;
  PackedPanel panel(PanelSide::kLhs, &arena, sizes);
  arena.Commit();
  panel.SeekRun(12, 0);
  EXPECT_EQ(panel.position(), 12 * 32);
  panel.SeekRun(36, 64);  // the last slice is 16 deep
  // Two full slices take 48 * 64 = 3072 bytes, then 36 positions of the 16-deep slice take 576,
  // giving 3648.
  EXPECT_EQ(panel.position(), 48 * 64 + 36 * 16);
  arena.Decommit();
}

// The vector register-block packer against its portable form, and both against the scalar
// form where they share rounding offsets (8 bits and nearest rounding).
TEST(PackedPanelTest, VectorFormsStoreTheScalarFormsBytes) {
  std::mt19937 rng(16);
  for (int iter = 0; iter < 400; ++iter) {
    const int32_t W = iter % 2 ? 12 : 8;
    const int32_t maxq = (iter / 2) % 3 == 0 ? 0 : ((iter / 2) % 3 == 1 ? 127 : 31);
    // True when iter / 2 is odd, so over twelve iterations both run widths meet 127 and 31 with
    // each rounding.
    const bool dithered = maxq != 0 && iter % 4 >= 2;
    // Lines are 20 bytes apart but only 16 are packed, so the random tail would expose a wrong
    // stride.
    uint8_t lines[12 * 20];
    for (uint8_t& b : lines) b = uint8_t(rng());
    const internal::Requant rq{maxq, dithered};
    uint8_t out[2][12 * 16];
    int32_t sums[2][12] = {};
    VectorDither d0, d1;
    for (int i = 0; i < int(rng() % 5); ++i) {
      // Both dithers step together, so the two packers start from equal lanes that are not always
      // the initial ones.
      d0.Advance();
      d1.Advance();
    }
    internal::PackBlockVectorPortable(W, lines, 20, rq, &d0, out[0], sums[0]);
    // This call reaches the NEON packer on AArch64 and the portable one elsewhere.
    internal::PackBlockVector(W, lines, 20, rq, &d1, out[1], sums[1]);
    // Limited to 16 * W because at W = 8 the rest of each output array is never initialised.
    ASSERT_EQ(std::memcmp(out[0], out[1], 16 * W), 0);
    ASSERT_EQ(std::memcmp(sums[0], sums[1], sizeof(sums[0])), 0);
    // The lanes carry over to the next block of a panel, so the final state has to agree as well
    // as the bytes.
    ASSERT_EQ(std::memcmp(d0.lanes, d1.lanes, 16), 0);
    // Dithered output is left out because the scalar form steps per value and the vector form per
    // line, which gives different offsets.
    if (!dithered) {
      uint8_t scalar[12 * 16];
      int32_t scalar_sums[12] = {};
      ScalarDither sd;
      // Strides 20 and 1 describe the same width-major lines. The packer takes maxq from rq and
      // only the run and cell widths from the format.
      internal::PackBlockScalar({W, maxq == 0 ? 8 : (maxq == 127 ? 7 : 5)}, lines, 20, 1, rq, &sd,
                                scalar, scalar_sums);
      ASSERT_EQ(std::memcmp(out[0], scalar, 16 * W), 0);
      ASSERT_EQ(std::memcmp(sums[0], scalar_sums, sizeof(scalar_sums)), 0);
    }
  }
}

}  // namespace
}  // namespace zud::gemm
