/*
 * Checks the readers, converters and cache against files made in two ways. Generated corpora are
 * written ungrouped, grouped, and then read back by ordinal, through a cache, enciphered, and
 * ungrouped again to the same bytes. HandGrouped assembles files from separate pieces, so that
 * single fields can be wrong while the rest stays valid. TrailerOf and GroupBody take a grouped
 * file apart from its end, which lets tests compare stored ordinals, offsets and bodies with
 * worked values.
 */
#include "offline/search/index/string_source.h"

#include <zlib.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "compression/block/block_compressor.h"
#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/memory_byte_source.h"
#include "offline/common/io/transforming_input_stream.h"
#include "offline/search/index/string_group.h"
#include "offline/search/index/string_source_converters.h"
#include "offline/search/index/trailing_descriptor.h"
#include "offline/search/index/transcode_test_formats.h"
#include "offline/search/testing/string_source_writer.h"
#include "serialization/zero_copy_stream_impl.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::BLOCK_COMPRESSED;
using ::lumo_zud_offline::search::FeatureSourceDescriptorProto;
using ::lumo_zud_offline::search::GroupedStringSourceHeaderProto;
using ::lumo_zud_offline::search::SkipHeaderProto;
using ::lumo_zud_offline::search::StringSourceProto;
using ::lumo_zud_offline::search::UngroupedStringSourceHeaderProto;
using ::lumo_zud_offline::search::ZLIB;

constexpr uint32_t kCompressions[] = {BLOCK_COMPRESSED, ZLIB};

// A group_size of 4096 is left unset, so those files depend on the field's default. Transcoded
// values are coded with a 4-byte length in front.
UngroupedStringSourceHeaderProto Header(bool transcoded, bool partitioned, int group_size) {
  UngroupedStringSourceHeaderProto h;
  if (transcoded) *h.mutable_string_format() = PrefixLength(Fixed(4));
  if (partitioned) h.set_partitioned(true);
  if (group_size != 4096) h.set_group_size(group_size);
  return h;
}

StringSourceProto::Grouped Descriptor(uint32_t compression) {
  StringSourceProto::Grouped d;
  d.set_compression(static_cast<lumo_zud_offline::search::StringGroupCompression>(compression));
  return d;
}

// The grouped file without its trailing descriptor, as a source.
std::unique_ptr<ByteSource> SplitSource(const std::string& file) {
  std::unique_ptr<ByteSource> source = MemoryByteSource::FromString(file);
  std::string descriptor;
  EXPECT_TRUE(SplitTrailingDescriptor(&source, &descriptor));
  return source;
}

// Gives null after a failed open; ExpectAll tests for that before it reads.
std::unique_ptr<StringSource> Open(const std::string& grouped, uint32_t compression) {
  std::unique_ptr<ByteSource> source = SplitSource(grouped);
  auto opened = OpenGroupedStringSource(Descriptor(compression), &source);
  EXPECT_TRUE(opened.ok());
  return opened.ok() ? std::move(opened.value()) : nullptr;
}

// Also reads one ordinal past the last, which has to fail; for an empty corpus that is the only
// read.
void ExpectAll(StringSource* source, const std::vector<std::string>& strings) {
  ASSERT_NE(source, nullptr);
  for (uint32_t k = 0; k < strings.size(); ++k) {
    StatusOr<std::string> got = source->Get(k);
    ASSERT_TRUE(got.ok()) << k;
    ASSERT_EQ(got.value(), strings[k]) << k;
  }
  EXPECT_FALSE(source->Get(static_cast<uint32_t>(strings.size())).ok());
}

