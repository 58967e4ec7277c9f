/*
 * Runs PaintTileStore on real files in a temporary directory. The files come from a C++ builder
 * and from a Python script, which can also damage them in a named way, and the fixture stores them
 * under the name the store derives from a resource id. In the generated files each tile's payload
 * is its own name, so a tile returned for the wrong key shows up at once. Apart from the returned
 * tiles and codes, the tests look at which files have cached metadata, since a refused file must
 * not get in.
 */
#include "offline/paint/paint_tile_store.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/detail_codes.h"
#include "offline/paint/paint_detail_codes.h"
#include "offline/paint/paint_file_names.h"
#include "offline/paint/paint_index_table.h"
#include "offline/paint/testing/frustum_test_files.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::OfflineTileFrustumMetadata;
using ::lumo_zud_offline::paint::TileFrustumId;

// The store is created without encryption. Encrypted cases are sealed by the Store helper instead,
// which works because reading follows the resource's key and not the store's own setting.
class PaintTileStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    store_ = std::make_unique<PaintTileStore>(
        std::make_unique<LocalDirectory>(dir_.path(), SystemCalls::Default()), false);
  }

  // Stores `bytes` as the file of resource `id`, sealed when `encrypted`.
  OfflinePaintFrustumResource Store(const std::string& id, const std::string& bytes,
                                    bool encrypted = false) {
    OfflinePaintFrustumResource resource;
    resource.set_resource_id(id);
    std::string name;
    // The same encoding that DeleteFrustum applies, so a test can delete by id what it stored
    // here.
    EXPECT_TRUE(Base32EncodeChecked(id, &name).ok());
    resource.set_file_name(name);
    std::string stored = bytes;
    if (encrypted) {
      StatusOr<SealedFrustumFile> sealed = SealFrustumFile(bytes);
      EXPECT_TRUE(sealed.ok());
      stored = sealed.value().bytes;
      resource.set_encryption_key(sealed.value().key_material);
      resource.set_encryption_type(OfflinePaintFrustumResource::AES_GCM_SEGMENTED);
    }
    EXPECT_TRUE(dir_.WriteFile(name, stored));
    return resource;
  }

  // The file that write_frustum_file.py writes for the arguments.
  std::string PythonFile(const std::string& args) {
    // The output path and arguments are joined into one shell command, so spaces in `args`
    // separate the script's arguments. A non-zero exit fails the test and prints the command.
    const std::string out = dir_.PathOf("python.out");
    const std::string command =
        std::string("/usr/bin/python3 ") + ZUD_FRUSTUM_FILE_WRITER + " " + out + " " + args;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::string bytes;
    EXPECT_TRUE(dir_.ReadFile("python.out", &bytes));
    return bytes;
  }

  // Reads every tile of the frustum and checks that each group comes back whole, in order,
  // with every tile's bytes as `expected` gives them.
  void ExpectEveryTile(const OfflinePaintFrustumResource& resource, const TileFrustumId& id,
                       int32_t tiles_per_group, const std::set<int>& empty_groups = {}) {
    // The expected grouping is built from the id and group size and not from the file's metadata,
    // so wrong metadata in the file cannot hide itself.
    StatusOr<PaintIndexTable> table = PaintIndexTable::BuildUniform(id, tiles_per_group);
    ASSERT_TRUE(table.ok());
    for (int g = 0; g < table.value().group_count(); ++g) {
      // Each tile of a group serves as the key in turn, and each must bring back the whole group,
      // not just itself.
      for (int32_t j = 0; j < table.value().BlockItemCount(g); ++j) {
        TileCoordinateProto key;
        ASSERT_TRUE(table.value().GetItem(g, j, &key));
        PaintTileList tiles;
        const Status status = store_->ReadTileGroup(resource, key, &tiles);
        ASSERT_TRUE(status.ok()) << TileName(key) << " " << status.ToString();
        ASSERT_EQ(static_cast<int32_t>(tiles.size()), table.value().BlockItemCount(g));
        for (int32_t t = 0; t < static_cast<int32_t>(tiles.size()); ++t) {
          TileCoordinateProto expected;
          table.value().GetItem(g, t, &expected);
          EXPECT_EQ(TileName(tiles[t].first), TileName(expected));
          // Groups listed in `empty_groups` must still name their tiles, but with empty payloads.
          EXPECT_EQ(tiles[t].second, empty_groups.count(g) ? "" : TileName(expected));
        }
      }
    }
  }

  // Declared before store_, so the store is destroyed while its directory still exists.
  TempDirectory dir_;
  std::unique_ptr<PaintTileStore> store_;
};

