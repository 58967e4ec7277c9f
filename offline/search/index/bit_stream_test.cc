#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/index/bit_reader.h"
#include "offline/search/index/bit_writer.h"
#include "testing/bytes.h"

namespace zud {
namespace {

// Bytes at a chosen address mod 4 that end exactly where their heap block ends, so that
// AddressSanitizer reports any load past the last byte.
class PlacedBytes {
 public:
  PlacedBytes(const std::string& bytes, size_t misalignment)
      : block_(new uint8_t[misalignment + bytes.size()]) {
    // new[] returns blocks aligned to at least 8 bytes.
    data_ = block_.get() + misalignment;
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    end_ = data_ + bytes.size();
  }
  const uint8_t* data() const { return data_; }
  const uint8_t* end() const { return end_; }

 private:
  std::unique_ptr<uint8_t[]> block_;
  uint8_t* data_ = nullptr;
  uint8_t* end_ = nullptr;
};

TEST(BitReaderTest, InitAtEachAlignmentReadsTheBytesInOrder) {
  const std::string bytes = Bytes({0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99});
  for (size_t mis = 0; mis < 4; ++mis) {
    SCOPED_TRACE(mis);
    PlacedBytes placed(bytes, mis);
    ASSERT_EQ(reinterpret_cast<uintptr_t>(placed.data()) % 4, mis);
    BitReader reader(placed.data(), placed.end());
    for (char c : bytes) EXPECT_EQ(reader.ReadBits(8), static_cast<uint8_t>(c));
    EXPECT_FALSE(reader.overrun());
    EXPECT_EQ(reader.BitsLeft(), 0u);
    reader.ReadBits(1);
    EXPECT_TRUE(reader.overrun());
  }
}

TEST(BitReaderTest, InitOneBytePastABoundaryHoldsThreeBytes) {
  PlacedBytes placed(Bytes({0x01, 0x02, 0x03, 0xA0, 0xB0, 0xC0, 0xD0}), 1);
  BitReader reader(placed.data(), placed.end());
  EXPECT_EQ(reader.ReadBits(24), 0x030201u);
  EXPECT_EQ(reader.ReadBits(32), 0xD0C0B0A0u);  // the aligned word
}

TEST(BitReaderTest, ReadBits32WithNoneAndFiveBitsHeld) {
  PlacedBytes aligned(Bytes({0x78, 0x56, 0x34, 0x12}), 0);
  BitReader reader(aligned.data(), aligned.end());
  EXPECT_EQ(reader.ReadBits(32), 0x12345678u);
  EXPECT_FALSE(reader.overrun());

  // 8 bits held at address 3 mod 4; reading 3 leaves 5 (the bits 10110 of 0xB3 >> 3).
  PlacedBytes placed(Bytes({0xB3, 0x78, 0x56, 0x34, 0x12}), 3);
  BitReader held(placed.data(), placed.end());
  EXPECT_EQ(held.ReadBits(3), 0x3u);
  const uint32_t expected = (0xB3u >> 3) | ((0x12345678u & ((1u << 27) - 1)) << 5);
  EXPECT_EQ(held.ReadBits(32), expected);
  EXPECT_EQ(held.ReadBits(5), 0x12345678u >> 27);
}

TEST(BitReaderTest, GammaCodes) {
  struct Case {
    std::string bytes;
    uint32_t value;
    uint64_t bits;  // length of the code
  } cases[] = {
      // The bits 0 0 0 0 1 1 0 1 0 in reading order: z = 4, payload 1 0 1 0 = 5.
      {Bytes({0xB0, 0x00}), 21, 9},
      {Bytes({0x01}), 1, 1},
      {Bytes({0x02}), 2, 3},
      {Bytes({0x06}), 3, 3},
      {Bytes({0x04}), 4, 5},
      // 31 zeros, a one, 31 payload bits of ones: 2^32 - 1.
      {Bytes({0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0x7F}), 0xFFFFFFFF, 63},
  };
  for (const Case& c : cases) {
    for (size_t mis = 0; mis < 4; ++mis) {
      PlacedBytes placed(c.bytes, mis);
      BitReader reader(placed.data(), placed.end());
      EXPECT_EQ(reader.ReadGamma(), c.value) << mis;
      EXPECT_EQ(reader.BitOffsetFrom(placed.data()), c.bits);
      BitReader skipper(placed.data(), placed.end());
      skipper.SkipGamma();
      EXPECT_EQ(skipper.BitOffsetFrom(placed.data()), c.bits);
      EXPECT_FALSE(reader.overrun() || skipper.overrun());
    }
  }
}

TEST(BitReaderTest, ZeroPrefixesAcrossAllZeroWords) {
  struct Case {
    std::string bytes;
    size_t misalignment;
    uint32_t zeros;
  } cases[] = {
      // Two zero words, then a word whose first one is bit 8.
      {Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0, 0}), 0, 72},
      // 16 zero bits held, one zero word, then a word starting with its one bit: the word is
      // loaded again by the next read.
      {Bytes({0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0}), 2, 48},
      // A prefix that ends inside the held bits.
      {Bytes({0x80, 0xFF}), 2, 7},
  };
  for (const Case& c : cases) {
    PlacedBytes placed(c.bytes, c.misalignment);
    BitReader reader(placed.data(), placed.end());
    EXPECT_EQ(reader.CountZeroPrefix(), c.zeros);
    EXPECT_EQ(reader.ReadBits(1), 1u);
    EXPECT_FALSE(reader.overrun());
  }
}

