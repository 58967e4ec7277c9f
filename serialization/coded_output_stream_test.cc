/*
 * Checks the exact bytes CodedOutputStream produces, whatever the sink's chunk size, along with
 * the size helpers and the behavior when space runs out. The encoding table runs through
 * WriteInBlocks, which writes into a fixed buffer and returns only the part the sink counts as
 * written. Several tests depend on the stream being destroyed before the sink is examined.
 */
#include "serialization/coded_output_stream.h"

#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes with `write` into chunks of `block` bytes and returns the bytes produced.
template <typename Fn>
Bytes WriteInBlocks(int block, Fn write) {
  // 64 bytes are ample for the table, whose longest encoding is ten. The 0xEE filler makes a byte
  // that was counted but never written stand out.
  Bytes buffer(64, 0xEE);
  int written;
  {
    ArrayOutputStream sink(buffer.data(), static_cast<int>(buffer.size()), block);
    {
      CodedOutputStream out(&sink);
      write(&out);
      EXPECT_FALSE(out.HadError());
    }
    // Read only after the inner scope has closed: until the stream's destructor trims, the sink
    // also counts the unused tail of the last chunk.
    written = static_cast<int>(sink.ByteCount());
  }
  buffer.resize(written);
  return buffer;
}

TEST(CodedOutputStreamTest, VarintsAndWordsInEveryChunking) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*write)(CodedOutputStream*);
    Bytes expected;
  };
  const Case cases[] = {
      {"varint32_0", [](CodedOutputStream* o) { o->WriteVarint32(0); }, {0x00}},
      {"varint32_300", [](CodedOutputStream* o) { o->WriteVarint32(300); }, {0xAC, 0x02}},
      {"varint32_max", [](CodedOutputStream* o) { o->WriteVarint32(0xFFFFFFFF); },
       {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
      {"sign_extended_minus_one", [](CodedOutputStream* o) { o->WriteVarint32SignExtended(-1); },
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {"sign_extended_positive", [](CodedOutputStream* o) { o->WriteVarint32SignExtended(150); },
       {0x96, 0x01}},
      {"varint64_2^63", [](CodedOutputStream* o) { o->WriteVarint64(1ull << 63); },
       {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}},
      {"varint64_2^63_minus_1", [](CodedOutputStream* o) { o->WriteVarint64((1ull << 63) - 1); },
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"little_endian32", [](CodedOutputStream* o) { o->WriteLittleEndian32(0x04030201); },
       {0x01, 0x02, 0x03, 0x04}},
      {"little_endian64",
       [](CodedOutputStream* o) { o->WriteLittleEndian64(0x0807060504030201ull); },
       {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
      {"raw_after_tag",
       [](CodedOutputStream* o) {
         o->WriteTag(0x0A);
         o->WriteString("abc");
       },
       {0x0A, 'a', 'b', 'c'}},
      // A word that starts two bytes before the end of a chunk straddles into the next one.
      {"word_at_odd_offset",
       [](CodedOutputStream* o) {
         o->WriteVarint32(1);
         // With block 3 the word starts at offset 1: 0xAA 0xBB fill the first chunk and 0xCC 0xDD
         // open the second.
         o->WriteLittleEndian32(0xDDCCBBAA);
       },
       {0x01, 0xAA, 0xBB, 0xCC, 0xDD}},
  };
  for (const Case& c : cases) {
    // Covers both write paths. A 64-bit varint goes directly into the chunk only when ten bytes
    // are free, so blocks 1 to 9 take the detour through a local array and 10 to 12 do not.
    for (int block = 1; block <= 12; ++block) {
      EXPECT_EQ(WriteInBlocks(block, c.write), c.expected) << c.name << " block " << block;
    }
  }
}

TEST(CodedOutputStreamTest, SizeHelpersAtTheirThresholds) {
  // Pairs on either side of each 7-bit step: 16383 is 2^14 - 1 and fits two bytes, 16384 needs
  // three.
  const std::pair<uint32_t, int> sizes32[] = {
      {0, 1},       {127, 1},       {128, 2},       {16383, 2}, {16384, 3},
      {2097151, 3}, {2097152, 4},   {268435455, 4}, {268435456, 5}, {0xFFFFFFFF, 5}};
  for (auto [value, size] : sizes32) {
    EXPECT_EQ(CodedOutputStream::VarintSize32(value), size) << value;
    EXPECT_EQ(CodedOutputStream::VarintSize64(value), size) << value;
  }
  // Continues the steps from 2^35 - 1 upward. Nine bytes carry 63 bits, so 2^63 is the first value
  // to need a tenth.
  const std::pair<uint64_t, int> sizes64[] = {{34359738367ull, 5},
                                              {34359738368ull, 6},
                                              {4398046511103ull, 6},
                                              {4398046511104ull, 7},
                                              {562949953421311ull, 7},
                                              {562949953421312ull, 8},
                                              {72057594037927935ull, 8},
                                              {72057594037927936ull, 9},
                                              {(1ull << 63) - 1, 9},
                                              {1ull << 63, 10},
                                              {~0ull, 10}};
  for (auto [value, size] : sizes64) EXPECT_EQ(CodedOutputStream::VarintSize64(value), size) << value;
  // Negative values are widened to 64 bits before encoding, which sets the top bit and makes each
  // of them ten bytes long.
  EXPECT_EQ(CodedOutputStream::VarintSize32SignExtended(-1), 10);
  EXPECT_EQ(CodedOutputStream::VarintSize32SignExtended(INT32_MIN), 10);
  EXPECT_EQ(CodedOutputStream::VarintSize32SignExtended(INT32_MAX), 5);
}

TEST(CodedOutputStreamTest, SinkWithoutASecondChunkDropsTheRest) {
  uint8_t buffer[8];
  ArrayOutputStream sink(buffer, 8);
  {
    CodedOutputStream out(&sink);
    // The first 8 bytes fill the sink's only chunk, the next fetch fails and the other 12 are
    // dropped. ByteCount still reports just the 8 that were stored.
    out.WriteRaw("0123456789abcdefghij", 20);
    EXPECT_TRUE(out.HadError());
    EXPECT_EQ(out.ByteCount(), 8);
  }
  EXPECT_EQ(sink.ByteCount(), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "01234567");
}

TEST(CodedOutputStreamTest, EmptySinkIsAnErrorOnlyOnceWritten) {
  ArrayOutputStream sink(nullptr, 0);
  CodedOutputStream out(&sink);
  // The constructor already tried to fetch a chunk and failed, but cleared the error. The write
  // below has to fetch again, and that failure stays.
  EXPECT_FALSE(out.HadError());
  out.WriteVarint32(1);
  EXPECT_TRUE(out.HadError());
}

TEST(CodedOutputStreamTest, TrimLeavesAStringAtItsExactLength) {
  std::string s = "ab";
  {
    StringOutputStream sink(&s);
    // Declared after the sink, so it is destroyed first and can still give back the unused space;
    // otherwise the string could keep extra bytes after "abxyz".
    CodedOutputStream out(&sink);
    out.WriteRaw("xyz", 3);
  }
  EXPECT_EQ(s, "abxyz");
}

}  // namespace
}  // namespace zud
