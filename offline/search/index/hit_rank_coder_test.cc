/*
 * Checks the fixed-width rank coder by writing a score to a bit stream and reading it back,
 * comparing the code's length and bits as well as the decoded score. Coder builds a coder from a
 * format and RoundTrip takes a score through both directions. The tests vary the range, the width
 * and scores at or beyond the limits.
 */
#include "offline/search/index/hit_rank_coder.h"

#include <cstdint>
#include <limits>
#include <string>

#include "gtest/gtest.h"
#include "offline/search/index/bit_reader.h"
#include "offline/search/index/bit_writer.h"

namespace zud {
namespace {

using MinFixed = MinFixedHitRankCoder::MinFixed;

std::unique_ptr<MinFixedHitRankCoder> Coder(float min, float max, int bits) {
  MinFixed format;
  format.set_min(min);
  format.set_max(max);
  format.set_bits(bits);
  auto coder = MinFixedHitRankCoder::Create(format);
  EXPECT_TRUE(coder.ok());
  return coder.ValueOrDie();
}

// `bits` holds 32 bits, so a code of 33 bits does not fit; the widest case compares length and
// score alone.
struct Coded {
  uint64_t bit_count;
  uint32_t bits;
  float decoded;
};

Coded RoundTrip(const MinFixedHitRankCoder& coder, float score) {
  BitWriter writer;
  coder.Encode(score, &writer);
  std::string bytes;
  writer.Flush(&bytes);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  BitReader reader(p, p + bytes.size());
  const float decoded = coder.Decode(&reader);
  EXPECT_FALSE(reader.overrun());
  return {writer.size_in_bits(), writer.pending_bits(), decoded};
}

TEST(MinFixedHitRankCoderTest, DefaultsAndStep) {
  auto coder = MinFixedHitRankCoder::Create(MinFixed());
  ASSERT_TRUE(coder.ok());
  EXPECT_EQ(coder.value()->min(), 0.5104f);
  EXPECT_EQ(coder.value()->max(), 0.91f);
  // A width of 0 divides the range by 2^0 = 1, so the step below is the whole range.
  EXPECT_EQ(coder.value()->bits(), 0u);
  EXPECT_EQ(coder.value()->step(), 0.91f - 0.5104f);
}

TEST(MinFixedHitRankCoderTest, Examples) {
  const auto zero = Coder(0.5104f, 0.91f, 0);
  // The step is 0.3996 / 8 = 0.04995. A score of 1.0 is above max, so q = 8, 7 is stored after the
  // marker bit, and 0.5104 + 8 * 0.04995 gives back 0.91.
  const auto three = Coder(0.5104f, 0.91f, 3);
  struct Case {
    const MinFixedHitRankCoder* coder;
    float score;
    uint64_t bit_count;
    uint32_t bits;  // in stream order from bit 0
    float decoded;
  } cases[] = {
      {zero.get(), 0.9f, 1, 0x1, 0.91f},       // q = 1, written as 0 in 0 bits
      {zero.get(), 0.6f, 1, 0x0, 0.5104f},     // below min + step / 2
      {zero.get(), 0.5104f, 1, 0x0, 0.5104f},  // at min
      {three.get(), 0.4f, 1, 0x0, 0.5104f},
      {three.get(), 1.0f, 4, 0x1 | 7 << 1, 0.91f},  // above max: the top step
      {three.get(), 0.91f, 4, 0x1 | 7 << 1, 0.91f},
      {three.get(), std::numeric_limits<float>::quiet_NaN(), 1, 0x0, 0.5104f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.score);
    const Coded coded = RoundTrip(*c.coder, c.score);
    EXPECT_EQ(coded.bit_count, c.bit_count);
    EXPECT_EQ(coded.bits, c.bits);
    EXPECT_EQ(coded.decoded, c.decoded);  // exactly: one fused multiply-add in floats
  }
}

TEST(MinFixedHitRankCoderTest, DecodingClampsToTheUnitRange) {
  // The score is below min, so the code is the bit 0, and min itself, -0.5, is raised to 0.
  EXPECT_EQ(RoundTrip(*Coder(-0.5f, 0.2f, 2), -1.0f).decoded, 0.0f);
  // (2.5 - 0.9) / 2.1 is about 0.76 and rounds to q = 1, which decodes as 3.0 before the clamp.
  EXPECT_EQ(RoundTrip(*Coder(0.9f, 3.0f, 0), 2.5f).decoded, 1.0f);
  EXPECT_EQ(Coder(0.9f, 3.0f, 0)->DecodeStored(0), 1.0f);
}

TEST(MinFixedHitRankCoderTest, WidthsOutsideZeroTo32AreRefused) {
  for (int bits : {-1, 33, 1000}) {
    MinFixed format;
    format.set_bits(bits);
    auto coder = MinFixedHitRankCoder::Create(format);
    ASSERT_FALSE(coder.ok());
    EXPECT_EQ(coder.canonical_code(), 2);
    EXPECT_EQ(coder.logged_code(), 0);
  }
  // 32 bits: the step divides by 2^(32 mod 32) = 1, and the top step is 2^32 - 1 stored.
  const auto wide = Coder(0.0f, 0.5f, 32);
  EXPECT_EQ(wide->step(), 0.5f);
  EXPECT_EQ(wide->Quantize(0.75f), uint64_t{1} << 32);
  // One marker bit and 32 value bits; 2^32 steps of 0.5 decode far above 1 and are clamped.
  const Coded top = RoundTrip(*wide, 0.75f);
  EXPECT_EQ(top.bit_count, 33u);
  EXPECT_EQ(top.decoded, 1.0f);
}

}  // namespace
}  // namespace zud
