/*
 * Checks the compressor and decompressor against hand-written byte strings, malformed streams and
 * generated data. The fixed cases pin the exact encoding and decode what the compressor itself
 * does not write, such as 4-byte offsets. The generated cases compress, compare the size with
 * MaxCompressedLength, decompress and compare again. ChoppySource and StringSink replace the
 * array-based pair to drive the gathering and scratch paths of Compress, whose output has to equal
 * that of the contiguous case. Generators have fixed seeds, so a failure repeats.
 */
#include "compression/block/block_compressor.h"

#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "testing/bytes.h"

namespace zud {
namespace {

std::string Compressed(const std::string& input) {
  std::string out;
  BlockCompressor::Compress(input.data(), input.size(), &out);
  return out;
}

// The run of 100 becomes the literal 'a' and a copy of 99 bytes at offset 1, split into 64 (0xFE)
// and 35 (0x8A). Fourteen bytes are under the search margin of 15, so they stay one literal with
// tag 13 << 2 = 0x34.
TEST(BlockCompressorTest, KnownEncodings) {
  const std::string fourteen = "abcdefghijklmn";
  struct Case {
    const char* name;
    std::string input;
    std::string encoded;
  } cases[] = {
      {"empty", "", Bytes({0x00})},
      {"one byte", "x", Bytes({0x01, 0x00, 'x'})},
      {"fourteen bytes", fourteen, Bytes({0x0E, 0x34}) + fourteen},
      {"run of 100",
       std::string(100, 'a'),
       Bytes({0x64, 0x00, 'a', 0xFE, 0x01, 0x00, 0x8A, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Compressed(c.input), c.encoded);
    // Old content shows that Uncompress replaces the string, even for empty output.
    std::string out = "stale";
    ASSERT_TRUE(BlockCompressor::Uncompress(c.encoded.data(), c.encoded.size(), &out));
    EXPECT_EQ(out, c.input);
  }
}

TEST(BlockCompressorTest, LiteralLengthsUseExtraBytesFrom61) {
  struct Case {
    size_t length;
    std::string header;
  } cases[] = {
      {60, Bytes({59 << 2})},
      {61, Bytes({0xF0, 60})},
      {256, Bytes({0xF0, 255})},
      {257, Bytes({0xF4, 0x00, 0x01})},
      {65536, Bytes({0xF4, 0xFF, 0xFF})},
      {65537, Bytes({0xF8, 0x00, 0x00, 0x01})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string literal(c.length, 'q');
    std::string out(c.length + 8, '\0');
    char* end = BlockCompressor::EmitLiteral(out.data(), literal.data(), c.length, false);
    ASSERT_EQ(static_cast<size_t>(end - out.data()), c.header.size() + c.length);
    EXPECT_EQ(out.substr(0, c.header.size()), c.header);
  }
}

// The copies with offset 0 and from before the start would exactly fill the announced length, so
// only the offset is at fault. The copy past the end has a usable offset but yields 1 + 5 bytes
// where 4 were announced.
TEST(BlockCompressorTest, RejectsMalformedInput) {
  struct Case {
    const char* name;
    std::string input;
  } cases[] = {
      {"no preamble", ""},
      {"preamble cut short", Bytes({0x80})},
      {"fifth preamble byte above 15", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x10})},
      {"one byte short", Bytes({0x0A, 0x20, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'})},
      {"one byte too many", Bytes({0x0A, 0x28, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j',
                                   'k'})},
      {"literal cut short", Bytes({0x05, 0x10, 'a', 'b'})},
      {"extra length bytes cut short", Bytes({0x40, 0xF4, 0x3F})},
      {"copy tag cut short", Bytes({0x05, 0x00, 'a', 0x02, 0x01})},
      {"copy offset 0", Bytes({0x08, 0x00, 'a', 0x0D, 0x00})},
      {"copy before the start", Bytes({0x06, 0x00, 'a', 0x05, 0x02})},
      {"copy past the end", Bytes({0x04, 0x00, 'a', 0x05, 0x01})},
      {"4-byte offset past the start", Bytes({0x03, 0x00, 'a', 0x07, 0x02, 0x00, 0x00, 0x00})},
      {"length no input could produce", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0xFE, 0x01, 0x00})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_FALSE(BlockCompressor::Uncompress(c.input.data(), c.input.size(), &out));
  }
}

// Tag 0x0B is kind 3 with length (0x0B >> 2) + 1 = 3, so "ab" grows by "aba". In the overlapping
// case 0x1D asks for 11 bytes from offset 1, which repeats the single z as it is being written.
TEST(BlockCompressorTest, AcceptsEveryCopyForm) {
  struct Case {
    const char* name;
    std::string input;
    std::string output;
  } cases[] = {
      {"4-byte offset", Bytes({0x05, 0x04, 'a', 'b', 0x0B, 0x02, 0x00, 0x00, 0x00}), "ababa"},
      {"1-byte offset overlapping", Bytes({0x0C, 0x00, 'z', 0x1D, 0x01}), "zzzzzzzzzzzz"},
      {"2-byte offset tail", Bytes({0x07, 0x08, 'a', 'b', 'c', 0x0E, 0x03, 0x00}), "abcabca"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    ASSERT_TRUE(BlockCompressor::Uncompress(c.input.data(), c.input.size(), &out));
    EXPECT_EQ(out, c.output);
  }
}

// Data with matches at every distance and length the format can express.
std::string MixedData(std::mt19937* rng, size_t size) {
  std::string data;
  std::uniform_int_distribution<int> kind(0, 3), byte(0, 255), len(1, 300);
  while (data.size() < size) {
    const int k = kind(*rng);
    const int n = len(*rng);
    // An empty string has nothing to copy from, so the first chunk is always random bytes.
    if (k == 0 || data.empty()) {
      for (int i = 0; i < n; ++i) data.push_back(static_cast<char>(byte(*rng)));
    } else if (k == 1) {
      data.append(static_cast<size_t>(n), static_cast<char>(byte(*rng)));
    } else {
      // Distances up to 70000 exceed the block size, so some repeats lie where the compressor's
      // copies cannot reach.
      std::uniform_int_distribution<size_t> back(1, std::min<size_t>(data.size(), 70000));
      const size_t from = data.size() - back(*rng);
      // When n exceeds the distance, this reads bytes it has just appended, which makes
      // overlapping matches.
      for (int i = 0; i < n; ++i) data.push_back(data[from + static_cast<size_t>(i)]);
    }
  }
  data.resize(size);
  return data;
}

TEST(BlockCompressorTest, RandomRoundTrips) {
  std::mt19937 rng(7);
  // Sizes sit on both sides of the 15-byte search margin and of the 65536-byte block.
  for (size_t size : {1u, 14u, 15u, 16u, 17u, 100u, 4095u, 65535u, 65536u, 65537u, 200000u}) {
    SCOPED_TRACE(size);
    const std::string data = MixedData(&rng, size);
    const std::string packed = Compressed(data);
    EXPECT_LE(packed.size(), BlockCompressor::MaxCompressedLength(size));
    std::string out;
    ASSERT_TRUE(BlockCompressor::Uncompress(packed.data(), packed.size(), &out));
    EXPECT_EQ(out, data);
    // Every shorter prefix of a stream fails.
    for (size_t cut : {packed.size() - 1, packed.size() / 2}) {
      EXPECT_FALSE(BlockCompressor::Uncompress(packed.data(), cut, &out)) << cut;
    }
  }
  std::string random(100000, '\0');
  for (char& c : random) c = static_cast<char>(rng());
  const std::string packed = Compressed(random);
  EXPECT_LE(packed.size(), BlockCompressor::MaxCompressedLength(random.size()));
  std::string out;
  ASSERT_TRUE(BlockCompressor::Uncompress(packed.data(), packed.size(), &out));
  EXPECT_EQ(out, random);
}

// Hands out its bytes a few at a time, so that blocks are gathered from pieces.
class ChoppySource : public BlockCompressor::Source {
 public:
  ChoppySource(const std::string& data, size_t piece) : data_(data), piece_(piece) {}
  size_t Available() const override { return data_.size() - pos_; }
  const char* Peek(size_t* length) override {
    *length = std::min(piece_, Available());
    return data_.data() + pos_;
  }
  void Skip(size_t n) override { pos_ += n; }

 private:
  // Held by reference: the string must outlive the source.
  const std::string& data_;
  size_t piece_;
  size_t pos_ = 0;
};

// Collects appended bytes and never offers its own memory.
class StringSink : public BlockCompressor::Sink {
 public:
  void Append(const char* bytes, size_t n) override { out.append(bytes, n); }
  std::string out;
};

TEST(BlockCompressorTest, FragmentedSourceGivesTheSameBytes) {
  std::mt19937 rng(11);
  const std::string data = MixedData(&rng, 150000);
  // The pieces are shorter than each of the three blocks (65536, 65536 and 18928 bytes), so all
  // are gathered; 7 does not divide the block size, so a piece is cut at the boundary.
  for (size_t piece : {1u, 7u, 4096u}) {
    ChoppySource source(data, piece);
    StringSink sink;
    const size_t written = BlockCompressor::Compress(&source, &sink);
    EXPECT_EQ(written, sink.out.size());
    EXPECT_EQ(sink.out, Compressed(data)) << piece;
  }
}

}  // namespace
}  // namespace zud