// The frustum is rooted at tile (10, 5, 7) and has levels 10, 11 and 12, which hold 1, 4 and 16
// tiles. Four files, each read plain and sealed, make eight resources.
TEST_F(PaintTileStoreTest, ReadsEveryTileOfFilesFromBothWriters) {
  const TileFrustumId id = MakeFrustumId(10, 5, 7, {10, 11, 12});
  FrustumFileSpec with_sizes;
  with_sizes.id = id;
  with_sizes.tiles_per_group = 3;
  with_sizes.group_sizes = true;
  const struct {
    const char* name;
    std::string bytes;
    int32_t tiles_per_group;
  } files[] = {
      {"record writer", BuildFrustumFile(id, 4), 4},
      {"record writer with group sizes", BuildFrustumFile(with_sizes), 3},
      {"python writer", PythonFile("10 5 7 10,11,12 4"), 4},
      {"python writer, lists unpacked", PythonFile("10 5 7 10,11,12 5 unpacked"), 5},
  };
  int n = 0;
  for (const auto& file : files) {
    for (bool encrypted : {false, true}) {
      SCOPED_TRACE(std::string(file.name) + (encrypted ? ", encrypted" : ", plain"));
      ASSERT_FALSE(file.bytes.empty());
      // The counter gives each resource its own file name. With a shared name, the metadata cache
      // would answer for the file stored before.
      const OfflinePaintFrustumResource resource =
          Store("frustum " + std::to_string(n++), file.bytes, encrypted);
      ExpectEveryTile(resource, id, file.tiles_per_group);
    }
  }
}

TEST_F(PaintTileStoreTest, AGroupWithoutRecordGivesEmptyTiles) {
  const TileFrustumId id = MakeFrustumId(4, 1, 2, {4, 5, 6});
  FrustumFileSpec spec;
  spec.id = id;
  // The two gaps lie between groups that do have records, so the test also shows that a missing
  // record does not shift its neighbours' payloads.
  spec.omitted_groups = {1, 3};
  const OfflinePaintFrustumResource resource = Store("gaps", BuildFrustumFile(spec));
  ExpectEveryTile(resource, id, 4, {1, 3});
}

// One sealed file is read with the right key, then with no key, a wrong key, and a key whose type
// says NONE.
TEST_F(PaintTileStoreTest, AnEncryptedFileNeedsItsKey) {
  const TileFrustumId id = MakeFrustumId(4, 1, 2, {4, 5});
  OfflinePaintFrustumResource resource = Store("sealed", BuildFrustumFile(id, 4), true);
  PaintTileList tiles;
  ASSERT_TRUE(store_->ReadTileGroup(resource, MakeTile(5, 2, 4), &tiles).ok());
  // Cached metadata is found by file name alone, so without this the reads below would get past
  // the trailer on the metadata the right key had unlocked.
  store_->ClearMetadataCache();

  OfflinePaintFrustumResource plain = resource;
  // Without a key the sealed bytes are read as a plain file. Which check then fails depends on
  // those bytes, so only an error is expected, not a certain code.
  plain.clear_encryption_key();
  EXPECT_TRUE(store_->ReadTileGroup(plain, MakeTile(5, 2, 4), &tiles).IsError());

  OfflinePaintFrustumResource wrong_key = resource;
  std::string key = resource.encryption_key();
  // Flips a single bit, so the key keeps its length and only its value is wrong.
  key[0] ^= 1;
  wrong_key.set_encryption_key(key);
  EXPECT_TRUE(store_->ReadTileGroup(wrong_key, MakeTile(5, 2, 4), &tiles).IsError());

  OfflinePaintFrustumResource none = resource;
  none.set_encryption_type(OfflinePaintFrustumResource::NONE);
  EXPECT_EQ(store_->ReadTileGroup(none, MakeTile(5, 2, 4), &tiles).logged_code(),
            kCipherNoEncryption);
  // None of the three failed reads may have left metadata behind.
  EXPECT_EQ(store_->metadata_cache_size(), 0u);
}

