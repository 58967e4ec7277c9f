/*
 * Checks the set coding by encoding known values, decoding them again and comparing both the
 * values and the exact bit positions. The helpers turn a writer's bits into bytes, wrap these in a
 * bounded reader and drain a decoder; tests copy an opened decoder to walk one set in several ways
 * from the same start. Two conventions meet here: the encoders take the elements themselves, while
 * the decoder's value(), its run starts and the AdvanceTo targets are the element plus 1. Random
 * sets are compared with a sorted vector as the model, and malformed or cut streams must end in a
 * failed decoder. The random generators have fixed seeds, so a failing case repeats.
 */
#include "offline/search/index/interpolative_set.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/index/bit_reader.h"
#include "offline/search/index/bit_writer.h"
#include "offline/search/testing/exact_bytes.h"

namespace zud {
namespace {

// The reader runs over the buffer of `bytes`, and decoders carry a copy of the reader, so `bytes`
// must outlive them all.
BitReader Reader(const ExactBytes& bytes) { return BitReader(bytes.data(), bytes.end()); }

std::string Flushed(const BitWriter& writer) {
  std::string out;
  writer.Flush(&out);
  return out;
}

// Takes at least one value, sorted and distinct. The result is whole bytes, so the exact bit
// length is lost; tests that need it keep the writer instead.
std::string GammaSetBytes(const std::vector<uint32_t>& values) {
  BitWriter writer;
  EncodeGammaIntegerSet(values.data(), values.size(), &writer);
  return Flushed(writer);
}

// Takes the decoder by value, so the caller's copy stays at its position. A failed decoder is done
// as well, so without the check after the loop a damaged set would pass for a shorter one.
std::vector<uint32_t> DecodeAll(InterpolativeSetDecoder decoder) {
  std::vector<uint32_t> out;
  for (; !decoder.done(); decoder.Next()) out.push_back(decoder.value() - 1);
  EXPECT_FALSE(decoder.failed());
  return out;
}

TEST(InterpolativeSetTest, OneValueHasNoBody) {
  BitWriter writer;
  const uint32_t value = 41;
  EncodeGammaIntegerSet(&value, 1, &writer);
  // A gamma code cannot hold 0, so 41 is stored as 42. With floor(log2 42) = 5 that takes 2 * 5 +
  // 1 = 11 bits.
  EXPECT_EQ(writer.size_in_bits(), 1u + 11u);  // gamma(1), gamma(42)
  ExactBytes bytes(Flushed(writer));
  InterpolativeSetDecoder decoder = OpenGammaIntegerSet(Reader(bytes));
  ASSERT_FALSE(decoder.done());
  EXPECT_EQ(decoder.value(), 42u);
  decoder.Next();
  EXPECT_TRUE(decoder.done());
  EXPECT_FALSE(decoder.failed());
}

TEST(InterpolativeSetTest, ConsecutiveValuesComeAsRuns) {
  const std::vector<uint32_t> values = {10, 11, 12};
  BitWriter body;
  EncodeInterpolativeSet(&values.front(), &values.back(), &body);
  EXPECT_EQ(body.size_in_bits(), 0u);  // h = 0: an empty body
  ExactBytes bytes(GammaSetBytes(values));
  InterpolativeSetDecoder decoder = OpenGammaIntegerSet(Reader(bytes));
  // {11, 2} stands for the elements 10 and 11. The end element of the coded range is left to the
  // next run, so 12 comes alone as {13, 1}; a caller that wants maximal runs has to join touching
  // ones.
  EXPECT_EQ(decoder.NextRun(), (IntegerRun{11, 2}));
  EXPECT_EQ(decoder.NextRun(), (IntegerRun{13, 1}));
  EXPECT_TRUE(decoder.done());
  EXPECT_EQ(decoder.NextRun(), (IntegerRun{0, 0}));
}

// With three elements both halves have k = 1 and need no code, so the middle offset is the whole
// body. Decoding adds it back: 3 + 1 + 5 = 9.
TEST(InterpolativeSetTest, MiddleOffsetInTheBitsOfTheSlack) {
  const std::vector<uint32_t> values = {3, 9, 10};
  BitWriter body;
  EncodeInterpolativeSet(&values.front(), &values.back(), &body);
  // h = 10 - 3 - 2 = 5; d = 9 - 3 - 1 = 5 in bits(5) = 3 bits; nothing for the halves.
  EXPECT_EQ(body.size_in_bits(), 3u);
  EXPECT_EQ(body.pending_bits(), 5u);
  ExactBytes bytes(GammaSetBytes(values));
  EXPECT_EQ(DecodeAll(OpenGammaIntegerSet(Reader(bytes))), values);
}

// 200 values give k = 199, and drawing them from below 10000 leaves a slack well above 64, so the
// root range qualifies as large and the body opens with its length.
TEST(InterpolativeSetTest, LargeRootRangeCarriesItsLength) {
  std::mt19937 rng(3);
  std::set<uint32_t> picked;
  while (picked.size() < 200) picked.insert(rng() % 10000);
  const std::vector<uint32_t> values(picked.begin(), picked.end());
  BitWriter body;
  EncodeInterpolativeSet(&values.front(), &values.back(), &body);
  // The body starts with gamma(L), L being the length of the rest.
  ExactBytes body_bytes(Flushed(body));
  BitReader reader = Reader(body_bytes);
  const uint32_t length = reader.ReadGamma();
  // L counts the bits behind its own gamma code, so the position after reading it plus L must be
  // the size of the body. Lengths of nested large ranges are part of L.
  EXPECT_EQ(reader.BitOffsetFrom(body_bytes.data()) + length, body.size_in_bits());

  // SkipToEnd right after Init: the last element, the reader just after the body.
  BitWriter whole;
  EncodeGammaIntegerSet(values.data(), values.size(), &whole);
  // Taken before the marker is added, so it counts the bits of the set alone.
  const uint64_t set_bits = whole.size_in_bits();
  // The marker follows the set without padding. A skip that lands one bit early or late would read
  // another number than 0x5A.
  whole.WriteBits(0x5A, 7);
  ExactBytes bytes(Flushed(whole));
  InterpolativeSetDecoder decoder = OpenGammaIntegerSet(Reader(bytes));
  decoder.SkipToEnd();
  EXPECT_EQ(decoder.rank(), 199u);
  EXPECT_EQ(decoder.value(), values.back() + 1);
  EXPECT_EQ(decoder.reader().BitOffsetFrom(bytes.data()), set_bits);
  BitReader after = SkipGammaIntegerSet(Reader(bytes));
  EXPECT_EQ(after.ReadBits(7), 0x5Au);
  EXPECT_FALSE(after.overrun());
}

TEST(InterpolativeSetTest, AdvanceToEdges) {
  // A dense set has an empty body: moves inside it read no bits.
  std::vector<uint32_t> dense(1000);
  for (uint32_t i = 0; i < dense.size(); ++i) dense[i] = i + 1;
  ExactBytes bytes(GammaSetBytes(dense));
  InterpolativeSetDecoder decoder = OpenGammaIntegerSet(Reader(bytes));
  // The reader stands just after the header here, which is also the end of the set, since the body
  // is empty.
  const uint64_t start = decoder.reader().BitOffsetFrom(bytes.data());
  decoder.AdvanceTo(500);
  EXPECT_EQ(decoder.value(), 500u);
  // The elements are rank + 1 and value() adds one more, so value 500 is the element 499 at rank
  // 498.
  EXPECT_EQ(decoder.rank(), 498u);
  EXPECT_EQ(decoder.reader().BitOffsetFrom(bytes.data()), start);
  decoder.AdvanceTo(2);  // behind: no move
  EXPECT_EQ(decoder.value(), 500u);
  decoder.AdvanceTo(1002);  // above the last element (value 1001)
  // Running past the last element is an ordinary end: done() without failed().
  EXPECT_TRUE(decoder.done());
  EXPECT_FALSE(decoder.failed());
}

// Each stream is tried by stepping, by skipping and as the key set of a pair list, since all three
// must notice the damage.
TEST(InterpolativeSetTest, MalformedSetsFail) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      // n = 2, first 1, h + 1 = 2^32 - 1: the last value would pass 2^32 - 1.
      {"values past 2^32 - 1",
       [] {
         BitWriter w;
         w.WriteGamma(2);
         w.WriteGamma(5);
         // The header gives x0 = 4 and h = 2^32 - 2, so the last element would be 4 + 1 + 2^32 - 2
         // = 2^32 + 3, which 32 bits cannot hold.
         w.WriteGamma(0xFFFFFFFF);
         return Flushed(w);
       }()},
      // n = 3, first 1, h = 5: the middle offset 7 in 3 bits exceeds the slack.
      {"offset above its slack",
       [] {
         BitWriter w;
         w.WriteGamma(3);
         w.WriteGamma(1);
         w.WriteGamma(6);
         // Three bits can hold 0 to 7 while the slack allows only 0 to 5, so the width alone does
         // not keep an offset in range and the decoder has to compare.
         w.WriteBits(7, 3);
         return Flushed(w);
       }()},
      // n = 100 over a slack of 1000: a large range whose length runs past the end.
      {"length past the end",
       [] {
         BitWriter w;
         w.WriteGamma(100);
         w.WriteGamma(1);
         w.WriteGamma(1001);
         // k = 99 and a slack of 1000 both pass 64, so a length is expected here. It announces
         // 5000 bits where only 20 and some padding follow.
         w.WriteGamma(5000);
         w.WriteBits(0, 20);
         return Flushed(w);
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExactBytes bytes(c.bytes);
    InterpolativeSetDecoder decoder = OpenGammaIntegerSet(Reader(bytes));
    while (!decoder.done()) decoder.Next();
    EXPECT_TRUE(decoder.failed());
    EXPECT_TRUE(SkipGammaIntegerSet(Reader(bytes)).overrun());
    std::vector<std::pair<uint16_t, uint32_t>> pairs;
    // The bytes now stand for the outer set of keys, so its failure must reach the caller before
    // any inner set is used.
    EXPECT_FALSE(DecodeInterpolativePairLists(bytes.data(), bytes.end(), &pairs).ok());
  }
}

// The shapes differ in where the slack lies: spread thinly (kDense), in wide gaps (kSparse), in
// rare large gaps between long stretches (kRuns), or in frequent moderate gaps (kMixed).
enum class Shape { kDense, kSparse, kRuns, kMixed };

// Every step is at least 1, so the values increase and each insert adds a new one until there are
// n. In the largest sparse case 100000 steps of at most 5000 stay near 500 million, far below
// 2^32.
std::vector<uint32_t> RandomSet(std::mt19937* rng, size_t n, Shape shape) {
  std::set<uint32_t> s;
  uint32_t v = (*rng)() % 1000;
  while (s.size() < n) {
    switch (shape) {
      case Shape::kDense:
        v += 1 + (*rng)() % 2;
        break;
      case Shape::kSparse:
        v += 1 + (*rng)() % 5000;
        break;
      case Shape::kRuns:
        v += (*rng)() % 50 == 0 ? 1 + (*rng)() % 100000 : 1;
        break;
      case Shape::kMixed:
        v += (*rng)() % 3 == 0 ? 1 + (*rng)() % 300 : 1;
        break;
    }
    s.insert(v);
  }
  return std::vector<uint32_t>(s.begin(), s.end());
}

// Joins a value to the last run when it is the next one: {3, 4, 9} becomes {3, 2}, {9, 1}. Starts
// are the elements themselves here, unlike the starts that NextRun gives.
std::vector<IntegerRun> RunsOf(const std::vector<uint32_t>& values) {
  std::vector<IntegerRun> runs;
  for (uint32_t v : values) {
    if (!runs.empty() && runs.back().start + runs.back().length == v) {
      ++runs.back().length;
    } else {
      runs.push_back({v, 1});
    }
  }
  return runs;
}

TEST(InterpolativeSetTest, RandomSetsAgainstTheModel) {
  std::mt19937 rng(5);
  // The sizes 65 and 66 lie on both sides of the large-range rule: k = 64 never carries a length,
  // k = 65 may. With 130 values the middle rank is 64, so the halves have k = 64 and k = 65.
  const size_t sizes[] = {1, 2, 3, 65, 66, 130, 1000, 20000, 100000};
  for (size_t n : sizes) {
    for (Shape shape : {Shape::kDense, Shape::kSparse, Shape::kRuns, Shape::kMixed}) {
      SCOPED_TRACE(testing::Message() << n << " values, shape " << static_cast<int>(shape));
      const std::vector<uint32_t> values = RandomSet(&rng, n, shape);
      BitWriter array_body;
      EncodeInterpolativeSet(&values.front(), &values.back(), &array_body);
      BitWriter run_body;
      EncodeInterpolativeRuns(RunsOf(values), &run_body);
      ASSERT_EQ(Flushed(array_body), Flushed(run_body));
      // Flushing fills up the last byte, so equal bytes could still hide a difference of a few
      // bits in length.
      ASSERT_EQ(array_body.size_in_bits(), run_body.size_in_bits());

      BitWriter whole;
      EncodeGammaIntegerSet(values.data(), values.size(), &whole);
      const uint64_t set_bits = whole.size_in_bits();
      ExactBytes bytes(Flushed(whole));
      const InterpolativeSetDecoder opened = OpenGammaIntegerSet(Reader(bytes));
      ASSERT_EQ(DecodeAll(opened), values);

      std::vector<uint32_t> from_runs;
      InterpolativeSetDecoder runs = opened;
      while (!runs.done()) {
        const IntegerRun run = runs.NextRun();
        // A run without elements before the end would mean no progress, and this loop would not
        // finish.
        ASSERT_GT(run.length, 0u);
        for (uint32_t i = 0; i < run.length; ++i) from_runs.push_back(run.start + i - 1);
      }
      ASSERT_FALSE(runs.failed());
      ASSERT_EQ(from_runs, values);
      // Taking runs must consume the body to its last bit, even where whole ranges came without
      // single steps.
      ASSERT_EQ(runs.reader().BitOffsetFrom(bytes.data()), set_bits);

      InterpolativeSetDecoder skipped = opened;
      skipped.SkipToEnd();
      if (n == 1) {
        ASSERT_TRUE(skipped.done());  // the top range is the one past the only element
      } else {
        ASSERT_EQ(skipped.value(), values.back() + 1);
      }
      ASSERT_EQ(skipped.reader().BitOffsetFrom(bytes.data()), set_bits);

      // AdvanceTo from every position: the first value >= target, as lower_bound finds it.
      InterpolativeSetDecoder walker = opened;
      // Lies 3 above the last element, so that some targets fall past the end and the modulus
      // below is never 0.
      const uint32_t top = values.back() + 3;
      for (size_t i = 0; i < values.size(); ++i, walker.Next()) {
        ASSERT_EQ(walker.value(), values[i] + 1);
        InterpolativeSetDecoder probe = walker;
        // One time in four the target is 1 to 3 above the current element, which tests short
        // moves; otherwise it lies anywhere from the current element to 2 past the last. It is an
        // element, hence the + 1 in the call.
        const uint32_t target = rng() % 4 == 0
                                    ? values[i] + 1 + static_cast<uint32_t>(rng() % 3)
                                    : values[i] + static_cast<uint32_t>(rng() % (top - values[i]));
        probe.AdvanceTo(target + 1);
        // The search starts at i because the decoder only moves forward.
        const auto it = std::lower_bound(values.begin() + static_cast<ptrdiff_t>(i),
                                         values.end(), target);
        if (it == values.end()) {
          ASSERT_TRUE(probe.done());
        } else {
          ASSERT_FALSE(probe.done());
          ASSERT_EQ(probe.value(), *it + 1);
          ASSERT_EQ(probe.rank(), static_cast<uint32_t>(it - values.begin()));
          // The decoder continues correctly after the jump.
          probe.Next();
          if (it + 1 == values.end()) {
            ASSERT_TRUE(probe.done());
          } else {
            ASSERT_EQ(probe.value(), *(it + 1) + 1);
          }
        }
        ASSERT_FALSE(probe.failed());
      }
      ASSERT_TRUE(walker.done());
    }
  }
}

// A cut stream yields a prefix of the set at most, ends with the failure flagged, and never
// reads past the cut.
TEST(InterpolativeSetTest, EveryCutFailsWithoutOverreading) {
  std::mt19937 rng(9);
  for (Shape shape : {Shape::kSparse, Shape::kRuns, Shape::kMixed}) {
    const std::vector<uint32_t> values = RandomSet(&rng, 300, shape);
    const std::string full = GammaSetBytes(values);
    // Each cut takes away at least one whole byte, and that byte holds at least one bit of the
    // set, so no cut can go unnoticed.
    for (size_t cut = 0; cut < full.size(); ++cut) {
      ExactBytes bytes(full.substr(0, cut));
      InterpolativeSetDecoder decoder = OpenGammaIntegerSet(Reader(bytes));
      size_t i = 0;
      for (; !decoder.done(); decoder.Next(), ++i) {
        ASSERT_LT(i, values.size());
        // What comes out before the failure must be right: a cut may end the set early but never
        // change a value.
        ASSERT_EQ(decoder.value(), values[i] + 1);
      }
      ASSERT_TRUE(decoder.failed()) << cut;
      ASSERT_TRUE(SkipGammaIntegerSet(Reader(bytes)).overrun()) << cut;
      InterpolativeSetDecoder runs = OpenGammaIntegerSet(Reader(bytes));
      while (!runs.done()) runs.NextRun();
      ASSERT_TRUE(runs.failed());
      InterpolativeSetDecoder jumper = OpenGammaIntegerSet(Reader(bytes));
      // Large targets let the decoder jump over ranges by their lengths; a length that reaches
      // past the cut must fail just as missing bits do.
      for (uint32_t target = 1; !jumper.done(); target += 1 + rng() % 2000) {
        jumper.AdvanceTo(target);
      }
      ASSERT_TRUE(jumper.failed());
    }
  }
}

using Pairs = std::vector<std::pair<uint16_t, uint32_t>>;

// Only neighbouring keys are compared, so the pairs must be grouped by ascending key, with
// ascending values under each. All sets share one writer and follow each other without alignment;
// only the end is padded to a byte.
std::string PairListBytes(const Pairs& pairs) {
  std::vector<uint32_t> keys;
  for (const auto& [key, value] : pairs) {
    if (keys.empty() || keys.back() != key) keys.push_back(key);
  }
  BitWriter writer;
  EncodeGammaIntegerSet(keys.data(), keys.size(), &writer);
  for (uint32_t key : keys) {
    std::vector<uint32_t> inner;
    for (const auto& [k, value] : pairs) {
      if (k == key) inner.push_back(value);
    }
    EncodeGammaIntegerSet(inner.data(), inner.size(), &writer);
  }
  return Flushed(writer);
}

TEST(InterpolativeSetTest, PairListsRoundTrip) {
  std::mt19937 rng(13);
  for (int round = 0; round < 40; ++round) {
    Pairs pairs;
    std::set<uint32_t> keys;
    const size_t key_count = 1 + rng() % 40;
    while (keys.size() < key_count) keys.insert(rng() % 65536);
    for (uint32_t key : keys) {
      const std::vector<uint32_t> inner =
          RandomSet(&rng, 1 + rng() % 100, round % 2 ? Shape::kSparse : Shape::kMixed);
      for (uint32_t v : inner) pairs.emplace_back(static_cast<uint16_t>(key), v);
    }
    const std::string header = PairListBytes(pairs);
    // The bytes behind the header start where the decoder says.
    ExactBytes bytes(header + "tail");
    // Starts with a foreign pair, which must be gone after the call.
    Pairs decoded = {{1, 1}};
    StatusOr<const uint8_t*> end = DecodeInterpolativePairLists(bytes.data(), bytes.end(), &decoded);
    ASSERT_TRUE(end.ok());
    // The last set may end inside a byte, so the returned pointer is rounded up past the padding.
    EXPECT_EQ(end.value(), bytes.data() + header.size());
    EXPECT_EQ(decoded, pairs);

    for (size_t cut = 0; cut < header.size(); cut += 1 + header.size() / 50) {
      ExactBytes cut_bytes(header.substr(0, cut));
      StatusOr<const uint8_t*> failed =
          DecodeInterpolativePairLists(cut_bytes.data(), cut_bytes.end(), &decoded);
      ASSERT_FALSE(failed.ok()) << cut;
      EXPECT_EQ(failed.canonical_code(), 2);
      EXPECT_EQ(failed.logged_code(), 0);
    }
  }
}

TEST(InterpolativeSetTest, PairListsRefuseWhatNoIndexHolds) {
  // A key above 16 bits.
  {
    // 70000 is above 65535, the largest key a pair can hold.
    const uint32_t key = 70000;
    const uint32_t value = 3;
    BitWriter writer;
    EncodeGammaIntegerSet(&key, 1, &writer);
    EncodeGammaIntegerSet(&value, 1, &writer);
    ExactBytes bytes(Flushed(writer));
    Pairs pairs;
    EXPECT_FALSE(DecodeInterpolativePairLists(bytes.data(), bytes.end(), &pairs).ok());
  }
  // A dense inner set of 2^31 values costs a few bytes: refused, not allocated.
  {
    const uint32_t key = 1;
    BitWriter writer;
    EncodeGammaIntegerSet(&key, 1, &writer);
    // The inner set is n = 2^31, x0 = 0 and h = 0. With the 4 bits of the key set it takes 4 + 63
    // + 1 + 1 = 69 bits, or 9 bytes, so no more than 72 pairs are allowed.
    writer.WriteGamma(0x80000000u);
    writer.WriteGamma(1);
    writer.WriteGamma(1);
    ExactBytes bytes(Flushed(writer));
    Pairs pairs;
    EXPECT_FALSE(DecodeInterpolativePairLists(bytes.data(), bytes.end(), &pairs).ok());
    EXPECT_LE(pairs.size(), 8 * 20u);
  }
}

}  // namespace
}  // namespace zud