// Assembles the little-endian value byte by byte, so `at` needs no alignment. The unsigned bytes
// keep 0x80 and above from sign-extending.
uint32_t Fixed32At(const std::string& s, size_t at) {
  const auto* b = reinterpret_cast<const uint8_t*>(s.data() + at);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// The trailer of a grouped file: (end ordinals, group offsets).
std::pair<std::vector<uint32_t>, std::vector<uint32_t>> TrailerOf(const std::string& grouped) {
  // Works backwards from the end: descriptor length, descriptor, group count, then the arrays.
  const uint32_t descriptor = Fixed32At(grouped, grouped.size() - 4);
  const size_t end = grouped.size() - 4 - descriptor;
  const uint32_t g = Fixed32At(grouped, end - 4);
  // g ends, g + 1 offsets and the count itself are 2g + 2 words, or (g + 1) * 8 bytes: 24 for two
  // groups.
  const size_t start = end - (size_t{g} + 1) * 8;
  std::vector<uint32_t> ends, offsets;
  for (uint32_t i = 0; i < g; ++i) ends.push_back(Fixed32At(grouped, start + 4 * i));
  for (uint32_t i = 0; i <= g; ++i) offsets.push_back(Fixed32At(grouped, start + 4 * (g + i)));
  return {ends, offsets};
}

// The uncompressed body of group g.
std::string GroupBody(const std::string& grouped, uint32_t g, uint32_t compression) {
  auto [ends, offsets] = TrailerOf(grouped);
  // Neighbouring offsets bound the framed group, and the size varint in front must account for
  // exactly the rest of that span.
  StringPiece bytes(grouped.data() + offsets[g], offsets[g + 1] - offsets[g]);
  uint32_t n;
  EXPECT_TRUE(ConsumeVarint32(&bytes, &n));
  EXPECT_EQ(n, bytes.size());
  std::string body;
  EXPECT_TRUE(DecompressGroup(compression, bytes, &body).ok());
  return body;
}

std::string RandomString(std::mt19937* rng, size_t length) {
  std::string s(length, '\0');
  // Ten choices: eight letters, a zero byte and 0xff, so code that stops at a zero or takes bytes
  // as text would show up.
  for (char& c : s) c = static_cast<char>("abcdefgh\0\xff"[(*rng)() % 10]);
  return s;
}

struct Corpus {
  const char* name;
  std::vector<std::string> strings;
  bool transcoded;
  bool partitioned;
  int group_size;
};

std::vector<Corpus> Corpora() {
  std::mt19937 rng(7);
  std::vector<Corpus> out;
  out.push_back({"no strings", {}, false, false, 4096});
  // An empty string still counts one byte for its length varint, so a group size of 16 closes a
  // group after 16 strings; 50 strings make groups of 16, 16, 16 and 2.
  out.push_back({"empty strings", std::vector<std::string>(50, ""), false, false, 16});
  std::vector<std::string> mixed;
  // Every fiftieth string may have up to 5999 bytes and the others up to 89, so some groups can be
  // filled by one string while others hold many.
  for (int i = 0; i < 300; ++i) mixed.push_back(RandomString(&rng, rng() % (i % 50 == 0 ? 6000 : 90)));
  out.push_back({"plain", mixed, false, false, 4096});
  out.push_back({"plain small groups", mixed, false, false, 200});
  out.push_back({"transcoded", mixed, true, false, 1000});
  out.push_back({"partitioned", mixed, true, true, 9000});
  // A group size of 1 closes the group after each value. No second value arrives to close a
  // partition, so each skip header is empty.
  out.push_back({"partitioned one per group", mixed, true, true, 1});
  return out;
}

TEST(StringSourceRoundTripTest, GroupUngroupAndGetAgree) {
  for (const Corpus& c : Corpora()) {
    for (uint32_t compression : kCompressions) {
      SCOPED_TRACE(std::string(c.name) + " compression " + std::to_string(compression));
      const std::string ungrouped = WriteUngroupedStringSource(
          c.strings, Header(c.transcoded, c.partitioned, c.group_size));
      StatusOr<std::string> grouped = GroupStringSource(ungrouped, compression);
      ASSERT_TRUE(grouped.ok());
      StatusOr<std::string> back = UngroupStringSource(grouped.value());
      ASSERT_TRUE(back.ok());
      // The exact bytes are compared, not just the strings, since header, padding and descriptor
      // have to come back too.
      EXPECT_EQ(back.value(), ungrouped);

      std::unique_ptr<StringSource> source = Open(grouped.value(), compression);
      ExpectAll(source.get(), c.strings);

      StringCache cache(1 << 20);
      // A second reader is opened because MakeCachingStringSource takes its inner source.
      std::unique_ptr<StringSource> inner = Open(grouped.value(), compression);
      auto cached = MakeCachingStringSource(&inner, &cache);
      ASSERT_TRUE(cached.ok());
      ExpectAll(cached.value().get(), c.strings);
      ExpectAll(cached.value().get(), c.strings);  // now from the cache

      for (uint32_t kind : {kEncryptionCtr, kEncryptionSegmentedGcm}) {
        SCOPED_TRACE(kind);
        const EncryptionParams params = TestEncryptionParams(kind);
        // The cipher covers the whole grouped file with its trailing descriptor, so this source is
        // handed over without SplitTrailingDescriptor.
        const std::string stored = EncryptStoredFile(grouped.value(), params);
        std::unique_ptr<ByteSource> stored_source = MemoryByteSource::FromString(stored);
        auto encrypted =
            OpenEncryptedGroupedStringSource(Descriptor(compression), params, &stored_source);
        ASSERT_TRUE(encrypted.ok());
        // A successful open takes the source and leaves the pointer null.
        EXPECT_EQ(stored_source, nullptr);
        ExpectAll(encrypted.value().get(), c.strings);

        // This ungrouper reads each group as plain, so transcoded corpora are left out. The blocks
        // of 61 bytes split fields and cipher blocks at uneven places.
        if (!c.transcoded) {
          ArrayInputStream raw(stored.data(), static_cast<int>(stored.size()), 61);
          PlainStringSourceUngrouper plain(std::make_unique<TransformingInputStream>(
              std::move(CreateDecrypter(params).value()), &raw));
          StatusOr<std::string> plain_back = DrainChunkedStream(&plain);
          ASSERT_TRUE(plain_back.ok());
          EXPECT_EQ(plain_back.value(), ungrouped);
        }
      }
    }
  }
}

TEST(StringSourceRoundTripTest, ZlibGroupsInflateWithZlibToThePlainBody) {
  std::vector<std::string> strings;
  // Lengths run from 0 to 273 in steps of 7, so both one-byte length varints (up to 126) and
  // two-byte ones (from 133) occur.
  for (int i = 0; i < 40; ++i) strings.push_back(std::string(i * 7, static_cast<char>('a' + i % 26)));
  const std::string grouped =
      GroupStringSource(WriteUngroupedStringSource(strings, Header(false, false, 500)), ZLIB)
          .value();
  auto [ends, offsets] = TrailerOf(grouped);
  // Several groups are needed to show that each body counts from its own first ordinal.
  ASSERT_GT(ends.size(), 2u);
  uint32_t first = 0;
  for (uint32_t g = 0; g < ends.size(); ++g) {
    StringPiece bytes(grouped.data() + offsets[g], offsets[g + 1] - offsets[g]);
    uint32_t n, body_size;
    ASSERT_TRUE(ConsumeVarint32(&bytes, &n));
    // Inside the frame a ZLIB group has the body size as a varint and then the zlib stream;
    // uncompress needs that size to be given its output buffer.
    ASSERT_TRUE(ConsumeVarint32(&bytes, &body_size));
    std::string body(body_size, '\0');
    uLongf length = body_size;
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(body.data()), &length,
                         reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()),
              Z_OK);
    ASSERT_EQ(length, body_size);
    std::string expected;
    // The count is the difference of two end ordinals: ends 5 and 7 would give the second group a
    // count of 2.
    AppendVarint32(&expected, ends[g] - first);
    for (uint32_t k = first; k < ends[g]; ++k) AppendVarint32(&expected, strings[k].size());
    for (uint32_t k = first; k < ends[g]; ++k) expected += strings[k];
    EXPECT_EQ(body, expected);
    first = ends[g];
  }
}

