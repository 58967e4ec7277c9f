/*
 * Fixes the stored bytes on both sides of each change of length and reads them back through the
 * unbounded, bounded and slow decoders. It also covers a five-byte form the encoder does not
 * write, appending after existing text, and empty input.
 */
#include "util/coding/prefix_varint.h"

#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(PrefixVarintTest, ShortestFormAtEveryLengthBoundary) {
  const struct {
    uint32_t value;
    std::string bytes;
  } cases[] = {
      {0, std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\x80\x02"},
      {0x3FFF, "\xBF\xFF"},
      {0x4000, std::string("\xC0\x00\x02", 3)},
      {0x1FFFFF, "\xDF\xFF\xFF"},
      {0x200000, std::string("\xE0\x00\x00\x02", 4)},
      {0xFFFFFFF, "\xEF\xFF\xFF\xFF"},
      {0x10000000, std::string("\xFF\x00\x00\x00\x10", 5)},
      {0xFFFFFFFF, "\xFF\xFF\xFF\xFF\xFF"},
  };
  for (const auto& c : cases) {
    std::string out;
    PrefixVarint::Append32(&out, c.value);
    EXPECT_EQ(out, c.bytes) << c.value;
    EXPECT_EQ(PrefixVarint::Length32(c.value), static_cast<int>(c.bytes.size()));
    uint32_t decoded = 0;
    // Decode32 checks no bound, so this call relies on Append32 having written a whole form.
    EXPECT_EQ(PrefixVarint::Decode32(out.data(), &decoded), out.data() + out.size());
    EXPECT_EQ(decoded, c.value);
    // The bounded decoder accepts the whole form and refuses it cut by one byte.
    const char* begin = out.data();
    EXPECT_EQ(PrefixVarint::Decode32WithLimit(begin, begin + out.size(), &decoded),
              begin + out.size());
    uint32_t untouched = 12345;
    // For one-byte forms this limit equals begin and the empty check refuses; longer forms fail
    // the length check.
    EXPECT_EQ(PrefixVarint::Decode32WithLimit(begin, begin + out.size() - 1, &untouched), nullptr);
    EXPECT_EQ(untouched, 12345u);
  }
}

// The encoder would store 1 in a single byte and start a five-byte form with 0xFF. The decoder
// takes a first byte of 0xF0 or more as five bytes and does not ask whether the form is the
// shortest.
TEST(PrefixVarintTest, AcceptsNonShortestFiveByteForm) {
  const std::string bytes("\xF0\x01\x00\x00\x00", 5);
  uint32_t v = 0;
  EXPECT_EQ(PrefixVarint::Decode32WithLimit(bytes.data(), bytes.data() + 5, &v), bytes.data() + 5);
  EXPECT_EQ(v, 1u);
}

TEST(PrefixVarintTest, AppendKeepsEarlierBytes) {
  std::string out = "ab";
  // The spare room lets 5 take the push_back shortcut, while 0x4000 goes through the temporary
  // buffer.
  out.reserve(16);
  PrefixVarint::Append32(&out, 5);
  PrefixVarint::Append32(&out, 0x4000);
  EXPECT_EQ(out, std::string("ab\x05\xC0\x00\x02", 6));
}

TEST(PrefixVarintTest, BoundedDecodeOfEmptyInputFails) {
  const char byte = 0;
  uint32_t v;
  // The byte would decode as 0 if it were read, so null shows that the limit is tested first.
  EXPECT_EQ(PrefixVarint::Decode32WithLimit(&byte, &byte, &v), nullptr);
}

TEST(PrefixVarintTest, SlowPathDecodesTheLongForms) {
  struct Case {
    uint32_t value;
    int length;
  } cases[] = {{0x4000, 3}, {0x1FFFFF, 3}, {0x200000, 4}, {0xFFFFFFF, 4}, {0x10000000, 5},
               {0xFFFFFFFF, 5}};
  for (const Case& c : cases) {
    char buffer[PrefixVarint::kMax32];
    ASSERT_EQ(PrefixVarint::Encode32(buffer, c.value) - buffer, c.length);
    uint32_t value = 0;
    // The buffer is passed from its start, including the first byte that is also given separately.
    EXPECT_EQ(PrefixVarint::Decode32Slow(static_cast<uint8_t>(buffer[0]), buffer, &value),
              buffer + c.length);
    EXPECT_EQ(value, c.value);
  }
}

}  // namespace
}  // namespace zud