TEST_F(PaintTileStoreTest, BrokenFilesFailWithTheirCode) {
  // A file whose metadata stays cached throughout.
  const OfflinePaintFrustumResource good =
      Store("good", BuildFrustumFile(MakeFrustumId(4, 1, 2, {4, 5}), 4));
  PaintTileList tiles;
  ASSERT_TRUE(store_->ReadTileGroup(good, MakeTile(4, 1, 2), &tiles).ok());

  // Forms that fail while the trailer is read or the table is built leave nothing cached; those
  // that fail later, at the range, the record or the key, do. The too_few_tiles case asks at zoom
  // 11, whose level holds four tiles, while level 10 has just one. The two plain cases use a sound
  // file with keys outside it: zoom 12 is no level of it, and at zoom 11 its x runs from 10 to 11,
  // so 12 is out.
  const struct {
    const char* form;
    TileCoordinateProto key;
    int code;
    bool metadata_cached;  // the trailer was sound, so step 1 cached it
  } cases[] = {
      {"short", MakeTile(10, 5, 7), kPaintBadMetadata, false},
      {"metadata_too_long", MakeTile(10, 5, 7), kPaintBadMetadata, false},
      {"metadata_unparsable", MakeTile(10, 5, 7), kPaintBadMetadata, false},
      {"zero_tiles_per_group", MakeTile(10, 5, 7), kPaintBadMetadata, false},
      {"huge_frustum", MakeTile(26, 0, 0), kPaintBadMetadata, false},
      {"sizes_past_total", MakeTile(10, 5, 7), kPaintBadMetadata, false},
      {"range_negative", MakeTile(10, 5, 7), kPaintBadMetadata, true},
      {"range_beyond_file", MakeTile(10, 5, 7), kPaintBadMetadata, true},
      {"no_varints", MakeTile(10, 5, 7), kPaintRecordLengthsMissing, true},
      {"inflated_too_large", MakeTile(10, 5, 7), kPaintGroupInflateFailed, true},
      {"bad_inflate", MakeTile(10, 5, 7), kPaintGroupInflateFailed, true},
      {"wrong_length", MakeTile(10, 5, 7), kPaintGroupInflateFailed, true},
      {"bad_group", MakeTile(10, 5, 7), kPaintGroupUnparsable, true},
      {"too_few_tiles", MakeTile(11, 10, 14), kPaintGroupTooShort, true},
      {"plain", MakeTile(12, 20, 28), kPaintTileOutsideFrustum, true},
      {"plain", MakeTile(11, 12, 14), kPaintTileOutsideFrustum, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    const OfflinePaintFrustumResource resource =
        Store("broken " + std::to_string(n++), PythonFile(std::string("10 5 7 10,11 4 ") + c.form));
    // A leftover entry, so that the emptiness check below proves the call clears the list on
    // failure.
    tiles.assign(1, {MakeTile(1, 1, 1), "stale"});
    const Status status = store_->ReadTileGroup(resource, c.key, &tiles);
    EXPECT_EQ(status.canonical_code(), kCodeFailure);
    EXPECT_EQ(status.logged_code(), c.code) << status.ToString();
    EXPECT_TRUE(tiles.empty());
    EXPECT_EQ(store_->IsMetadataCached(resource.file_name()), c.metadata_cached);
    // The refused file must not push out or spoil the entry of another file.
    EXPECT_TRUE(store_->IsMetadataCached(good.file_name()));
    store_->DeleteFrustum(resource.resource_id());
  }
}

TEST_F(PaintTileStoreTest, SmallFilesDeclaringHugeGroupsAreRefused) {
  // No records, only metadata over a level block of 4^10 tiles and its trailer: every tile
  // lies in a group without a record, which a read would list whole.
  const TileFrustumId id = MakeFrustumId(10, 5, 7, {20});
  // Three ways to declare an oversized group: as the tiles left over after the listed sizes, as a
  // listed size, and as the uniform group size.
  const struct {
    const char* name;
    int32_t tiles_per_group;
    std::vector<int32_t> group_sizes;
  } cases[] = {
      {"one listed tile leaving the block's other tiles", 4, {1}},
      {"a listed group of the whole block", 4, {1 << 20}},
      {"tiles_per_group of the whole block", 1 << 20, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OfflineTileFrustumMetadata metadata;
    metadata.set_tiles_per_group(c.tiles_per_group);
    *metadata.mutable_frustum_id() = id;
    for (int32_t size : c.group_sizes) metadata.add_group_sizes(size);
    std::string bytes = metadata.SerializeAsString();
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    // Appends the trailer by hand, lowest byte first: a length of 20 becomes 14 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>(length >> shift));
    // Confirms the point of the test: under 40 bytes on disk claim over a million tiles.
    ASSERT_LT(bytes.size(), 40u);
    const OfflinePaintFrustumResource resource = Store("huge " + std::to_string(n++), bytes);
    PaintTileList tiles;
    // The last tile of the level, x = 5120 + 1023 = 6143 and y = 7168 + 1023 = 8191. In the first
    // case this puts it among the left-over tiles and not in the listed group of one.
    const Status status =
        store_->ReadTileGroup(resource, MakeTile(20, (5 << 10) + 1023, (7 << 10) + 1023), &tiles);
    EXPECT_EQ(status.logged_code(), kPaintBadMetadata) << status.ToString();
    EXPECT_TRUE(tiles.empty());
    EXPECT_FALSE(store_->IsMetadataCached(resource.file_name()));
  }
}

TEST_F(PaintTileStoreTest, MissingFilesAndNamesThatLeaveTheDirectory) {
  // Only MISSING is an ordinary name that simply has no file. The explicit length 3 keeps the zero
  // byte inside the last name; without it the string would end after the first letter.
  const std::string names[] = {"", "MISSING", "../x", "a/b", "a\\b", std::string("a\0b", 3)};
  for (const std::string& name : names) {
    OfflinePaintFrustumResource resource;
    resource.set_file_name(name);
    PaintTileList tiles;
    EXPECT_EQ(store_->ReadTileGroup(resource, MakeTile(1, 0, 0), &tiles).logged_code(),
              kPaintFrustumFileMissing)
        << name;
  }
  EXPECT_EQ(store_->metadata_cache_size(), 0u);
}

TEST_F(PaintTileStoreTest, DeleteFrustumDropsFileAndCacheEntry) {
  const OfflinePaintFrustumResource resource =
      Store("doomed", BuildFrustumFile(MakeFrustumId(4, 1, 2, {4}), 4));
  PaintTileList tiles;
  // Fills the metadata cache, so that the delete has an entry to drop as well as a file.
  ASSERT_TRUE(store_->ReadTileGroup(resource, MakeTile(4, 1, 2), &tiles).ok());
  ASSERT_TRUE(store_->IsMetadataCached(resource.file_name()));
  ASSERT_TRUE(store_->DeleteFrustum("doomed").ok());
  EXPECT_FALSE(store_->IsMetadataCached(resource.file_name()));
  EXPECT_FALSE(store_->directory()->Exists(resource.file_name()));
  // Already gone: success.
  EXPECT_TRUE(store_->DeleteFrustum("doomed").ok());
  EXPECT_EQ(store_->DeleteFrustum("").logged_code(), kPaintEmptyId);
  // A link in the store's place is removed, never what it points to.
  TempDirectory outside;
  ASSERT_TRUE(outside.WriteFile("kept", "outside"));
  // Puts a link where the frustum file was, pointing to a file in another directory.
  ASSERT_EQ(symlink(outside.PathOf("kept").c_str(), dir_.PathOf(resource.file_name()).c_str()), 0);
  ASSERT_TRUE(store_->DeleteFrustum("doomed").ok());
  std::string kept;
  EXPECT_TRUE(outside.ReadFile("kept", &kept));
  EXPECT_EQ(kept, "outside");
  // This link's target does not exist. A presence check that followed links would take it for a
  // file already gone and leave it in place.
  ASSERT_EQ(symlink("/nonexistent/target", dir_.PathOf(resource.file_name()).c_str()), 0);
  ASSERT_TRUE(store_->DeleteFrustum("doomed").ok());
  struct stat st;
  // lstat looks at the link itself. stat would fail on a dangling link too and so could not show
  // that it was removed.
  EXPECT_NE(lstat(dir_.PathOf(resource.file_name()).c_str(), &st), 0);
  EXPECT_EQ(store_->ReadTileGroup(resource, MakeTile(4, 1, 2), &tiles).logged_code(),
            kPaintFrustumFileMissing);
}

// Forty files at one unit each go through a cache of 32, so the first eight, f0 to f7, are
// evicted. f7 is the last one dropped and f8 the oldest one kept, which pins the limit from both
// sides.
TEST_F(PaintTileStoreTest, MetadataCacheKeepsTheLast32Files) {
  const std::string bytes = BuildFrustumFile(MakeFrustumId(4, 1, 2, {4}), 4);
  std::vector<OfflinePaintFrustumResource> resources;
  for (int i = 0; i < 40; ++i) {
    resources.push_back(Store("f" + std::to_string(i), bytes));
    PaintTileList tiles;
    ASSERT_TRUE(store_->ReadTileGroup(resources.back(), MakeTile(4, 1, 2), &tiles).ok());
  }
  EXPECT_EQ(store_->metadata_cache_size(), 32u);
  EXPECT_FALSE(store_->IsMetadataCached(resources[7].file_name()));
  EXPECT_TRUE(store_->IsMetadataCached(resources[8].file_name()));
}

}  // namespace
}  // namespace zud
