// What all layers share: connection normalisation, window geometry, the stride and count
// checks with their texts, recorded ranges, and bilinear scaling against numpy.
#include "learning/wharle/layer.h"

#include <vector>

#include "gtest/gtest.h"
#include "learning/wharle/detail_codes.h"
#include "learning/wharle/settings.h"
#include "learning/wharle/testing_oracles.h"

namespace zud {
namespace wharle {
namespace {

// Compares the helpers that layers build on with worked values, exact texts and detail codes.
// Several tests walk a table of cases, so a new case is usually one more row, and named rows go
// through SCOPED_TRACE to show which one failed. Refusal texts are matched whole, down to the
// trailing space, so rewording a check breaks a test here. Window geometry and connection
// normalisation are tried in two forms, one returning an EngineCheck and one ending the process.
// Connections built here set both kernel sides and leave ksize unset.
Local2DConnection Connection(int kheight, int kwidth, int stride,
                             Local2DConnection::PaddingMode mode, int padding = 0) {
  Local2DConnection conn;
  conn.set_kheight(kheight);
  conn.set_kwidth(kwidth);
  conn.set_stride(stride);
  conn.set_padding_mode(mode);
  conn.set_padding(padding);
  return conn;
}

TEST(WindowGeometryTest, PaddingModes) {
  // Padding may be negative: 14 wide, kernel 2 and stride 5 give (14 - 2) / 5 + 1 = 3 windows that
  // span 2 * 5 + 2 = 12, and half of 12 - 14 is -1, so the first window starts at column 1. SAME
  // on 5 with kernel 3 and stride 2 spans 2 * 2 + 3 = 7, two more than the input, hence a padding
  // of 1. A kernel larger than the input is no refusal but zero positions, which a layer has to
  // check for itself.
  const struct {
    const char* name;
    int in_height, in_width;
    Local2DConnection conn;
    WindowGeometry expected;
  } cases[] = {
      {"SAME 5/3/2", 5, 5, Connection(3, 3, 2, Local2DConnection::PADDING_SAME), {3, 3, 1, 1}},
      {"VALID 14/2/5", 14, 14, Connection(2, 2, 5, Local2DConnection::PADDING_VALID),
       {3, 3, -1, -1}},
      {"EXPLICIT 4/3/1/1", 4, 4, Connection(3, 3, 1, Local2DConnection::PADDING_EXPLICIT, 1),
       {4, 4, 1, 1}},
      {"SAME with different sides", 7, 4, Connection(3, 1, 2, Local2DConnection::PADDING_SAME),
       {4, 2, 1, 0}},
      {"VALID exact fit", 5, 5, Connection(5, 5, 1, Local2DConnection::PADDING_VALID),
       {1, 1, 0, 0}},
      {"VALID kernel past the input", 2, 2, Connection(3, 3, 1, Local2DConnection::PADDING_VALID),
       {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowGeometry g = GetWindowGeometry(c.in_height, c.in_width, c.conn);
    EXPECT_EQ(g.out_height, c.expected.out_height);
    EXPECT_EQ(g.out_width, c.expected.out_width);
    EXPECT_EQ(g.pad_top, c.expected.pad_top);
    EXPECT_EQ(g.pad_left, c.expected.pad_left);
  }
}

TEST(WindowGeometryTest, RefusalsCarryTextAndDetail) {
  Local2DConnection unknown_mode = Connection(3, 3, 1, Local2DConnection::PADDING_SAME);
  // The cast stores a number that the geometry code has no mode for, to reach its refusal.
  unknown_mode.set_padding_mode(static_cast<Local2DConnection::PaddingMode>(4));
  // The last row overflows through padding alone: 10 + 2 * 2,000,000,000 is far above
  // 2,147,483,647, though each field fits by itself.
  const struct {
    const char* name;
    Local2DConnection conn;
    int detail;
    const char* text;
  } cases[] = {
      {"kheight 0", Connection(0, 3, 1, Local2DConnection::PADDING_SAME), kLayerKernelSize,
       "Check failed: kheight > 0 "},
      {"kwidth -1", Connection(3, -1, 1, Local2DConnection::PADDING_SAME), kLayerKernelSize,
       "Check failed: kwidth > 0 "},
      {"stride 0", Connection(3, 3, 0, Local2DConnection::PADDING_SAME), kLayerStride,
       "Check failed: stride > 0 "},
      {"padding mode 4", unknown_mode, kLayerPaddingMode, "unknown padding mode"},
      {"explicit padding beyond int32",
       Connection(1, 1, 1, Local2DConnection::PADDING_EXPLICIT, 2000000000),
       kLayerGeometryOverflow, "window geometry beyond int32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WindowGeometry g;
    const EngineCheck check = ComputeWindowGeometry(10, 10, c.conn, &g);
    EXPECT_EQ(check.detail(), c.detail);
    EXPECT_EQ(check.text(), c.text);
    // The code must survive the conversion to a Status, since callers further up see logged_code()
    // and not the EngineCheck.
    EXPECT_EQ(check.ToStatus().logged_code(), c.detail);
  }
}

TEST(WindowGeometryDeathTest, FatalFormEndsInTheCheckText) {
  // The pattern leaves the number after layer.cc open, so edits that shift the check within that
  // file don't break the test.
  EXPECT_DEATH(GetWindowGeometry(5, 5, Connection(3, 3, 0, Local2DConnection::PADDING_SAME)),
               "layer.cc:[0-9]+ Check failed: stride > 0 ");
}

TEST(Local2DConnectionTest, Normalisation) {
  // A negative argument leaves its field unset. That differs from setting 0, because normalisation
  // asks has_kheight() and has_kwidth(), not just the values.
  auto conn = [](int ksize, int kheight, int kwidth) {
    Local2DConnection c;
    if (ksize >= 0) c.set_ksize(ksize);
    if (kheight >= 0) c.set_kheight(kheight);
    if (kwidth >= 0) c.set_kwidth(kwidth);
    return c;
  };
  const struct {
    const char* name;
    Local2DConnection in;
    const char* text;  // empty: accepted
    // These are compared only for accepted rows. With sides 2 and 5 no single ksize describes the
    // kernel, so ksize() is expected to read 0; with equal sides it is filled in from them.
    int ksize, kheight, kwidth;
  } cases[] = {
      {"ksize alone", conn(3, -1, -1), "", 3, 3, 3},
      {"sides alone, equal", conn(-1, 2, 2), "", 2, 2, 2},
      {"sides alone, unequal", conn(-1, 2, 5), "", 0, 2, 5},
      {"one side alone", conn(-1, 2, -1), "", 0, 2, 0},
      {"all three agree", conn(4, 4, 4), "", 4, 4, 4},
      {"ksize and kheight only", conn(3, 3, -1), "Check failed: conn->has_kwidth() ", 0, 0, 0},
      {"ksize and kwidth only", conn(3, -1, 3), "Check failed: conn->has_kheight() ", 0, 0, 0},
      {"ksize against kheight", conn(3, 2, 3), "Check failed: conn->ksize() == conn->kheight() ", 0, 0, 0},
      {"ksize against kwidth", conn(3, 3, 2), "Check failed: conn->ksize() == conn->kwidth() ", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Normalisation edits its argument in place, so each row works on a copy of the const table
    // entry.
    Local2DConnection normalized = c.in;
    const EngineCheck check = CheckAndNormalizeLocal2DConnection(&normalized);
    EXPECT_EQ(check.text(), c.text);
    if (check.ok()) {
      EXPECT_EQ(normalized.ksize(), c.ksize);
      EXPECT_EQ(normalized.kheight(), c.kheight);
      EXPECT_EQ(normalized.kwidth(), c.kwidth);
    } else {
      EXPECT_EQ(check.detail(), kLayerConnection);
    }
  }
  // The fatal form must stop with the same text; its parentheses are escaped because EXPECT_DEATH
  // takes a regular expression.
  Local2DConnection bad = conn(3, 3, -1);
  EXPECT_DEATH(NormalizeLocal2DConnection(&bad), "Check failed: conn->has_kwidth\\(\\) ");
}

// Arguments are stride, kheight, kwidth. Height is checked before width, so stride 4 on a 1 × 2
// kernel is refused for its height and stride 3 on a 3 × 2 kernel for its width. The 1 × 1
// exemption belongs to convolution: pooling refuses stride 2 there.
TEST(LayerChecksTest, StrideRules) {
  EXPECT_TRUE(CheckConvolutionStride(4, 1, 1).ok());  // a 1 × 1 kernel takes any stride
  EXPECT_EQ(CheckConvolutionStride(4, 1, 2).text(), "Check failed: stride <= kheight ");
  EXPECT_EQ(CheckConvolutionStride(3, 3, 2).text(), "Check failed: stride <= kwidth ");
  EXPECT_TRUE(CheckConvolutionStride(2, 2, 2).ok());
  EXPECT_EQ(CheckPoolingStride(3, 2, 2).text(), "Check failed: stride <= kheight ");
  EXPECT_EQ(CheckPoolingStride(2, 1, 1).detail(), kLayerStrideAboveKernel);
  EXPECT_TRUE(CheckPoolingStride(2, 2, 3).ok());
  EXPECT_EQ(CheckFilterStride(3, 2, 5).text(),
            "Check failed: conn_.stride() <= filter_in.height() ");
  EXPECT_EQ(CheckFilterStride(3, 5, 2).text(),
            "Check failed: conn_.stride() <= filter_in.width() ");
}

TEST(LayerChecksTest, CountRules) {
  // The output count matters to kSameAsOutputs, where 2 inputs against 3 outputs are refused; the
  // other rows hold it at 1.
  const struct {
    size_t in, out;
    CountRule rule;
    const char* text;  // empty: accepted
  } cases[] = {
      {1, 1, CountRule::kOne, ""},
      {2, 1, CountRule::kOne, "Check failed: in.size() == 1 "},
      {1, 1, CountRule::kTwo, "Check failed: in.size() == 2 "},
      {2, 1, CountRule::kThree, "Check failed: in.size() == 3 "},
      {4, 1, CountRule::kFour, ""},
      {3, 1, CountRule::kTwoOrThree, ""},
      {4, 1, CountRule::kTwoOrThree, "Check failed: in.size() == 2 || in.size() == 3 "},
      {0, 1, CountRule::kAtLeastOne, "Check failed: in.size() >= 1 "},
      {2, 3, CountRule::kSameAsOutputs, "Check failed: in.size() == out->size() "},
  };
  for (const auto& c : cases) {
    const EngineCheck check = CheckInputCount(c.in, c.out, c.rule);
    EXPECT_EQ(check.text(), c.text);
    if (!check.ok()) {
      EXPECT_EQ(check.detail(), kLayerInputCount);
    }
  }
  EXPECT_EQ(CheckSingleOutput(2).text(), "Check failed: out->size() == 1 ");
  // The output count comes first and the groups second: 2 outputs can't serve 3 groups, while 3
  // can.
  EXPECT_EQ(CheckOutputsForGroups(2, 3).text(), "Check failed: out->size() >= param_.groups() ");
  EXPECT_TRUE(CheckOutputsForGroups(3, 3).ok());
}

TEST(RecordedRangesTest, TakenOnlyFromTheFullSetOfRanges) {
  OperatorProto proto;
  proto.add_input_min(-1);
  proto.add_input_max(1);
  // One input range without any output range is incomplete, so nothing is taken from it.
  EXPECT_FALSE(RecordedRanges::FromOperator(proto).has_ranges);
  proto.add_input_min(-2);
  proto.add_input_max(2);
  proto.add_output_min(0);
  proto.add_output_max(6);
  const RecordedRanges ranges = RecordedRanges::FromOperator(proto);
  ASSERT_TRUE(ranges.has_ranges);
  // The 9 shows that GetMinMax replaces what a vector held; appending would leave {9, -1, -2}.
  std::vector<float> in_min = {9}, in_max, out_min, out_max;
  EXPECT_TRUE(ranges.GetMinMax(&in_min, &in_max, &out_min, &out_max));
  EXPECT_EQ(in_min, (std::vector<float>{-1, -2}));
  EXPECT_EQ(in_max, (std::vector<float>{1, 2}));
  EXPECT_EQ(out_max, (std::vector<float>{6}));
  // Without ranges the call returns false and must leave the caller's values as they were.
  std::vector<float> untouched = {5};
  EXPECT_FALSE(RecordedRanges().GetMinMax(&untouched, &in_max, &out_min, &out_max));
  EXPECT_EQ(untouched, (std::vector<float>{5}));
}

TEST(LayerSwitchesTest, EightBitBuffersExactlyInModesSixAndSeven) {
  // The loop runs past both ends of the pair, so a comparison such as mode >= 6 would fail at 8.
  for (int mode = -1; mode <= 8; ++mode) {
    SetMatrixProductMode(mode);
    EXPECT_EQ(PreferEightBitBuffers(), mode == 6 || mode == 7) << mode;
  }
  // The mode outlives the loop, which leaves it at 8, so it is set back for whatever runs next in
  // this process.
  SetMatrixProductMode(0);
}

TEST(ScaleImageBilinearTest, MatchesNumpyOnRandomImages) {
  OracleReader reader(ReadOracleFile(ZUD_WHARLE_BILINEAR_ORACLE));
  int cases = 0;
  while (!reader.done() && reader.ok()) {
    // Each declarator is evaluated before the next, so the fields are read in file order: height,
    // width, depth, out_height, out_width, then source and expected bytes. Reading them as
    // arguments of one call would leave the order open.
    const int height = reader.TakeOne<int32_t>(), width = reader.TakeOne<int32_t>();
    const int depth = reader.TakeOne<int32_t>(), out_height = reader.TakeOne<int32_t>();
    const int out_width = reader.TakeOne<int32_t>();
    const std::vector<uint8_t> src = reader.Take<uint8_t>(height * width * depth);
    const std::vector<uint8_t> expected = reader.Take<uint8_t>(out_height * out_width * depth);
    SCOPED_TRACE(testing::Message() << height << "x" << width << "x" << depth << " to "
                                    << out_height << "x" << out_width);
    Tensor<uint8_t> image;
    image.Resize(1, height, width, depth);
    std::copy(src.begin(), src.end(), image.data());
    Tensor<uint8_t> scaled;
    // Width comes before height here, the reverse of Resize and of the oracle's fields.
    ScaleImageBilinear(image, out_width, out_height, &scaled);
    EXPECT_EQ(scaled.height(), out_height);
    EXPECT_EQ(scaled.width(), out_width);
    // Bytes must match exactly, so a change in rounding shows up even when it is off by one.
    EXPECT_EQ(std::vector<uint8_t>(scaled.data(), scaled.data() + scaled.count()), expected);
    ++cases;
  }
  // The loop also ends when the reader fails, so this tells a broken file from a finished one, and
  // the minimum below keeps an empty or short file from passing.
  EXPECT_TRUE(reader.ok());
  EXPECT_GE(cases, 16);
}

}  // namespace
}  // namespace wharle
}  // namespace zud
