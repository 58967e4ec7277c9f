/*
 * Checks varint coding from both sides: values around the length steps are encoded, measured and
 * parsed back, while hand-written byte strings mark where the 32-bit and 64-bit parsers must
 * return null. Each table runs through one loop, so the streamed value or size tells which row
 * failed.
 */
#include "util/coding/varint.h"

#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

std::string Encode64(uint64_t v) {
  char buf[Varint::kMax64];
  return std::string(buf, Varint::Encode64(buf, v));
}

TEST(VarintTest, EncodingLengthsAtEveryBoundary) {
  const struct {
    uint64_t value;
    // Each byte carries seven bits: 0x3FFF fills two, 0x4000 needs a third.
    size_t length;
  } cases[] = {
      {0, 1},           {0x7F, 1},        {0x80, 2},           {0x3FFF, 2},
      {0x4000, 3},      {0x1FFFFF, 3},    {0x200000, 4},       {0x0FFFFFFF, 4},
      {0x10000000, 5},  {0xFFFFFFFF, 5},  {(1ULL << 35) - 1, 5}, {1ULL << 35, 6},
      {(1ULL << 42), 7}, {(1ULL << 63) - 1, 9}, {1ULL << 63, 10}, {~0ULL, 10},
  };
  for (const auto& c : cases) {
    const std::string bytes = Encode64(c.value);
    EXPECT_EQ(bytes.size(), c.length) << c.value;
    EXPECT_EQ(static_cast<size_t>(Varint::Length64(c.value)), c.length) << c.value;
    uint64_t decoded = 0;
    const char* end = Varint::Parse64WithLimit(bytes.data(), bytes.data() + bytes.size(), &decoded);
    // Fatal, because `decoded` means nothing unless the parse consumed every byte.
    ASSERT_EQ(end, bytes.data() + bytes.size()) << c.value;
    EXPECT_EQ(decoded, c.value);
    if (c.value <= 0xFFFFFFFF) {
      char buf[Varint::kMax32];
      EXPECT_EQ(std::string(buf, Varint::Encode32(buf, static_cast<uint32_t>(c.value))), bytes);
    }
  }
}

TEST(VarintTest, Parse64RejectsMoreThan64Bits) {
  // Nine 0xFF bytes supply 63 one bits, leaving room for one more: a tenth byte of 1 completes ~0,
  // while 2 would set bit 64.
  std::string bytes(9, '\xFF');
  bytes.push_back('\x01');
  uint64_t v;
  EXPECT_NE(Varint::Parse64(bytes.data(), &v), nullptr);
  EXPECT_EQ(v, ~0ULL);
  bytes.back() = '\x02';
  EXPECT_EQ(Varint::Parse64(bytes.data(), &v), nullptr);
}

TEST(VarintTest, Parse32WithLimitFailsOnTruncationAndOverflow) {
  // A fifth byte of 0x0F fills bits 28 to 31; 0x10 would set bit 32.
  const struct {
    std::string bytes;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"", false, 0},
      {"\x80", false, 0},
      {"\xFF\xFF\xFF\xFF\x0F", true, 0xFFFFFFFF},
      {"\xFF\xFF\xFF\xFF\x10", false, 0},
      {"\xFF\xFF\xFF\xFF", false, 0},
      {"\xFF\xFF\xFF\xFF\xFF\x01", false, 0},
      {std::string("\x96\x01", 2), true, 150},
  };
  for (const auto& c : cases) {
    uint32_t v = 0;
    const char* end = Varint::Parse32WithLimit(c.bytes.data(), c.bytes.data() + c.bytes.size(), &v);
    EXPECT_EQ(end != nullptr, c.ok) << c.bytes.size();
    if (c.ok) {
      EXPECT_EQ(v, c.value);
    }
  }
}

}  // namespace
}  // namespace zud
