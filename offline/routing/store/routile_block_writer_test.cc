/*
 * Runs the block writer against in-memory payload files and checks both the slice records and the
 * stored bytes, which OpenSlice turns back into the original block. Tile bundles a header, two
 * files and a context for one tile build. The tests cover a table of encryption kinds and
 * compression requests, the xz stream header, counter-mode encryptors that outlive a tile, and the
 * failures with their codes.
 */
#include "offline/routing/store/routile_block_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

#include "offline/common/io/compression_oracles.h"
#include "offline/common/io/encryption_params.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/common/io/zlib_util.h"
#include "offline/routing/store/detail_codes.h"
#include "offline/common/io/detail_codes.h"
#include "offline/routing/store/memory_tile_data_file_writer.h"
#include "offline/routing/store/slice_oracle.h"

namespace zud {
namespace {

using lumo_zud_offline::routing::RCellHeader;
using lumo_zud_offline::routing::RCellSliceProto;

// A slice that cannot be opened is reported here without ending the test; the caller then compares
// against an empty string.
std::string OpenSlice(const RCellHeader& header, const RCellSliceProto& slice,
                      const std::string& file) {
  std::optional<std::string> plain = OpenSliceWithOracles(header, slice, file);
  EXPECT_TRUE(plain.has_value());
  return plain.value_or("");
}

// A payload file past the counter-mode stream's range.
class HugeFile : public MemoryTileDataFileWriter {
 public:
  // Sets the length alone, without storing that much data, because the length is what the
  // encryptor is told to seek to.
  HugeFile() { length_ = int64_t{1} << 37; }
};

// The context points at the members of the same object, so a copied or moved Tile would still
// write through the original.
struct Tile {
  RCellHeader header;
  MemoryTileDataFileWriter files[2];
  SliceWriterContext context;

