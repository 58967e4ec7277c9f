/*
 * Compares the encoder with literal bytes around changes of length, then round-trips values of
 * each width from 1 to 64 bits. Decoding is given a limit exactly at the end of the form, so a
 * correct decoder returns that same pointer.
 */
#include "util/coding/prefix_varint64.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace zud {
namespace {

TEST(PrefixVarint64Test, FormsAtEveryLengthBoundary) {
  struct Case {
    uint64_t value;
    std::string bytes;
  };
  // Strings that contain zero bytes are given a length, because a bare literal would end at its
  // first zero. For 2^35 the first byte keeps two bits, and 2^35 >> 2 = 2^33 puts the 2 in the
  // last of five bytes.
  const Case cases[] = {
      {0, std::string("\x00", 1)},
      {0x7F, "\x7F"},
      {0x80, std::string("\x80\x02", 2)},
      {0x3FFF, "\xBF\xFF"},
      {0x4000, std::string("\xC0\x00\x02", 3)},
      {(uint64_t{1} << 28) - 1, "\xEF\xFF\xFF\xFF"},
      {uint64_t{1} << 35, std::string("\xF8\x00\x00\x00\x00\x02", 6)},
      {(uint64_t{1} << 56) - 1, "\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
      {uint64_t{1} << 56, std::string("\xFF\x00\x00\x00\x00\x00\x00\x00\x01", 9)},
      {UINT64_MAX, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    std::string out;
    PrefixVarint64::Append64(&out, c.value);
    EXPECT_EQ(out, c.bytes);
    EXPECT_EQ(PrefixVarint64::Length64(c.value), static_cast<int>(c.bytes.size()));
    uint64_t decoded = 12345;
    const char* end = c.bytes.data() + c.bytes.size();
    EXPECT_EQ(PrefixVarint64::Decode64WithLimit(c.bytes.data(), end, &decoded), end);
    EXPECT_EQ(decoded, c.value);
    // One byte short never decodes and leaves the value alone.
    decoded = 12345;
    EXPECT_EQ(PrefixVarint64::Decode64WithLimit(c.bytes.data(), end - 1, &decoded), nullptr);
    EXPECT_EQ(decoded, 12345u);
  }
}

TEST(PrefixVarint64Test, RoundTripsAcrossBitWidths) {
  for (int bits = 1; bits <= 64; ++bits) {
    // Starting at 1 keeps the shift between 0 and 63; shifting by 64 would be undefined.
    const uint64_t mask = UINT64_MAX >> (64 - bits);
    // The pattern moves down one bit to leave the top one free: at 8 bits, 0x5A becomes 0x2D, and
    // with 0x80 set, 0xAD.
    for (uint64_t pattern : {uint64_t{0}, uint64_t{1}, uint64_t{0x5A5A5A5A5A5A5A5A}}) {
      // The top bit of the width set, so that the value needs all `bits` bits.
      const uint64_t v = ((pattern & mask) >> 1) | (uint64_t{1} << (bits - 1));
      std::string out;
      PrefixVarint64::Append64(&out, v);
      uint64_t decoded = 0;
      ASSERT_EQ(PrefixVarint64::Decode64WithLimit(out.data(), out.data() + out.size(), &decoded),
                out.data() + out.size());
      ASSERT_EQ(decoded, v) << bits;
    }
  }
}

}  // namespace
}  // namespace zud