TEST(StringSourceGrouperTest, GroupBoundaries) {
  struct Case {
    const char* name;
    std::vector<std::string> strings;
    std::vector<uint32_t> ends;
  };
  // The limit is tested after a string is added. Five strings counting 1002 each reach 5010 and
  // close the first group, leaving two. In the last case "a" counts 2 and the long string 5002, so
  // both share the first group, which ends at ordinal 2, and "b" begins the second.
  const Case cases[] = {
      {"no strings", {}, {}},
      {"five 1000-byte strings close a group", std::vector<std::string>(7, std::string(1000, 'x')),
       {5, 7}},
      {"a string past group_size is a group alone",
       {"a", std::string(5000, 'y'), "b"},
       {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string grouped =
        GroupStringSource(WriteUngroupedStringSource(c.strings, Header(false, false, 4096)),
                          BLOCK_COMPRESSED)
            .value();
    auto [ends, offsets] = TrailerOf(grouped);
    EXPECT_EQ(ends, c.ends);
    // The extra offset points at the end marker, whose varint starts with four ff bytes; that is
    // why the fixed 32-bit read below sees 0xFFFFFFFF.
    ASSERT_EQ(offsets.size(), c.ends.size() + 1);
    // The last offset is the end marker's.
    EXPECT_EQ(Fixed32At(grouped, offsets.back()), 0xFFFFFFFFu);
  }
}

TEST(StringSourceGrouperTest, PartitionsOf900ByteValuesHoldThreeValues) {
  // 896 bytes behind a 4-byte length: 900 coded bytes a value.
  const std::vector<std::string> strings(12, std::string(896, 'v'));
  const std::string grouped = GroupStringSource(
      WriteUngroupedStringSource(strings, Header(true, true, 9000)), BLOCK_COMPRESSED).value();
  const std::string body = GroupBody(grouped, 0, BLOCK_COMPRESSED);
  StringPiece rest(body);
  uint32_t s;
  ASSERT_TRUE(ConsumeVarint32(&rest, &s));
  SkipHeaderProto skip;
  // Parsing does not advance `rest`, so it still starts with the s bytes of the skip header, which
  // are subtracted when the values are measured below.
  ASSERT_TRUE(skip.ParseFromArray(rest.data(), static_cast<int>(s)));
  // Ten of the twelve values fill the first group. Partitions are recorded when the fourth,
  // seventh and tenth values arrive; the tenth then closes the group and stays outside every
  // partition.
  ASSERT_EQ(skip.partitions_size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(skip.partitions(i).count(), 3);
    EXPECT_EQ(skip.partitions(i).size(), 2700);
  }
  EXPECT_EQ(rest.size() - s, 10u * 900);  // the group closes at 9,000 bytes
}

TEST(StringSourceGrouperTest, RefusesUnknownCompressionAndBadHeaders) {
  const std::string file = WriteUngroupedStringSource({"a"}, Header(false, false, 4096));
  ArrayInputStream input(file.data(), static_cast<int>(file.size()));
  // Create refuses the value without reading the stream.
  EXPECT_FALSE(StringSourceGrouper::Create(&input, 2).ok());
  // partitioned without a string format
  EXPECT_FALSE(GroupStringSource(WriteUngroupedStringSource({"a"}, Header(false, true, 4096)),
                                 ZLIB).ok());
  // truncated inside a string, inside the descriptor, and one byte after the descriptor
  EXPECT_FALSE(GroupStringSource(file.substr(0, 4), ZLIB).ok());
  EXPECT_FALSE(GroupStringSource(file.substr(0, file.size() - 1), ZLIB).ok());
  std::string padded = file;
  // The insertion point, the file size less 4 and the descriptor length, is where the descriptor
  // starts. The extra byte leaves one byte more before the length field than that field states.
  padded.insert(padded.size() - 4 - Fixed32At(file, file.size() - 4), "x");
  EXPECT_FALSE(GroupStringSource(padded, ZLIB).ok());
}

// A grouped source built by hand: header, framed groups, trailer (no descriptor).
std::string HandGrouped(const GroupedStringSourceHeaderProto& header,
                        const std::vector<std::string>& framed_groups,
                        const std::vector<uint32_t>& ends) {
  // Nothing here checks that `ends` agrees with the groups, and its size becomes the stored group
  // count, so a test can claim ordinals that a group does not hold. Without a descriptor the
  // result can be opened directly.
  std::string out;
  const std::string h = header.SerializeAsString();
  AppendVarint32(&out, static_cast<uint32_t>(h.size()));
  out += h;
  std::vector<uint32_t> offsets;
  for (const std::string& g : framed_groups) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    out += g;
  }
  // The end marker's position, which closes the last group's span.
  offsets.push_back(static_cast<uint32_t>(out.size()));
  AppendVarint32(&out, 0xFFFFFFFF);
  while (out.size() % 4 != 0) out.push_back('\0');
  for (uint32_t e : ends) AppendFixed32(&out, e);
  for (uint32_t o : offsets) AppendFixed32(&out, o);
  AppendFixed32(&out, static_cast<uint32_t>(ends.size()));
  return out;
}

// Frames a body as the grouper does: the compressed size as a varint, then the compressed bytes.
std::string Frame(const std::string& body) {
  std::string compressed, out;
  EXPECT_TRUE(CompressGroup(BLOCK_COMPRESSED, body, &compressed).ok());
  AppendVarint32(&out, static_cast<uint32_t>(compressed.size()));
  return out + compressed;
}

// The plain group layout, with count and lengths ahead of the bytes: "a", "b", "c" give 03 01 01
// 01 and then abc.
std::string PlainBody(const std::vector<std::string>& strings) {
  std::string out;
  AppendVarint32(&out, static_cast<uint32_t>(strings.size()));
  for (const auto& s : strings) AppendVarint32(&out, static_cast<uint32_t>(s.size()));
  for (const auto& s : strings) out += s;
  return out;
}

// `with_format` set to false sets the transcoded flag while the kept header has no string format,
// a pair that opening has to refuse. Compression stays unset in this header.
GroupedStringSourceHeaderProto GroupedHeader(bool transcoded, bool partitioned,
                                             bool with_format = true) {
  GroupedStringSourceHeaderProto h;
  h.set_ungrouped_header(Header(transcoded && with_format, false, 4096).SerializeAsString());
  if (transcoded) h.set_transcoded(true);
  if (partitioned) h.set_partitioned(true);
  return h;
}

StatusOr<std::unique_ptr<StringSource>> OpenBytes(const std::string& bytes) {
  std::unique_ptr<ByteSource> source = MemoryByteSource::FromString(bytes);
  auto opened = OpenGroupedStringSource(Descriptor(BLOCK_COMPRESSED), &source);
  // Ownership is taken only on success.
  EXPECT_EQ(source == nullptr, opened.ok());
  return opened;
}

TEST(GroupedStringSourceTest, FindsGroupAndPosition) {
  const std::string bytes = HandGrouped(
      GroupedHeader(false, false),
      {Frame(PlainBody({"a", "b", "c"})), Frame(PlainBody({"d", "e"}))}, {3, 5});
  auto source = std::move(OpenBytes(bytes).value());
  // End ordinals 3 and 5 put ordinals 0 to 2 in the first group and 3 to 4 in the second, so 3 is
  // position 0 there and 5 is past the end.
  EXPECT_EQ(source->Get(3).value(), "d");
  EXPECT_EQ(source->Get(4).value(), "e");
  EXPECT_FALSE(source->Get(5).ok());
}

// The group read last is kept decompressed: reads in any order, repeated reads and a damaged
// group between good ones answer as fresh reads would.
TEST(GroupedStringSourceTest, AnyReadOrderAnswersAsFreshReads) {
  // The third group's frame is consistent, three bytes as its size says, but they do not
  // decompress. So ordinal 5 is in range and still fails.
  const std::string bytes = HandGrouped(
      GroupedHeader(false, false),
      {Frame(PlainBody({"a", "b", "c"})), Frame(PlainBody({"d", "e"})), "\x03zzz"}, {3, 5, 6});
  auto source = std::move(OpenBytes(bytes).value());
  // The order changes groups, comes back, repeats a read within a group, and reads the damaged
  // group twice in a row. A good read follows each failure, so a failed group must not be left
  // behind as the current one; 6 is past the last ordinal.
  const std::vector<std::pair<uint32_t, const char*>> reads = {
      {0, "a"}, {3, "d"}, {1, "b"}, {4, "e"}, {4, "e"}, {2, "c"}, {5, nullptr},
      {3, "d"}, {5, nullptr}, {5, nullptr}, {0, "a"}, {6, nullptr}, {2, "c"}};
  for (const auto& [index, expected] : reads) {
    SCOPED_TRACE(index);
    StatusOr<std::string> got = source->Get(index);
    if (expected == nullptr) {
      EXPECT_FALSE(got.ok());
    } else {
      ASSERT_TRUE(got.ok());
      EXPECT_EQ(got.value(), expected);
    }
  }
}

TEST(GroupedStringSourceTest, RejectsDamagedGroups) {
  // The size says 10 while the offsets leave 12 bytes after it, so frame and trailer disagree.
  std::string ten_in_twelve;
  AppendVarint32(&ten_in_twelve, 10);
  ten_in_twelve += std::string(12, 'z');
  struct Case {
    const char* name;
    std::vector<std::string> groups;
    uint32_t index;
  };
  // The literal with three lengths is split before "abc" because a, b and c are hex digits and
  // would be read as part of the \x05 escape.
  const Case cases[] = {
      {"varint of 10 in a 12-byte group", {ten_in_twelve}, 0},
      {"count 2 at position 2", {Frame(PlainBody({"a", "b"}))}, 2},
      {"lengths past the body", {Frame("\x02\x05\x05" "abc")}, 0},
      {"count 0", {Frame(std::string(1, '\0'))}, 0},
      {"not compressed data", {"\x03zzz"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The end ordinal is 3 in each case, so the ordinals asked for are in range and the failure
    // has to come from the group. Opening succeeds because the damage lies in the group bytes and
    // not in the header or trailer.
    auto source = OpenBytes(HandGrouped(GroupedHeader(false, false), c.groups, {3}));
    ASSERT_TRUE(source.ok());
    EXPECT_FALSE(source.value()->Get(c.index).ok());
  }
}

TEST(GroupedStringSourceTest, PartitionsAreSkippedWhole) {
  std::vector<std::string> values;
  // With the 4-byte length these values take 25 bytes each, so four make the first partition's
  // 100; the 16-byte ones take 20 each and make 80. "last" follows the two partitions and is
  // listed in neither.
  for (int i = 0; i < 4; ++i) values.push_back(std::string(21, static_cast<char>('a' + i)));
  for (int i = 4; i < 8; ++i) values.push_back(std::string(16, static_cast<char>('a' + i)));
  values.push_back("last");
  SkipHeaderProto skip;
  auto* p = skip.add_partitions();
  p->set_count(4);
  p->set_size(100);
  p = skip.add_partitions();
  p->set_count(4);
  p->set_size(80);
  std::string body;
  const std::string s = skip.SerializeAsString();
  AppendVarint32(&body, static_cast<uint32_t>(s.size()));
  body += s;
  auto encoder = std::move(MakeStringEncoder(PrefixLength(Fixed(4))).value());
  for (const auto& v : values) ASSERT_TRUE(encoder->Encode(v, &body).ok());
  auto source =
      std::move(OpenBytes(HandGrouped(GroupedHeader(true, true), {Frame(body)}, {9})).value());
  // Ordinal 8 lies behind both partitions, 4 + 4 values and 180 bytes on; ordinal 5 lies behind
  // the first and is the second value after it.
  for (uint32_t k = 0; k < values.size(); ++k) EXPECT_EQ(source->Get(k).value(), values[k]);

  // A partition that claims more bytes than the group holds.
  skip.mutable_partitions(1)->set_size(100000);
  std::string bad;
  const std::string bad_skip = skip.SerializeAsString();
  AppendVarint32(&bad, static_cast<uint32_t>(bad_skip.size()));
  // Leaves off the old skip header and its one-byte size, keeping the coded values as they were.
  bad += bad_skip + body.substr(1 + s.size());
  auto damaged =
      std::move(OpenBytes(HandGrouped(GroupedHeader(true, true), {Frame(bad)}, {9})).value());
  // Ordinal 3 is in the first partition, so the wrong size of the second does not matter to it.
  // Ordinal 8 has to pass over both.
  EXPECT_EQ(damaged->Get(3).value(), values[3]);
  EXPECT_FALSE(damaged->Get(8).ok());
}

TEST(GroupedStringSourceTest, OpenRejects) {
  const std::string good = HandGrouped(GroupedHeader(false, false),
                                       {Frame(PlainBody({"a"})), Frame(PlainBody({"b"}))}, {1, 2});
  ASSERT_TRUE(OpenBytes(good).ok());
  std::string huge_count = good;
  // These bytes read as 0x0fffffff groups, whose trailer would take (g + 1) * 8 = 2^31 bytes, far
  // more than the file has.
  huge_count.replace(huge_count.size() - 4, 4, "\xff\xff\xff\x0f");
  std::string descending = good;  // offsets of groups 1 and 2 swapped
  // Start of the three offsets, 12 bytes in front of the 4-byte count; the two end ordinals are
  // the 8 bytes before that.
  const size_t offsets = good.size() - 4 - 12;
  descending.replace(offsets + 4, 4, good.substr(offsets + 8, 4));
  descending.replace(offsets + 8, 4, good.substr(offsets + 4, 4));
  std::string past_end = good;
  // The explicit length 4 is needed because the literal contains zero bytes, at which a plain C
  // string would end.
  past_end.replace(offsets + 8, 4, "\xff\x00\x00\x00", 4);
  std::string ordinals_down = good;
  // Turns the ends 1, 2 into 2, 1.
  ordinals_down.replace(good.size() - 4 - 12 - 8, 8, std::string("\x02\0\0\0\x01\0\0\0", 8));
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"7 bytes", good.substr(0, 7)},
      {"trailer before the start", huge_count},
      {"descending offsets", descending},
      {"offset past the trailer", past_end},
      {"descending ordinals", ordinals_down},
      {"partitioned without transcoded",
       HandGrouped(GroupedHeader(false, true), {Frame(PlainBody({"a"}))}, {1})},
      {"transcoded without a format",
       HandGrouped(GroupedHeader(true, false, false), {Frame(PlainBody({"a"}))}, {1})},
      {"header longer than the source", "\x7f" + good.substr(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(OpenBytes(c.bytes).ok());
  }
  // An unknown compression in the descriptor is refused even for a valid file, and the caller
  // keeps the source.
  std::unique_ptr<ByteSource> source = MemoryByteSource::FromString(good);
  EXPECT_FALSE(OpenGroupedStringSource(Descriptor(7), &source).ok());
  EXPECT_NE(source, nullptr);
}

TEST(StringSourceUngrouperTest, FlagsAndTrailerChecks) {
  const std::string grouped =
      GroupStringSource(WriteUngroupedStringSource({"ab", "cd"}, Header(false, false, 4096)),
                        BLOCK_COMPRESSED)
          .value();
  // partitioned set but transcoded clear, with a grouped descriptor.
  std::string flagged = HandGrouped(GroupedHeader(false, true), {Frame(PlainBody({"ab", "cd"}))},
                                    {2});
  // The stored ungrouped descriptor is copied out without being parsed, so arbitrary bytes such as
  // "old" will do.
  FeatureSourceDescriptorProto grouped_descriptor;
  grouped_descriptor.mutable_format()
      ->mutable_proto_feature_source()
      ->mutable_string_source()
      ->mutable_grouped()
      ->set_ungrouped_descriptor("old");
  ASSERT_TRUE(AppendTrailingDescriptor(grouped_descriptor.SerializeAsString(), &flagged).ok());
  // The trailer and the descriptor are valid here, so the refusal comes from the partitioned flag
  // standing without transcoded.
  EXPECT_FALSE(UngroupStringSource(flagged).ok());

  // The plain ungrouper does not look at the flags.
  const EncryptionParams params = TestEncryptionParams(kEncryptionCtr);
  const std::string stored = EncryptStoredFile(flagged, params);
  ArrayInputStream raw(stored.data(), static_cast<int>(stored.size()));
  PlainStringSourceUngrouper plain(
      std::make_unique<TransformingInputStream>(std::move(CreateDecrypter(params).value()), &raw));
  StatusOr<std::string> plain_back = DrainChunkedStream(&plain);
  ASSERT_TRUE(plain_back.ok());
  std::string expected;
  const std::string ungrouped_header = Header(false, false, 4096).SerializeAsString();
  AppendVarint32(&expected, static_cast<uint32_t>(ungrouped_header.size()));
  // Each value stands behind its one-byte length, followed by the five-byte end marker. The
  // literals are split so that "ab" and "cd" are not read as further hex digits of \x02.
  expected += ungrouped_header + "\x02" "ab" "\x02" "cd" "\xff\xff\xff\xff\x0f";
  while (expected.size() % 4 != 0) expected.push_back('\0');
  // "old" comes back framed with its length 3 as four little-endian bytes; the size 7 keeps the
  // zero bytes in the string.
  expected += std::string("old\x03\0\0\0", 7);
  EXPECT_EQ(plain_back.value(), expected);

  // A stored group count that differs from the groups read.
  std::string miscounted = grouped;
  // The group count sits directly before the descriptor, so its place is found from the descriptor
  // length at the end of the file.
  const size_t count_at = grouped.size() - 4 - Fixed32At(grouped, grouped.size() - 4) - 4;
  // Two short strings fit in one group, so the true count is 1; changing the low byte makes the
  // trailer claim 2.
  miscounted[count_at] = 2;
  EXPECT_FALSE(UngroupStringSource(miscounted).ok());
  // A descriptor without the grouped part.
  std::string no_grouped = grouped.substr(0, count_at + 4);
  FeatureSourceDescriptorProto descriptor;
  descriptor.mutable_format()->mutable_proto_feature_source()->mutable_string_source();
  ASSERT_TRUE(AppendTrailingDescriptor(descriptor.SerializeAsString(), &no_grouped).ok());
  EXPECT_FALSE(UngroupStringSource(no_grouped).ok());
}

TEST(PlainStringSourceUngrouperTest, FailsWhenTheDecryptingStreamFails) {
  const std::string grouped =
      GroupStringSource(WriteUngroupedStringSource({"ab", "cd"}, Header(false, false, 4096)),
                        ZLIB)
          .value();
  const EncryptionParams params = TestEncryptionParams(kEncryptionSegmentedGcm);
  std::string stored = EncryptStoredFile(grouped, params);
  // The groups and trailer may already have been deciphered when the damage is met, so the failure
  // has to surface at the end of the stream.
  stored[stored.size() - 1] ^= 1;  // breaks the last segment's tag
  ArrayInputStream raw(stored.data(), static_cast<int>(stored.size()));
  PlainStringSourceUngrouper plain(
      std::make_unique<TransformingInputStream>(std::move(CreateDecrypter(params).value()), &raw));
  EXPECT_FALSE(DrainChunkedStream(&plain).ok());
}

TEST(TrailingDescriptorTest, SplitAppendAndRead) {
  struct SplitCase {
    const char* name;
    std::string file;
    bool ok;
    std::string descriptor;
    int64_t rest;
  };
  std::string long_descriptor(5000, 'd');
  std::string long_file = "xy";
  ASSERT_TRUE(AppendTrailingDescriptor(long_descriptor, &long_file).ok());
  // The framing is the descriptor followed by its length as four little-endian bytes. "ab" with
  // length 3 claims one byte more than the file has in front of the field, and `rest` is the size
  // left once descriptor and length are split off.
  const SplitCase split_cases[] = {
      {"zero length", std::string("abcd\0\0\0\0", 8), true, "", 4},
      {"short descriptor", std::string("ab" "cd\x02\0\0\0", 8), true, "cd", 2},
      {"longer than the tail read", long_file, true, long_descriptor, 2},
      {"3 bytes", std::string("\0\0\0", 3), false, "", 0},
      {"length past the start", std::string("ab\x03\0\0\0", 6), false, "", 0},
      {"huge length", std::string("ab\xff\xff\xff\xff", 6), false, "", 0},
  };
  for (const SplitCase& c : split_cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ByteSource> source = MemoryByteSource::FromString(c.file);
    // After a failed split the source must be the same object as before, so its address is kept
    // for comparison.
    ByteSource* before = source.get();
    std::string descriptor;
    ASSERT_EQ(SplitTrailingDescriptor(&source, &descriptor), c.ok);
    if (!c.ok) {
      EXPECT_EQ(source.get(), before);
      continue;
    }
    EXPECT_EQ(descriptor, c.descriptor);
    EXPECT_EQ(source->Size(), c.rest);
  }

  std::string out = "a";
  // An empty descriptor still gets its length field, four zero bytes.
  ASSERT_TRUE(AppendTrailingDescriptor("", &out).ok());
  EXPECT_EQ(out, std::string("a\0\0\0\0", 5));

  struct ReadCase {
    std::string stream;
    bool ok;
  };
  // The stream must hold exactly one framed descriptor: three bytes before a length of 3 pass,
  // while four or two bytes before it fail, as does a stream shorter than the length field.
  for (const ReadCase& c : {ReadCase{std::string("xyz\x03\0\0\0", 7), true},
                            ReadCase{std::string("wxyz\x03\0\0\0", 8), false},
                            ReadCase{std::string("\x01\0\0", 3), false},
                            ReadCase{std::string("\0\0\0\0", 4), true},
                            ReadCase{std::string("xy\x03\0\0\0", 6), false}}) {
    // Blocks of 2 bytes split the 4-byte length across reads.
    ArrayInputStream input(c.stream.data(), static_cast<int>(c.stream.size()), 2);
    std::string descriptor;
    EXPECT_EQ(ReadTrailingDescriptor(&input, &descriptor).ok(), c.ok);
  }
}

// Answers "s<index>", fails for indexes in `failing` once each, counts its calls.
class CountingSource : public StringSource {
 public:
  explicit CountingSource(std::string prefix) : prefix_(std::move(prefix)) {}
  // Failed calls are counted too. erase returns how many entries it removed, so an index in
  // fail_once fails on its first call and answers from the second on.
  StatusOr<std::string> Get(uint32_t index) override {
    ++calls[index];
    if (fail_once.erase(index) > 0) return Status(kCodeFailure, 0);
    return prefix_ + std::to_string(index);
  }
  std::map<uint32_t, int> calls;
  std::set<uint32_t> fail_once;

 private:
  std::string prefix_;
};

TEST(CachingStringSourceTest, AsksOncePerIndexAndStoresNoFailure) {
  // Declared before the sources that use it, so it is destroyed after them.
  StringCache cache(1 << 16);
  auto a_inner = std::make_unique<CountingSource>("a");
  auto b_inner = std::make_unique<CountingSource>("b");
  // The raw pointers keep the counters in reach after ownership moves into the caching sources;
  // they hold as long as `a` and `b` live.
  CountingSource* a_counts = a_inner.get();
  CountingSource* b_counts = b_inner.get();
  a_counts->fail_once = {2};
  std::unique_ptr<StringSource> a_owned = std::move(a_inner);
  std::unique_ptr<StringSource> b_owned = std::move(b_inner);
  auto a = std::move(MakeCachingStringSource(&a_owned, &cache).value());
  auto b = std::move(MakeCachingStringSource(&b_owned, &cache).value());
  for (int round = 0; round < 3; ++round) {
    for (uint32_t k = 0; k < 4; ++k) {
      StatusOr<std::string> got = a->Get(k);
      if (round == 0 && k == 2) {
        EXPECT_FALSE(got.ok());
        // Also skips b's read of ordinal 2 in this round, so b is first asked for it in round 1.
        continue;
      }
      EXPECT_EQ(got.value(), "a" + std::to_string(k));
      EXPECT_EQ(b->Get(k).value(), "b" + std::to_string(k));  // its own id, its own entries
    }
  }
  for (uint32_t k = 0; k < 4; ++k) {
    // Ordinal 2 reaches a's inner source twice: the failure in round 0 is not cached, the answer
    // in round 1 is, and round 2 comes from the cache.
    EXPECT_EQ(a_counts->calls[k], k == 2 ? 2 : 1) << k;
    EXPECT_EQ(b_counts->calls[k], 1) << k;
  }
  // Four ordinals for each of two source ids; equal ordinals do not overwrite each other.
  EXPECT_EQ(cache.size(), 8u);
  std::unique_ptr<StringSource> none = std::make_unique<CountingSource>("c");
  EXPECT_FALSE(MakeCachingStringSource(&none, nullptr).ok());
}

}  // namespace
}  // namespace zud
