/*
 * Runs Decoder and Encoder close to their limits. Failed reads must leave the position in place,
 * growth must reach an exact capacity, and mixed writes must read back in the same order. The last
 * test expects the process to die when a fixed buffer runs out.
 */
#include "util/coding/coder.h"

#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

// Inputs of ten bytes or more go to Parse64, the shorter ones to the bounded parser. Nine groups
// of 7 bits fill 63 bits, so a tenth byte may add only one more.
TEST(DecoderTest, GetVarint64ReadsNearTheEndOneByteAtATime) {
  const struct {
    std::string bytes;
    bool ok;
  } cases[] = {
      {std::string(9, '\x80'), false},                   // nine continued bytes, then the end
      {std::string(9, '\xFF') + "\x02", false},          // tenth byte above 1
      {std::string(9, '\xFF') + "\x01", true},           // exactly 64 bits
      {std::string(9, '\xFF') + "\x01" + "tail", true},  // the unrolled path
      {"\x05", true},
  };
  for (const auto& c : cases) {
    Decoder d(c.bytes.data(), c.bytes.size());
    uint64_t v = 0;
    EXPECT_EQ(d.GetVarint64(&v), c.ok) << c.bytes.size();
    if (!c.ok) {
      EXPECT_EQ(d.pos(), 0u);
    }
  }
}

TEST(DecoderTest, GetVarint32RejectsFifthByteAboveFifteen) {
  // Four bytes supply 28 bits, leaving 4 for the fifth; 0x10 would need a 33rd bit.
  const std::string bytes = "\xFF\xFF\xFF\xFF\x10";
  Decoder d(bytes.data(), bytes.size());
  uint32_t v;
  EXPECT_FALSE(d.GetVarint32(&v));
  EXPECT_EQ(d.pos(), 0u);
}

TEST(DecoderTest, FixedWidthReadsFailPastTheLimit) {
  const std::string bytes = "\x01\x02\x03\x04\x05\x06\x07";
  Decoder d(bytes.data(), bytes.size());
  uint32_t v32;
  ASSERT_TRUE(d.Get32(&v32));
  EXPECT_EQ(v32, 0x04030201u);
  uint64_t v64;
  // Three bytes remain, so the read fails and the position stays at 4.
  EXPECT_FALSE(d.Get64(&v64));
  EXPECT_EQ(d.pos(), 4u);
  EXPECT_FALSE(d.Skip(4));
  EXPECT_TRUE(d.Skip(3));
}

TEST(EncoderTest, GrowsToTwiceUsedOrUsedPlusNeeded) {
  const struct {
    size_t need;
    size_t capacity;
  } cases[] = {{3, 20}, {15, 25}};
  for (const auto& c : cases) {
    Encoder e;
    // An empty encoder gets max(0, 10) = 10 bytes; filling them all forces the next Ensure to
    // grow.
    e.Ensure(10);
    e.PutN("0123456789", 10);
    ASSERT_EQ(e.capacity(), 10u);
    e.Ensure(c.need);
    EXPECT_EQ(e.capacity(), c.capacity);
    EXPECT_EQ(std::string(e.base(), e.length()), "0123456789");
  }
}

TEST(EncoderTest, RoundTripsThroughDecoder) {
  Encoder e;
  e.PutVarint32(300);
  e.PutVarint64(~0ULL);
  e.Put32(0xDEADBEEF);
  e.Put64(42);
  Decoder d(e.base(), e.length());
  uint32_t a, c;
  uint64_t b, x;
  ASSERT_TRUE(d.GetVarint32(&a) && d.GetVarint64(&b) && d.Get32(&c) && d.Get64(&x));
  EXPECT_EQ(a, 300u);
  EXPECT_EQ(b, ~0ULL);
  EXPECT_EQ(c, 0xDEADBEEFu);
  EXPECT_EQ(x, 42u);
  EXPECT_EQ(d.avail(), 0u);
}

TEST(EncoderDeathTest, FixedBufferCannotGrow) {
  char buffer[2];
  // Put32 needs four bytes and the buffer has two, so Ensure reaches the fatal check.
  EXPECT_DEATH(
      {
        Encoder e(buffer, sizeof(buffer));
        e.Put32(1);
      },
      "coder.cc:39 Check failed: ensure_allowed\\(\\) ");
}

}  // namespace
}  // namespace zud
