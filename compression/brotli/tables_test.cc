/*
 * Pins the constant tables of the Brotli decoder so that an accidental edit fails here first.
 * Large tables are reduced to a CRC-32 or a SHA-256 digest, while offsets and command cells are
 * checked through their arithmetic or at chosen entries. One test runs the transform code itself
 * on very short words. The tests share no state beyond the constant tables.
 */
#include <zlib.h>

#include <cstdio>
#include <string>

#include "compression/brotli/decode_tables_internal.h"
#include "compression/brotli/dictionary.h"
#include "compression/brotli/transform.h"
#include "gtest/gtest.h"

namespace zud {
namespace {

// Starts zlib's CRC-32 from 0 and covers the buffer in one call, so the size has to fit zlib's
// uInt.
uint32_t Crc32(const void* data, size_t size) {
  return static_cast<uint32_t>(crc32(0, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

TEST(BrotliTablesTest, DictionaryIsTheReferenceFile) {
  EXPECT_EQ(Crc32(kBrotliDictionary, kBrotliDictionarySize), 0x5136cb04u);
  const std::string path = testing::TempDir() + "/brotli_dictionary.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(kBrotliDictionary, 1, kBrotliDictionarySize, f), kBrotliDictionarySize);
  // Closing flushes the stdio buffer; without it the command below could hash a file that is still
  // short.
  std::fclose(f);
  FILE* p = popen(("sha256sum " + path).c_str(), "r");
  ASSERT_NE(p, nullptr);
  // The tool prints 64 hex digits before the file name. Reading just those leaves the zeroed 65th
  // byte as the terminator.
  char digest[65] = {};
  ASSERT_EQ(std::fread(digest, 1, 64, p), 64u);
  pclose(p);
  std::remove(path.c_str());
  EXPECT_STREQ(digest, "20e42eb1b511c21806d4d227d07e5dd06877d8ce7b3a817f378f313653f35c70");
}

TEST(BrotliTablesTest, DictionaryOffsetsFollowTheWordCounts) {
  for (int len = kMinDictionaryWordLength; len < kMaxDictionaryWordLength; ++len) {
    EXPECT_EQ(kDictionaryOffsets[len + 1],
              kDictionaryOffsets[len] + static_cast<uint32_t>(len << kDictionarySizeBits[len]));
  }
  // The longest length has no following offset to compare with, so the end of its words is checked
  // against the dictionary size.
  EXPECT_EQ(kDictionaryOffsets[24] + (24u << kDictionarySizeBits[24]), kBrotliDictionarySize);
}

// The check sequence of the transform list: prefix, NUL, kind, suffix, NUL per transform.
TEST(BrotliTablesTest, TransformListMatchesItsCheckValue) {
  std::string bytes;
  for (const WordTransform& t : kWordTransforms) {
    bytes += t.prefix;
    bytes.push_back('\0');
    // The numeric value of the kind goes into the sum, so reordering the enumerators changes the
    // result even when the list stays the same.
    bytes.push_back(static_cast<char>(t.kind));
    bytes += t.suffix;
    bytes.push_back('\0');
  }
  EXPECT_EQ(bytes.size(), 648u);
  EXPECT_EQ(Crc32(bytes.data(), bytes.size()), 0x3d965f81u);
}

TEST(BrotliTablesTest, ContextLookupTablesMatchTheirCheckValues) {
  EXPECT_EQ(Crc32(kContextLut0, 256), 0x8e91efb7u);
  EXPECT_EQ(Crc32(kContextLut1, 256), 0xd01a32f4u);
  EXPECT_EQ(Crc32(kContextLut2, 256), 0x0dd7a0d6u);
}

TEST(BrotliTablesTest, TransformsOfShortWords) {
  const struct {
    const char* word;
    int transform;
    const char* expected;
  } kCases[] = {
      {"ab", 3, "b"},        // OmitFirst1
      {"ab", 54, ""},        // OmitFirst9 of a shorter word
      {"ab", 64, ""},        // OmitLast9
      {"\xc3", 9, "\xc3"},   // a two-byte lead with nothing after it
      {"a\xe4\xb8", 44, "A\xe4\xb8"},  // a three-byte lead cut short
      {"abc", 49, "abing "},           // OmitLast1 + "ing "
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.transform);
    uint8_t out[kMaxTransformedWordLength];
    const int n = TransformDictionaryWord(out, reinterpret_cast<const uint8_t*>(c.word),
                                          static_cast<int>(std::string(c.word).size()),
                                          c.transform);
    // Building the string from the returned length also catches a wrong count, not just wrong
    // bytes.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.expected);
  }
}

TEST(BrotliTablesTest, CommandLookupFollowsTheCellLayout) {
  // Symbol 0: insert 0, copy 2, last distance; 703: the longest of both, distance read.
  EXPECT_EQ(kCommandLookup[0].insert_offset, 0u);
  EXPECT_EQ(kCommandLookup[0].copy_offset, 2u);
  EXPECT_EQ(kCommandLookup[0].implicit_distance, 0);
  EXPECT_EQ(kCommandLookup[127].implicit_distance, 0);
  EXPECT_EQ(kCommandLookup[128].implicit_distance, -1);
  // 703 is 10 * 64 + 7 * 8 + 7: the last cell with the highest insert and copy code in it.
  EXPECT_EQ(kCommandLookup[703].insert_offset, 22594u);
  EXPECT_EQ(kCommandLookup[703].insert_extra_bits, 24);
  EXPECT_EQ(kCommandLookup[703].copy_offset, 2118u);
  EXPECT_EQ(kCommandLookup[703].copy_extra_bits, 24);
  // 448..511: insert codes 16..23 with copy codes 0..7.
  EXPECT_EQ(kCommandLookup[448].insert_offset, 130u);
  EXPECT_EQ(kCommandLookup[448].copy_offset, 2u);
  // The context follows the copy length: 2, 3 and 4 give 0, 1 and 2, and anything longer gives 3.
  EXPECT_EQ(kCommandLookup[448].distance_context, 0);
  EXPECT_EQ(kCommandLookup[450].distance_context, 2);
  EXPECT_EQ(kCommandLookup[451].distance_context, 3);
}

}  // namespace
}  // namespace zud
