/*
 * Checks the integer and bit-packed vector coders against hand-worked byte strings, then against
 * random formats. Most tests are tables of a format, an input and the expected outcome, run
 * through freshly built coders; the random test instead feeds encoder output back to the matching
 * decoder. Both the decoded value and the number of bytes left matter, because coded values follow
 * one another with no separator. Results are compared only where a call succeeds, except for
 * vector calls that promise to leave their input or reserved bytes alone.
 */
#include "offline/search/index/int_coder.h"

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/index/transcode_test_formats.h"
#include "testing/bytes.h"

namespace zud {
namespace {

// Matches the single failure the coders produce themselves: code 2 with detail 0.
void ExpectFailure(const Status& status) {
  EXPECT_EQ(status.canonical_code(), 2);
  EXPECT_EQ(status.logged_code(), 0);
}

// One ok64 column serves both 64-bit builders, while the 32-bit pair needs two: a dictionary entry
// above 32 bits is accepted by the decoder and refused by the encoder.
TEST(IntCoderTest, BuildRules) {
  struct Case {
    const char* name;
    IntFormat format;
    bool ok32, ok64, encoder32_ok;
  } cases[] = {
      {"no case", IntFormat(), false, false, false},
      {"width 4", Fixed(4), true, true, true},
      {"width 5", Fixed(5), false, true, false},
      {"width 8", Fixed(8), false, true, false},
      {"width 9", Fixed(9), false, false, false},
      {"negative width", Fixed(-1), false, false, false},
      {"offset 2^32", Fixed(1, 0x100000000), false, true, false},
      {"offset 2^32 - 1", Fixed(0, 0xFFFFFFFF), true, true, true},
      {"dictionary without index_format", IntDictionary(std::nullopt, std::nullopt, {1}), false,
       false, false},
      {"dictionary with a bad escape", IntDictionary(Fixed(1), Fixed(9), {1}), false, false,
       false},
      // The 32-bit decoder keeps the low bits of an entry; the 32-bit encoder refuses it.
      {"entry above 32 bits", IntDictionary(Fixed(1), std::nullopt, {0x100000001}), true, true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d32 = MakeIntDecoder32(c.format);
    auto d64 = MakeIntDecoder64(c.format);
    auto e32 = MakeIntEncoder32(c.format);
    auto e64 = MakeIntEncoder64(c.format);
    EXPECT_EQ(d32.ok(), c.ok32);
    EXPECT_EQ(d64.ok(), c.ok64);
    EXPECT_EQ(e32.ok(), c.encoder32_ok);
    EXPECT_EQ(e64.ok(), c.ok64);
    // Only the 32-bit decoder's status is examined; the other builders are tested just for success
    // or failure.
    if (!d32.ok()) ExpectFailure(std::move(d32).status());
  }
  // Index 0 selects the entry 0x100000001, whose low 32 bits are 1.
  auto low = MakeIntDecoder32(IntDictionary(Fixed(1), std::nullopt, {0x100000001}));
  // The explicit length is needed: taken as a C string, a lone zero byte would be an empty input.
  StringPiece input("\x00", 1);
  uint32_t v = 0;
  ASSERT_TRUE(low.value()->Decode(&input, &v).ok());
  EXPECT_EQ(v, 1u);
}

// The first row reads 0x1234 from two bytes, adds the offset 1 and leaves 0x99 unread. The offset
// rows sit on either side of the 32-bit limit: 0xFFFFFFF0 + 0x0F is 2^32 - 1 and passes, one more
// fails.
TEST(IntCoderTest, FixedWidthDecoding) {
  struct Case {
    IntFormat format;
    std::string bytes;
    bool ok;
    uint64_t value;
    size_t left;  // bytes left in the input afterwards
  } cases32[] = {
      {Fixed(2, 1), Bytes({0x34, 0x12, 0x99}), true, 0x1235, 1},
      {Fixed(1, 0xFFFFFFF0), Bytes({0x0F}), true, 0xFFFFFFFF, 0},
      {Fixed(1, 0xFFFFFFF0), Bytes({0x10}), false, 0, 0},  // would pass 2^32 - 1
      {Fixed(0, 7), "", true, 7, 0},                        // no bytes at all
      {Fixed(0, 7), "x", true, 7, 1},
      {Fixed(2), Bytes({0x01}), false, 0, 1},               // cut
      {Fixed(4), Bytes({0xFF, 0xFF, 0xFF, 0xFF}), true, 0xFFFFFFFF, 0},
  };
  for (const Case& c : cases32) {
    auto decoder = MakeIntDecoder32(c.format).ValueOrDie();
    StringPiece input(c.bytes);
    uint32_t value = 0;
    Status status = decoder->Decode(&input, &value);
    ASSERT_EQ(status.ok(), c.ok) << c.bytes.size();
    if (!c.ok) {
      ExpectFailure(status);
      // The value and left columns of failing rows are placeholders, since a failed Decode
      // promises neither.
      continue;
    }
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(input.size(), c.left);
    // Skip starts again on the same bytes and must stop exactly where Decode did, or a reader that
    // skips values would lose its place in the column.
    StringPiece skipped(c.bytes);
    ASSERT_TRUE(decoder->Skip(&skipped).ok());
    EXPECT_EQ(skipped.size(), c.left);
  }
  // Here the offset may exceed 32 bits, and the limit moves to 2^64 - 1: eight 0xFF bytes fit with
  // offset 0, but with offset 1 the sum would wrap to 0 and has to fail.
  const Case cases64[] = {
      {Fixed(8), std::string(8, '\xFF'), true, UINT64_MAX, 0},
      {Fixed(1, 0x100000000), Bytes({0x05}), true, 0x100000005, 0},
      {Fixed(8, 1), std::string(8, '\xFF'), false, 0, 0},
  };
  for (const Case& c : cases64) {
    auto decoder = MakeIntDecoder64(c.format).ValueOrDie();
    StringPiece input(c.bytes);
    uint64_t value = 0;
    ASSERT_EQ(decoder->Decode(&input, &value).ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(value, c.value);
    }
  }
}

// With one byte and offset 10 the range is 10 to 265, as 265 - 10 = 255 is the largest stored
// number. With no bytes, the offset itself is the only value that can be coded.
TEST(IntCoderTest, FixedWidthEncoding) {
  struct Case {
    IntFormat format;
    uint32_t value;
    bool ok;
    std::string bytes;
  } cases[] = {
      {Fixed(0, 7), 7, true, ""},
      {Fixed(0, 7), 8, false, ""},
      {Fixed(1, 10), 9, false, ""},  // below the offset
      {Fixed(1, 10), 265, true, Bytes({0xFF})},
      {Fixed(1, 10), 266, false, ""},
      {Fixed(2, 1), 0x1235, true, Bytes({0x34, 0x12})},
      {Fixed(4), 0xFFFFFFFF, true, Bytes({0xFF, 0xFF, 0xFF, 0xFF})},
  };
  for (const Case& c : cases) {
    auto encoder = MakeIntEncoder32(c.format).ValueOrDie();
    std::string out;
    ASSERT_EQ(encoder->Encode(c.value, &out).ok(), c.ok) << c.value;
    // A failed Encode may already have appended bytes, so the output is compared on success only.
    if (c.ok) {
      EXPECT_EQ(out, c.bytes);
    }
  }
}

// With three entries the indexes 0 to 2 name values and 3 is the escape. The escaped format then
// reads two more bytes, 0x4D 0x00, giving 77. Index 4 is past the escape and fails in both
// formats.
TEST(IntCoderTest, Dictionaries) {
  const IntFormat plain = IntDictionary(Fixed(1), std::nullopt, {10, 20, 30});
  const IntFormat escaped = IntDictionary(Fixed(1), Fixed(2), {10, 20, 30});
  struct Case {
    const IntFormat* format;
    std::string bytes;
    bool ok;
    uint32_t value;
    size_t left;
  } cases[] = {
      {&plain, Bytes({0x01, 0x77}), true, 20, 1},
      {&plain, Bytes({0x03, 0x4D, 0x00}), false, 0, 0},  // the escape index without an escape
      {&escaped, Bytes({0x03, 0x4D, 0x00, 0x77}), true, 77, 1},
      {&escaped, Bytes({0x03, 0x4D}), false, 0, 0},      // a cut escape value
      {&plain, Bytes({0x04}), false, 0, 0},
      {&escaped, Bytes({0x04}), false, 0, 0},
      {&plain, "", false, 0, 0},
  };
  for (const Case& c : cases) {
    auto decoder = MakeIntDecoder32(*c.format).ValueOrDie();
    StringPiece input(c.bytes);
    uint32_t value = 0;
    ASSERT_EQ(decoder->Decode(&input, &value).ok(), c.ok) << c.bytes.size();
    StringPiece skipped(c.bytes);
    // Skip must reject what Decode rejects, so it cannot just step over the index: it has to look
    // at it to know whether an escape value follows.
    ASSERT_EQ(decoder->Skip(&skipped).ok(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(input.size(), c.left);
    EXPECT_EQ(skipped.size(), c.left);
  }
  // Encoding: a value listed twice takes its last position; others escape or fail.
  auto twice = MakeIntEncoder64(IntDictionary(Fixed(1), Fixed(2), {5, 6, 5})).ValueOrDie();
  std::string out;
  ASSERT_TRUE(twice->Encode(5, &out).ok());
  ASSERT_TRUE(twice->Encode(77, &out).ok());
  // 5 is coded as index 2, its last position; 77 is not listed, so it becomes the escape index 3
  // followed by 77 in two bytes.
  EXPECT_EQ(out, Bytes({0x02, 0x03, 0x4D, 0x00}));
  auto no_escape = MakeIntEncoder32(plain).ValueOrDie();
  EXPECT_FALSE(no_escape->Encode(11, &out).ok());
}

// The widths 3 + 0 + 7 make 10 bits, so two bytes. 5 fills bits 0 to 2 and 100 starts at bit 3: 5
// + 100 * 8 = 805 = 0x0325, stored low byte first as 0x25 0x03. The zero-width element takes no
// bits and always decodes to its offset.
TEST(FixedVectorIntCoderTest, PackingExample) {
  const FixedVectorIntFormat format = Packing({{3, 0}, {0, 0}, {7, 0}});
  auto encoder = MakeFixedVectorIntEncoder(format).ValueOrDie();
  auto decoder = MakeFixedVectorIntDecoder(format).ValueOrDie();
  EXPECT_EQ(decoder->num_bytes(), 2u);
  // Text before and after the reserved bytes shows that Write honours a nonzero position and
  // leaves its neighbours alone.
  std::string out = "ab";
  const size_t position = encoder->Reserve(&out).ValueOrDie();
  EXPECT_EQ(position, 2u);
  out += "z";
  ASSERT_TRUE(encoder->Write({5, 0, 100}, position, &out).ok());
  EXPECT_EQ(out, "ab" + Bytes({0x25, 0x03}) + "z");

  // The view covers the two vector bytes and the trailing "z", so one byte must remain.
  StringPiece input(out.data() + 2, 3);
  uint32_t values[4] = {9, 9, 9, 9};
  ASSERT_TRUE(decoder->Decode(&input, values, 4).ok());
  EXPECT_EQ(input.size(), 1u);
  EXPECT_EQ(values[0], 5u);
  EXPECT_EQ(values[1], 0u);
  EXPECT_EQ(values[2], 100u);
  EXPECT_EQ(values[3], 9u);  // beyond the elements: untouched

  // A capacity below the element count fails before consuming anything.
  StringPiece small(out.data() + 2, 3);
  EXPECT_FALSE(decoder->Decode(&small, values, 2).ok());
  // A negative capacity has to fail as well, which it would not if it were converted to an
  // unsigned size before the comparison.
  EXPECT_FALSE(decoder->Decode(&small, values, -1).ok());
  EXPECT_EQ(small.size(), 3u);
  // A cut vector.
  StringPiece cut(out.data() + 2, 1);
  EXPECT_FALSE(decoder->Decode(&cut, values, 4).ok());

  // One value short, a value too wide, a position that does not fit: the reserved bytes stay.
  std::string reserved;
  const size_t at = encoder->Reserve(&reserved).ValueOrDie();
  EXPECT_FALSE(encoder->Write({5, 0}, at, &reserved).ok());
  // 8 needs four bits and its element has three.
  EXPECT_FALSE(encoder->Write({8, 0, 1}, at, &reserved).ok());
  // One byte past the start, only one of the two needed bytes is left.
  EXPECT_FALSE(encoder->Write({5, 0, 1}, at + 1, &reserved).ok());
  EXPECT_EQ(reserved, std::string(2, '\0'));
}

// A format without bit_packing is rejected, but a packing with no elements is valid and takes zero
// bytes.
TEST(FixedVectorIntCoderTest, ElementRules) {
  struct Case {
    FixedVectorIntFormat format;
    bool ok;
  } cases[] = {
      {FixedVectorIntFormat(), false},
      {Packing({{33, 0}}), false},
      {Packing({{-1, 0}}), false},
      {Packing({{8, 0x100000000}}), false},
      {Packing({{32, 0}}), true},
      {Packing({}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeFixedVectorIntDecoder(c.format).ok(), c.ok);
    EXPECT_EQ(MakeFixedVectorIntEncoder(c.format).ok(), c.ok);
  }
  EXPECT_EQ(MakeFixedVectorIntDecoder(Packing({})).value()->num_bytes(), 0u);

  // The first element fills bytes 0 to 3. The second is stored in byte 4 as 0xFFFFFFFF -
  // 0xFFFFFFF0 = 0x0F, the largest number its offset leaves room for.
  const FixedVectorIntFormat wide = Packing({{32, 0}, {8, 0xFFFFFFF0}});
  auto encoder = MakeFixedVectorIntEncoder(wide).ValueOrDie();
  auto decoder = MakeFixedVectorIntDecoder(wide).ValueOrDie();
  std::string out;
  const size_t at = encoder->Reserve(&out).ValueOrDie();
  ASSERT_TRUE(encoder->Write({0xFFFFFFFF, 0xFFFFFFFF}, at, &out).ok());
  StringPiece input(out);
  uint32_t values[2];
  ASSERT_TRUE(decoder->Decode(&input, values, 2).ok());
  EXPECT_EQ(values[0], 0xFFFFFFFFu);
  EXPECT_EQ(values[1], 0xFFFFFFFFu);
  // A stored number whose sum with the offset would pass 2^32 - 1.
  out[4] = 0x10;
  StringPiece over(out);
  EXPECT_FALSE(decoder->Decode(&over, values, 2).ok());
}

// A random integer format over 64-bit values, and a value it can hold.
IntFormat RandomIntFormat(std::mt19937_64* rng, int depth, bool wide) {
  const uint64_t max_offset = wide ? UINT64_MAX : UINT32_MAX;
  // The depth limit ends the recursion: at 0 the format is always a fixed width.
  if (depth == 0 || (*rng)() % 2 == 0) {
    const int bytes = static_cast<int>((*rng)() % (wide ? 9 : 5));
    // Keeping offsets below half the maximum means the 32-bit builders accept them too.
    return Fixed(bytes, (*rng)() % 3 == 0 ? 0 : (*rng)() % (max_offset / 2));
  }
  std::vector<uint64_t> values;
  // At most four entries, so the escape index is at most 4 and fits the one-byte index format.
  const size_t n = (*rng)() % 5;
  for (size_t i = 0; i < n; ++i) values.push_back((*rng)() % (max_offset / 2));
  std::optional<IntFormat> escape;
  if ((*rng)() % 2 == 0) escape = RandomIntFormat(rng, depth - 1, wide);
  return IntDictionary(Fixed(1), escape, values);
}

// Returns nothing when the drawn number plus the offset would pass 2^64 - 1, or when a dictionary
// has neither entries nor an escape.
std::optional<uint64_t> RandomIntValue(std::mt19937_64* rng, const IntFormat& f) {
  if (f.has_fixed_int()) {
    const int bytes = f.fixed_int().num_bytes();
    // Eight bytes are a separate case because shifting a 64-bit one by 64 is undefined. Zero bytes
    // give a span of 0, so the stored number is 0.
    const uint64_t span = bytes == 8 ? UINT64_MAX : (uint64_t{1} << (8 * bytes)) - 1;
    // For the full span, span + 1 would wrap to 0 and the remainder would divide by zero.
    const uint64_t stored = span == UINT64_MAX ? (*rng)() : (*rng)() % (span + 1);
    if (stored > UINT64_MAX - f.fixed_int().offset()) return std::nullopt;
    return f.fixed_int().offset() + stored;
  }
  const auto& d = f.dictionary();
  // Without an escape format the value must come from the entries; with one, a coin toss decides.
  if (d.values_size() > 0 && ((*rng)() % 2 == 0 || !d.has_escape_format())) {
    return d.values(static_cast<int>((*rng)() % static_cast<uint64_t>(d.values_size())));
  }
  if (!d.has_escape_format()) return std::nullopt;
  return RandomIntValue(rng, d.escape_format());
}

// The fixed seed repeats the same formats and values on every run. Even rounds use the 64-bit
// coders, odd rounds the 32-bit ones.
TEST(IntCoderTest, RandomRoundTrips) {
  std::mt19937_64 rng(17);
  for (int round = 0; round < 300; ++round) {
    const bool wide = round % 2 == 0;
    const IntFormat format = RandomIntFormat(&rng, 3, wide);
    std::string coded;
    std::vector<uint64_t> values;
    if (wide) {
      auto encoder = MakeIntEncoder64(format).ValueOrDie();
      for (int i = 0; i < 20; ++i) {
        std::optional<uint64_t> v = RandomIntValue(&rng, format);
        if (!v) continue;
        ASSERT_TRUE(encoder->Encode(*v, &coded).ok());
        values.push_back(*v);
      }
      auto decoder = MakeIntDecoder64(format).ValueOrDie();
      // Decode and Skip walk the same bytes in step, so a difference in consumed length shows at
      // the value that causes it.
      StringPiece input(coded);
      StringPiece skipped(coded);
      for (uint64_t expected : values) {
        uint64_t v = 0;
        ASSERT_TRUE(decoder->Decode(&input, &v).ok());
        ASSERT_EQ(v, expected);
        ASSERT_TRUE(decoder->Skip(&skipped).ok());
        ASSERT_EQ(skipped.size(), input.size());
      }
      ASSERT_TRUE(input.empty());
    } else {
      auto encoder = MakeIntEncoder32(format).ValueOrDie();
      for (int i = 0; i < 20; ++i) {
        std::optional<uint64_t> v = RandomIntValue(&rng, format);
        // RandomIntValue guards only the 64-bit limit, so a four-byte format with an offset can
        // yield a value too large for the 32-bit encoder.
        if (!v || *v > UINT32_MAX) continue;
        ASSERT_TRUE(encoder->Encode(static_cast<uint32_t>(*v), &coded).ok());
        values.push_back(*v);
      }
      auto decoder = MakeIntDecoder32(format).ValueOrDie();
      StringPiece input(coded);
      for (uint64_t expected : values) {
        uint32_t v = 0;
        ASSERT_TRUE(decoder->Decode(&input, &v).ok());
        ASSERT_EQ(v, expected);
      }
      // Leftover bytes would mean that the encoder appended more than the decoder consumes.
      ASSERT_TRUE(input.empty());
    }
  }
}

}  // namespace
}  // namespace zud