TEST(BitReaderTest, ZeroPrefixThatReachesTheEndStopsThere) {
  PlacedBytes placed(std::string(9, '\0'), 3);
  BitReader reader(placed.data(), placed.end());
  EXPECT_EQ(reader.CountZeroPrefix(), 72u);  // 8 held bits and two words
  EXPECT_TRUE(reader.overrun());
  BitReader gamma(placed.data(), placed.end());
  gamma.ReadGamma();
  EXPECT_TRUE(gamma.overrun());
}

TEST(BitReaderTest, PrefixLongerThanAnyGammaCodeIsAFailure) {
  // 40 zeros, then a one: no 32-bit value has such a code.
  PlacedBytes placed(Bytes({0, 0, 0, 0, 0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0);
  BitReader reader(placed.data(), placed.end());
  reader.ReadGamma();
  EXPECT_TRUE(reader.overrun());
  BitReader skipper(placed.data(), placed.end());
  skipper.SkipGamma();
  EXPECT_TRUE(skipper.overrun());
}

TEST(BitReaderTest, SkipTo) {
  const std::string words = Bytes({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0xC9, 0xCA,
                                   0xCB, 0xCC, 0x0D, 0x0E});
  {
    PlacedBytes placed(words, 2);
    BitReader reader(placed.data(), placed.end());
    BitReader before = reader;
    reader.SkipTo(0);
    EXPECT_EQ(reader.ReadBits(16), before.ReadBits(16));
  }
  {
    // Exactly the 16 bits held: nothing left held, the next read takes the aligned word.
    PlacedBytes placed(words, 2);
    BitReader reader(placed.data(), placed.end());
    reader.SkipTo(16);
    EXPECT_EQ(reader.BitOffsetFrom(placed.data()), 16u);
    EXPECT_EQ(reader.ReadBits(8), 0x03u);
  }
  {
    // 70 bits from a word boundary: two whole words, then the upper 26 bits of the third.
    PlacedBytes placed(words, 0);
    BitReader reader(placed.data(), placed.end());
    reader.SkipTo(70);
    EXPECT_EQ(reader.ReadBits(26), 0xCCCBCAC9u >> 6);
    EXPECT_FALSE(reader.overrun());
  }
  {
    // To the last bit and past it.
    PlacedBytes placed(words, 1);
    BitReader reader(placed.data(), placed.end());
    BitReader past = reader;
    reader.SkipTo(8 * words.size());
    EXPECT_FALSE(reader.overrun());
    EXPECT_EQ(reader.BitsLeft(), 0u);
    past.SkipTo(8 * words.size() + 1);
    EXPECT_TRUE(past.overrun());
    BitReader far(placed.data(), placed.end());
    far.SkipTo(uint64_t{1} << 40);
    EXPECT_TRUE(far.overrun());
    EXPECT_EQ(far.ReadBits(32), 0u);
    EXPECT_EQ(far.NextByte(), placed.end());
  }
}

TEST(BitReaderTest, NextByteRoundsAPartlyReadByteUp) {
  PlacedBytes placed(Bytes({1, 2, 3, 4, 5, 6, 7, 8}), 0);
  BitReader reader(placed.data(), placed.end());
  EXPECT_EQ(reader.NextByte(), placed.data());
  reader.ReadBits(3);
  EXPECT_EQ(reader.NextByte(), placed.data() + 1);
  reader.ReadBits(13);
  EXPECT_EQ(reader.NextByte(), placed.data() + 2);
  reader.ReadBits(20);
  EXPECT_EQ(reader.NextByte(), placed.data() + 5);
}

TEST(BitWriterTest, Examples) {
  BitWriter small;
  small.WriteBits(5, 3);
  small.WriteBits(1, 1);
  std::string out;
  small.Flush(&out);
  EXPECT_EQ(out, Bytes({0x0D}));

  BitWriter ones;
  for (int i = 0; i < 5; ++i) ones.WriteBits(0xFF, 8);
  EXPECT_EQ(ones.out(), std::string(4, '\xFF'));
  out.clear();
  ones.Flush(&out);
  EXPECT_EQ(out, std::string(5, '\xFF'));
  out.clear();
  ones.Flush(&out);  // Flush leaves the writer as it was
  EXPECT_EQ(out, std::string(5, '\xFF'));

  BitWriter gamma;
  gamma.WriteGamma(1);
  EXPECT_EQ(gamma.pending_count(), 1u);
  EXPECT_EQ(gamma.pending_bits(), 1u);
  BitWriter five;
  five.WriteGamma(5);  // 0 0 1 1 0
  EXPECT_EQ(five.pending_count(), 5u);
  EXPECT_EQ(five.pending_bits(), 0x0Cu);

  BitWriter fresh;
  fresh.WriteAlignedBytes("");
  out.clear();
  fresh.Flush(&out);
  EXPECT_EQ(out, Bytes({0x00}));
  BitWriter after3;
  after3.WriteBits(0x5, 3);
  after3.WriteAlignedBytes("ab");
  out.clear();
  after3.Flush(&out);
  EXPECT_EQ(out, Bytes({0x05, 0x02, 'a', 'b'}));

  BitWriter nine;
  nine.WriteBits(0x1FF, 9);
  out.clear();
  nine.Flush(&out);
  EXPECT_EQ(out, Bytes({0xFF, 0x01}));
}

// The plain model: a stream as a list of bits, in stream order.
using BitList = std::vector<bool>;

void ModelBits(BitList* bits, uint32_t value, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) bits->push_back((value >> i) & 1);
}
void ModelGamma(BitList* bits, uint32_t v) {
  uint32_t k = 0;
  while (k < 31 && (v >> (k + 1)) != 0) ++k;
  for (uint32_t i = 0; i < k; ++i) bits->push_back(false);
  bits->push_back(true);
  ModelBits(bits, v, k);
}
std::string ModelBytes(const BitList& bits) {
  std::string out((bits.size() + 7) / 8, '\0');
  for (size_t i = 0; i < bits.size(); ++i) {
    if (bits[i]) out[i / 8] = static_cast<char>(out[i / 8] | (1 << (i % 8)));
  }
  return out;
}

struct Field {
  bool gamma;
  uint32_t value;
  uint32_t width;  // fixed-width fields
};

std::vector<Field> RandomFields(std::mt19937* rng, int count) {
  std::vector<Field> fields;
  for (int i = 0; i < count; ++i) {
    Field f;
    f.gamma = (*rng)() % 2 == 0;
    const uint32_t width = (*rng)() % 33;
    uint32_t value = width == 0 ? 0 : static_cast<uint32_t>((*rng)()) >> (32 - width);
    if (f.gamma) {
      f.value = value == 0 ? 1 : value;
      f.width = 0;
    } else {
      f.value = value;
      f.width = width;
    }
    fields.push_back(f);
  }
  return fields;
}

TEST(BitStreamTest, RandomFieldsMatchTheListOfBitsModel) {
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    const std::vector<Field> fields = RandomFields(&rng, 1 + static_cast<int>(rng() % 60));
    BitWriter writer;
    BitList model;
    std::vector<uint64_t> ends;  // bit position after each field
    for (const Field& f : fields) {
      if (f.gamma) {
        writer.WriteGamma(f.value);
        ModelGamma(&model, f.value);
      } else {
        writer.WriteBits(f.value, f.width);
        ModelBits(&model, f.value, f.width);
      }
      ends.push_back(model.size());
      ASSERT_EQ(writer.size_in_bits(), model.size());
    }
    std::string bytes;
    writer.Flush(&bytes);
    ASSERT_EQ(bytes, ModelBytes(model));

    // A writer appended behind a few bits gives the concatenated model.
    BitWriter front;
    const uint32_t lead = rng() % 32;
    front.WriteBits(0x2A5A5A5Au & ((uint32_t{1} << lead) - 1), lead);
    BitList joined;
    ModelBits(&joined, 0x2A5A5A5Au & ((uint32_t{1} << lead) - 1), lead);
    joined.insert(joined.end(), model.begin(), model.end());
    front.Append(writer);
    std::string joined_bytes;
    front.Flush(&joined_bytes);
    ASSERT_EQ(joined_bytes, ModelBytes(joined));

    // Read back at each alignment, and cut at every length: values agree with the model while
    // the fields fit, and the overrun flag rises exactly with the first field that does not.
    const size_t mis = rng() % 4;
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      PlacedBytes placed(bytes.substr(0, cut), mis);
      BitReader reader(placed.data(), placed.end());
      for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        BitReader skipper = reader;
        const uint32_t got = f.gamma ? reader.ReadGamma() : reader.ReadBits(f.width);
        if (f.gamma) {
          skipper.SkipGamma();
        } else {
          skipper.SkipTo(f.width);
        }
        const bool fits = ends[i] <= 8 * cut;
        ASSERT_EQ(reader.overrun(), !fits) << "cut " << cut << " field " << i;
        ASSERT_EQ(skipper.overrun(), !fits);
        if (!fits) break;
        ASSERT_EQ(got, f.value);
        ASSERT_EQ(reader.BitOffsetFrom(placed.data()), ends[i]);
        ASSERT_EQ(skipper.BitOffsetFrom(placed.data()), ends[i]);
      }
    }
  }
}

}  // namespace
}  // namespace zud