  explicit Tile(int32_t kind) {
    context.encryption_kind = kind;
    context.header = &header;
    context.writers[0] = &files[0];
    context.writers[1] = &files[1];
  }
  // The block is taken by value because the writer overwrites it; the caller keeps its own for
  // comparison.
  Status Write(std::string block, int32_t file_index, int32_t compression) {
    return WriteRoutileBlock(&context, &block, file_index, compression);
  }
};

// 120 random bytes five times: deflates to well over 100 bytes, so it saves less than 500.
std::string Repeated600() {
  std::string unit = SampleData(120, 7);
  // 131 is odd, so the mapping is one-to-one modulo 256 and distinct bytes stay distinct: 97
  // becomes 12724, which is 180 as a byte.
  for (char& c : unit) c = static_cast<char>(c * 131 + 17);
  std::string block;
  // The 600 bytes exceed the 526.3 threshold, so compression is really tried.
  for (int i = 0; i < 5; ++i) block += unit;
  return block;
}

TEST(WriteRoutileBlockTest, SliceRecordsAsTabulated) {
  const std::string zeros(10000, '\0');
  const std::string sample = SampleData(20000, 3);
  const std::string repeated = Repeated600();
  const size_t deflated = DeflateToString(reinterpret_cast<const uint8_t*>(repeated.data()),
                                          repeated.size()).size();
  // These bounds make sure the case tests the saving rule alone: more than 100 bytes out of 600
  // saves less than 500, and fewer than 300 is a ratio under 0.5, well within the ratio limit.
  ASSERT_GT(deflated, 100u);
  ASSERT_LT(deflated, 300u);
  struct Case {
    const char* name;
    int32_t kind;
    std::string block;
    int32_t file_index;
    int32_t request;
    int32_t compression;  // expected
    bool crc;
    int64_t overhead;     // stored bytes beyond the block, when uncompressed
  } cases[] = {
      {"500 bytes stay plain", kEncryptionCtr, std::string(500, 'a'), 0, kSliceZlib,
       kSliceStored, true, 0},
      {"zeros deflate", kEncryptionNone, zeros, 0, kSliceZlib, kSliceZlib, false, 0},
      {"zeros in xz", kEncryptionCtr, zeros, 1, kSliceXz, kSliceXz, false, 0},
      {"saving below 500 stays plain", kEncryptionNone, repeated, 0, kSliceZlib, kSliceStored,
       true, 0},
      {"kind 2 plain adds a tag", kEncryptionSegmentedGcm, std::string(400, 'b'), 1, kSliceXz,
       kSliceStored, false, 16},
      {"kind 2 compressed", kEncryptionSegmentedGcm, sample, 0, kSliceXz, kSliceXz, false, 0},
      {"kind 1 compressed in file 1", kEncryptionCtr, sample, 1, kSliceZlib, kSliceZlib, false,
       0},
  };
  for (const Case& c : cases) {
    Tile tile(c.kind);
    ASSERT_TRUE(tile.Write(c.block, c.file_index, c.request).ok()) << c.name;
    ASSERT_EQ(tile.header.slice_size(), 1) << c.name;
    const RCellSliceProto& slice = tile.header.slice(0);
    // Index 0 must be absent from the record and still read back as 0 through the field's default.
    EXPECT_EQ(slice.has_file_index(), c.file_index == 1) << c.name;
    EXPECT_EQ(slice.file_index(), c.file_index) << c.name;
    EXPECT_EQ(slice.start_offset(), 0) << c.name;
    EXPECT_EQ(slice.end_offset(), tile.files[c.file_index].length()) << c.name;
    EXPECT_EQ(slice.compression(), c.compression) << c.name;
    EXPECT_EQ(slice.has_compression(), c.compression != kSliceStored) << c.name;
    EXPECT_EQ(slice.has_uncompressed_size(), c.compression != kSliceStored) << c.name;
    if (c.compression != kSliceStored) {
      EXPECT_EQ(slice.uncompressed_size(), static_cast<int64_t>(c.block.size())) << c.name;
    } else {
      // For example, 400 plain bytes under kind 2 end at offset 416.
      EXPECT_EQ(slice.end_offset(), static_cast<int64_t>(c.block.size()) + c.overhead) << c.name;
    }
    EXPECT_EQ(slice.has_crc32(), c.crc) << c.name;
    EXPECT_EQ(slice.has_slice_key(), c.kind == kEncryptionSegmentedGcm) << c.name;
    // Kind 1 stores the keys of both files although just one file was written.
    EXPECT_EQ(tile.header.file_key_size(), c.kind == kEncryptionCtr ? 2 : 0) << c.name;
    EXPECT_EQ(OpenSlice(tile.header, slice, tile.files[c.file_index].data()), c.block) << c.name;
  }
}

TEST(WriteRoutileBlockTest, XzStreamsCarryCrc64) {
  const std::string sample = SampleData(5000, 11);
  const std::string xz = XzCompressBlock(sample.data(), sample.size());
  ASSERT_GT(xz.size(), 12u);
  // The literal is split because \xFD followed by 7 would be read as one longer hex escape, and
  // the explicit length keeps the final zero byte of the magic.
  EXPECT_EQ(xz.substr(0, 6), std::string("\xFD" "7zXZ\0", 6));
  EXPECT_EQ(xz[7], 0x04);  // stream flags: CRC-64
}

// The second tile of a kind-1 transaction appends to files whose encryptors already run: it
// stores the same keys, and its slices open at their offsets with them.
TEST(WriteRoutileBlockTest, KindOneReusesTheFileEncryptorsAcrossTiles) {
  // File 0 starts with 1000 bytes written before any encryptor existed, so its key stream has to
  // begin at 1000 rather than 0.
  MemoryTileDataFileWriter files[2] = {MemoryTileDataFileWriter(std::string(1000, 'x')),
                                       MemoryTileDataFileWriter()};
  RCellHeader first, second;
  SliceWriterContext context;
  context.encryption_kind = kEncryptionCtr;
  context.writers[0] = &files[0];
  context.writers[1] = &files[1];
  context.header = &first;
  std::string block = SampleData(700, 1);
  ASSERT_TRUE(WriteRoutileBlock(&context, &block, 0, kSliceXz).ok());
  block = "second block of the first tile";
  ASSERT_TRUE(WriteRoutileBlock(&context, &block, 1, kSliceXz).ok());
  EXPECT_EQ(first.file_key_size(), 2);
  EXPECT_EQ(first.slice(0).start_offset(), 1000);

  context.header = &second;
  // Without this reset the second header would get no keys, as the writer would take them for
  // stored.
  context.keys_stored = false;
  block = "first block of the second tile";
  ASSERT_TRUE(WriteRoutileBlock(&context, &block, 0, kSliceXz).ok());
  ASSERT_EQ(second.file_key_size(), 2);
  EXPECT_EQ(second.file_key(0), first.file_key(0));
  EXPECT_EQ(second.file_key(1), first.file_key(1));
  EXPECT_NE(first.file_key(0), first.file_key(1));
  EXPECT_EQ(OpenSlice(first, first.slice(0), files[0].data()), SampleData(700, 1));
  EXPECT_EQ(OpenSlice(first, first.slice(1), files[1].data()), "second block of the first tile");
  // The slice written to file 1 in between does not move file 0, so the two slices there are
  // adjacent.
  EXPECT_EQ(second.slice(0).start_offset(), first.slice(0).end_offset());
  EXPECT_EQ(OpenSlice(second, second.slice(0), files[0].data()),
            "first block of the second tile");
}

TEST(WriteRoutileBlockTest, FailuresKeepTheSliceRecordAndTheirCodes) {
  {
    Tile tile(kEncryptionNone);
    tile.files[1].FailWrites(true);
    Status status = tile.Write("abc", 1, kSliceXz);
    EXPECT_EQ(status.logged_code(), kStorePayloadAppendFailed);
    EXPECT_EQ(tile.header.slice_size(), 1);
    // The record stays in the header, but the file has not grown.
    EXPECT_EQ(tile.files[1].length(), 0);
  }
  {
    // A fresh tile whose header already holds keys.
    Tile tile(kEncryptionCtr);
    tile.header.add_file_key("0123456789abcdef");
    Status status = tile.Write("abc", 0, kSliceXz);
    EXPECT_TRUE(status.IsError());
    EXPECT_EQ(status.logged_code(), 0);
  }
  {
    // A cipher position that no longer matches the file's length.
    Tile tile(kEncryptionCtr);
    ASSERT_TRUE(tile.Write("abc", 0, kSliceXz).ok());
    MemoryTileDataFileWriter* file = &tile.files[0];
    // Written past the encryptor: the file is now 5 bytes long while the cipher stands at 3.
    ASSERT_TRUE(file->Write("zz", 2));
    Status status = tile.Write("def", 0, kSliceXz);
    EXPECT_TRUE(status.IsError());
    EXPECT_EQ(status.logged_code(), 0);
  }
  {
    // The key stream cannot reach the file's end: the cipher's error comes back unchanged.
    HugeFile huge;
    Tile tile(kEncryptionCtr);
    // The block goes to file 0, yet the call fails, because the first kind-1 slice prepares the
    // encryptors of both files.
    tile.context.writers[1] = &huge;
    Status status = tile.Write("abc", 0, kSliceXz);
    EXPECT_EQ(status.logged_code(), kCipherOutOfRange);
  }
  // Kind 1 draws file keys and kind 2 a slice key; both do so before the append, so the payload
  // file must stay empty.
  for (int32_t kind : {kEncryptionCtr, kEncryptionSegmentedGcm}) {
    // The random source fails: its error comes back unchanged.
    FaultInjectingSystemCalls fake;
    SystemCalls::Holder holder{&fake};
    fake.FailAlways(SysCall::kOpen, EACCES);
    Tile tile(kind);
    tile.context.random = &holder;
    Status status = tile.Write("abc", 0, kSliceXz);
    EXPECT_TRUE(status.IsError()) << kind;
    EXPECT_EQ(tile.files[0].length(), 0) << kind;
  }
}

}  // namespace
}  // namespace zud
