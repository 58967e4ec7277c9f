// Writing frustum files: the regrouping, the refusals, fault injection on the file, reading
// back, and the re-created delta base.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/delta_test_encoder.h"
#include "offline/common/io/fault_injecting_system_calls.h"
#include "offline/common/io/resource_reader.h"
#include "offline/paint/frustum_delta_base_stream.h"
#include "offline/paint/paint_detail_codes.h"
#include "offline/paint/paint_file_names.h"
#include "offline/paint/paint_index_table.h"
#include "offline/paint/paint_tile_store.h"
#include "offline/paint/testing/frustum_payloads.h"
#include "offline/paint/testing/frustum_test_files.h"
#include "testing/temp_directory.h"
#include "offline/paint/tile_group_builder.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::OfflineTileFrustumMetadata;
using ::lumo_zud_offline::paint::TileFrustumId;
using ::lumo_zud_offline::paint::TileGroup;

// Everything the stream yields; *result is its last answer (0 at the end, -1 on failure).
std::string Drain(FrustumDeltaBaseStream* stream, int* result) {
  std::string out;
  // Bytes read before a failure are still returned, so a caller has to look at *result before it
  // uses the string; the loop's last assignment leaves the 0 or -1 there.
  char buffer[777];
  while ((*result = stream->Read(buffer, sizeof(buffer))) > 0) out.append(buffer, *result);
  return out;
}

// Copies the field into a vector so that group sizes and offsets can be compared with the expected
// lists by EXPECT_EQ.
std::vector<int32_t> Values(const RepeatedField<int32_t>& field) {
  return std::vector<int32_t>(field.begin(), field.end());
}

// Makes a tile_bytes function: the tile's name, padded with dots to exactly `size` bytes. The name
// keeps the contents of different tiles apart, so a tile stored in the wrong place shows up; a
// `size` shorter than the name would cut it and lose that.
std::function<std::string(const TileCoordinateProto&)> Sized(size_t size) {
  return [size](const TileCoordinateProto& tile) {
    std::string bytes = TileName(tile);
    bytes.resize(size, '.');
    return bytes;
  };
}

// Each test gets its own temporary directory, which holds both the download and the store's files.
// Tests write a payload with Write, look at what is left with Files, and read it back with
// ExpectTiles.
class FrustumWritingTest : public ::testing::Test {
 protected:
  void SetUp() override { MakeStore(false); }

  // Replaces the store but keeps the directory, so files written by the previous store remain.
  // Tests that run once plain and once encrypted therefore use a different resource id for each
  // pass.
  void MakeStore(bool encrypt) {
    store_ = std::make_unique<PaintTileStore>(
        std::make_unique<LocalDirectory>(dir_.path(), &holder_), encrypt, &holder_);
  }

  // WriteFrustum of a plain download of `payload`.
  StatusOr<OfflinePaintFrustumResource> Write(const std::string& id, const TileFrustumId& frustum,
                                              const std::string& payload,
                                              const OfflinePaintFrustumResource* base = nullptr,
                                              ResourceFileSpec file_spec = {}) {
    // Wraps the payload in a resource file, puts it on disk as "download" (overwriting the one
    // before) and has the store read it from there. For a delta, `base` and the delta_base_name in
    // `file_spec` have to name the same stored frustum. EXPECT_TRUE is used because ASSERT_TRUE
    // cannot return from a function that returns a value.
    const ResourceFile file = FrustumResourceFile(frustum, payload, std::move(file_spec));
    EXPECT_TRUE(dir_.WriteFile("download", file.bytes));
    std::unique_ptr<ResourceReader> reader =
        ResourceReader::Create(dir_.PathOf("download"), "", file.verification, &holder_);
    return store_->WriteFrustum(base, id, reader.get());
  }

  // The file's entries other than the download, sorted.
  std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name != "download") names.insert(name);
    }
    return names;
  }

  // Every tile of the stored frustum, checked against `bytes`.
  void ExpectTiles(const OfflinePaintFrustumResource& resource, const TileFrustumId& id,
                   const std::function<std::string(const TileCoordinateProto&)>& bytes) {
    // One tile per group makes the group number run over the tiles one by one, whatever grouping
    // the file has. Each tile is thus used once as the key of a read, including tiles that were
    // never sent, for which `bytes` has to give an empty string.
    StatusOr<PaintIndexTable> table = PaintIndexTable::BuildUniform(id, 1);
    ASSERT_TRUE(table.ok());
    for (int g = 0; g < table.value().group_count(); ++g) {
      TileCoordinateProto key;
      ASSERT_TRUE(table.value().GetItem(g, 0, &key));
      PaintTileList tiles;
      const Status status = store_->ReadTileGroup(resource, key, &tiles);
      ASSERT_TRUE(status.ok()) << status.ToString();
      // A read returns the whole stored group. Its tiles are all compared, and the key has to be
      // among them; without `found`, an empty list or a neighbouring group with correct bytes
      // would pass.
      bool found = false;
      for (const auto& [tile, data] : tiles) {
        EXPECT_EQ(data, bytes(tile)) << TileName(tile);
        found = found || TileName(tile) == TileName(key);
      }
      EXPECT_TRUE(found) << TileName(key);
    }
  }

  // Members are destroyed in reverse order: the store goes first, while the holder it points to
  // and the directory still exist. Keep store_ last.
  TempDirectory dir_;
  SystemCalls::Holder holder_{SystemCalls::Default()->calls};
  std::unique_ptr<PaintTileStore> store_;
};

// Stores each payload, then compares the metadata's group sizes, which groups have a record, and
// the tiles read back.
TEST_F(FrustumWritingTest, RegroupsTilesForReading) {
  // Tiles 4..11 of the block of 16 are never sent.
  const std::function<std::string(const TileCoordinateProto&)> sparse =
      [](const TileCoordinateProto& tile) {
        // At 4 tiles per group, ordinals 4..7 and 8..11 are exactly incoming groups 1 and 2, the
        // ones this case omits. The function has to return empty strings for them because
        // ExpectTiles uses it as the expected content too.
        int32_t ordinal = 0;
        PaintIndexTable::BuildUniform(MakeFrustumId(4, 1, 1, {6}), 1)
            .value()
            .Ordinal(tile.zoom(), tile.x(), tile.y(), &ordinal);
        return ordinal >= 4 && ordinal < 12 ? std::string() : Sized(100)(tile);
      };
  // The level-5 group is never sent.
  const std::function<std::string(const TileCoordinateProto&)> no_level_5 =
      [](const TileCoordinateProto& tile) {
        return tile.zoom() == 5 ? std::string() : Sized(100)(tile);
      };
  // The sizes follow from the limits of 400 tiles and 262,144 bytes. Level 9 under a zoom-4 root
  // has 4^5 = 1,024 tiles, cut into 400 + 400 + 224. With 1,024 bytes each, 256 tiles reach
  // 262,144 bytes, giving four groups. With 102,400 bytes each, two tiles hold 204,800 and the
  // third brings 307,200, so the group closes with the tile that crosses the limit: 3, then 1.
  const struct {
    const char* name;
    TileFrustumId id;
    int32_t tiles_per_group;
    std::function<std::string(const TileCoordinateProto&)> bytes;
    // These are group numbers of the incoming stream, whereas group_sizes and offsets_with_record
    // below count stored groups. In the sparse case incoming groups 1 and 2 are omitted, yet they
    // become part of stored group 0, which holds all 16 tiles.
    std::set<int> omitted;
    std::vector<int32_t> group_sizes;
    std::vector<int32_t> offsets_with_record;  // groups that have a record
  } cases[] = {
      {"16 tiles of 100 bytes at 4 per group", MakeFrustumId(4, 1, 1, {6}), 4, Sized(100), {},
       {16}, {0}},
      {"1,024 tiles of 100 bytes", MakeFrustumId(4, 1, 1, {9}), 4, Sized(100), {},
       {400, 400, 224}, {0, 1, 2}},
      {"1,024 tiles of 1,024 bytes", MakeFrustumId(4, 1, 1, {9}), 64, Sized(1024), {},
       {256, 256, 256, 256}, {0, 1, 2, 3}},
      {"100 KiB tiles close a group after the third", MakeFrustumId(4, 1, 1, {5}), 4,
       Sized(100 * 1024), {}, {3, 1}, {0, 1}},
      {"levels 10 and 11 never share a group", MakeFrustumId(10, 5, 7, {10, 11}), 400,
       Sized(10), {}, {1, 4}, {0, 1}},
      {"groups 0 and 3 only: 1 and 2 filled with empty tiles", MakeFrustumId(4, 1, 1, {6}), 4,
       sparse, {1, 2}, {16}, {0}},
      {"an all-empty stored group gets no record", MakeFrustumId(4, 1, 1, {5, 6}), 4,
       no_level_5, {0}, {4, 16}, {1}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FrustumPayloadSpec spec;
    spec.id = c.id;
    spec.tiles_per_group = c.tiles_per_group;
    spec.tile_bytes = c.bytes;
    spec.omitted_groups = c.omitted;
    StatusOr<OfflinePaintFrustumResource> resource =
        Write("frustum " + std::to_string(n++), c.id, BuildFrustumPayload(spec));
    ASSERT_TRUE(resource.ok()) << resource.logged_code();
    OfflineTileFrustumMetadata metadata;
    ASSERT_TRUE(store_->ReadFrustumMetadata(resource.value(), &metadata).ok());
    EXPECT_EQ(Values(metadata.group_sizes()), c.group_sizes);
    // The metadata keeps the incoming stream's tiles_per_group, not the size of the stored groups;
    // re-creating the stream's grouping depends on that.
    EXPECT_EQ(metadata.tiles_per_group(), c.tiles_per_group);
    std::vector<int32_t> with_record;
    // Neighbouring offsets bound one group, so n offsets describe n - 1 groups. Equal neighbours
    // mean that the group has no record: with level 5 never sent, stored group 0 still counts 4
    // tiles but takes no bytes.
    for (int g = 0; g + 1 < metadata.group_offsets_size(); ++g) {
      if (metadata.group_offsets(g) != metadata.group_offsets(g + 1)) with_record.push_back(g);
    }
    EXPECT_EQ(with_record, c.offsets_with_record);
    ExpectTiles(resource.value(), c.id, c.bytes);
  }
}

// What read_frustum_file.py prints for a stored plain file, from the store's own reading.
std::string ExpectedListing(PaintTileStore* store, const OfflinePaintFrustumResource& resource) {
  // The text has to match the script's output character for character, spaces and line ends
  // included, so a change of format has to be made in both places.
  OfflineTileFrustumMetadata metadata;
  if (store->ReadFrustumMetadata(resource, &metadata).IsError()) return "unreadable";
  std::string text = "offsets";
  for (int32_t v : metadata.group_offsets()) text += " " + std::to_string(v);
  text += "\nsizes";
  for (int32_t v : metadata.group_sizes()) text += " " + std::to_string(v);
  text += "\n";
  // Built from the metadata, this table follows the stored grouping, unlike the uniform tables
  // elsewhere in these tests. Item 0 of group g is therefore a key that makes the store read
  // exactly the record g.
  StatusOr<PaintIndexTable> table = PaintIndexTable::Build(metadata);
  for (int g = 0; g + 1 < metadata.group_offsets_size(); ++g) {
    if (metadata.group_offsets(g) == metadata.group_offsets(g + 1)) continue;
    TileCoordinateProto key;
    PaintTileList tiles;
    if (!table.ok() || !table.value().GetItem(g, 0, &key) ||
        store->ReadTileGroup(resource, key, &tiles).IsError()) {
      return "unreadable";
    }
    text += "group " + std::to_string(g);
    // An empty tile is printed as "-" so that it keeps its place in the line and the tiles after
    // it can still be told apart by position.
    for (const auto& tile : tiles) text += " " + (tile.second.empty() ? "-" : tile.second);
    text += "\n";
  }
  return text;
}

// Compares the store's reading of a file with that of a separate script, so that an error shared
// by the C++ writer and reader does not go unseen.
TEST_F(FrustumWritingTest, PlainFilesReadByAnIndependentReader) {
  const TileFrustumId id = MakeFrustumId(6, 2, 3, {6, 7, 8});
  FrustumPayloadSpec spec;
  spec.id = id;
  spec.tiles_per_group = 3;
  // Levels 6, 7 and 8 have 1, 4 and 16 tiles. At 3 per group, group 0 is level 6, groups 1 and 2
  // are level 7, and group 3 begins level 8. Omitted are thus the last tile of level 7 and the
  // first three of level 8.
  spec.omitted_groups = {2, 3};
  spec.tile_bytes = [](const TileCoordinateProto& tile) {
    return tile.zoom() == 8 ? Sized(40000)(tile) : TileName(tile);
  };
  StatusOr<OfflinePaintFrustumResource> resource = Write("listed", id, BuildFrustumPayload(spec));
  ASSERT_TRUE(resource.ok());
  // Needs python3 at this path and the script's path in ZUD_FRUSTUM_FILE_READER, which the build
  // has to define. A script that exits with an error gives a non-zero result and stops the test.
  const std::string command = std::string("/usr/bin/python3 ") + ZUD_FRUSTUM_FILE_READER + " " +
                              dir_.PathOf(resource.value().file_name()) + " > " +
                              dir_.PathOf("listing");
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string listing;
  ASSERT_TRUE(dir_.ReadFile("listing", &listing));
  std::filesystem::remove(dir_.PathOf("listing"));
  EXPECT_EQ(listing, ExpectedListing(store_.get(), resource.value()));
  // Fixes the grouping itself, which the comparison above cannot do if both readings agree. Level
  // 8 starts with 3 empty tiles; 6 tiles of 40,000 bytes make 240,000 and the seventh 280,000,
  // past 262,144, so the group closes at 3 + 7 = 10 tiles and 6 remain.
  EXPECT_NE(listing.find("sizes 1 4 10 6\n"), std::string::npos) << listing;
}

TEST_F(FrustumWritingTest, EmittedGroupsCarryAnIndexOnlyAfterAGap) {
  // Incoming groups of one tile each; tiles 0..2 and 4..5 carry bytes, 3 is empty and dropped.
  const TileFrustumId id = MakeFrustumId(4, 1, 1, {5, 4});
  StatusOr<PaintIndexTable> index = PaintIndexTable::BuildUniform(MakeFrustumId(4, 1, 1, {5}), 1);
  ASSERT_TRUE(index.ok());
  std::vector<std::pair<int32_t, TileGroup>> emitted;
  // With one tile per outgoing group, outgoing numbers equal incoming ones, which makes the
  // dropped group easy to see. Level 5 under the root has four tiles, hence groups 0..3.
  TileGroupBuilder builder(&index.value(), 1, 0,
                           [&](const std::string& bytes, int32_t number, bool) {
                             TileGroup group;
                             EXPECT_TRUE(group.ParseFromString(bytes));
                             emitted.emplace_back(number, group);
                             return Status();
                           });
  for (int g = 0; g < 4; ++g) {
    TileGroup group;
    group.add_tiles(g == 3 ? "" : "tile");
    if (g == 3) group.set_last_group(true);
    ASSERT_TRUE(builder.AddGroup(group.SerializeAsString()).ok()) << g;
  }
  ASSERT_EQ(emitted.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(emitted[i].first, i);
    EXPECT_FALSE(emitted[i].second.has_group_index());
  }
  // The input had last_group on group 3, which is empty and not emitted, so the mark has to move
  // to group 2. The builder can therefore not hand out a group before it knows whether another one
  // with data follows. Group 3 still counts in group_sizes.
  EXPECT_TRUE(emitted[2].second.last_group());
  EXPECT_EQ(builder.group_sizes(), (std::vector<int32_t>{1, 1, 1, 1}));
  (void)id;
}

TEST_F(FrustumWritingTest, AGroupAfterADroppedOneCarriesItsIndex) {
  // Groups 0..3 are the tiles of level 5 and group 4 is the first of level 6. Ending at group 4
  // leaves the other 15 tiles of level 6 unsent, which the builder accepts.
  StatusOr<PaintIndexTable> index = PaintIndexTable::BuildUniform(MakeFrustumId(4, 1, 1, {5, 6}), 1);
  ASSERT_TRUE(index.ok());
  std::vector<std::pair<int32_t, bool>> emitted;  // number, has group_index
  TileGroupBuilder builder(&index.value(), 1, 0,
                           [&](const std::string& bytes, int32_t number, bool) {
                             TileGroup group;
                             EXPECT_TRUE(group.ParseFromString(bytes));
                             // An index is optional, but when present it has to agree with the
                             // number given to the callback. Group 4 needs one because a reader
                             // that merely counts would take it for group 3.
                             EXPECT_TRUE(!group.has_group_index() || group.group_index() == number);
                             emitted.emplace_back(number, group.has_group_index());
                             return Status();
                           });
  for (int g = 0; g < 5; ++g) {
    TileGroup group;
    group.add_tiles(g == 3 ? "" : "tile");
    if (g == 4) group.set_last_group(true);
    ASSERT_TRUE(builder.AddGroup(group.SerializeAsString()).ok()) << g;
  }
  const std::vector<std::pair<int32_t, bool>> expected = {
      {0, false}, {1, false}, {2, false}, {4, true}};
  EXPECT_EQ(emitted, expected);
}

// What a builder emitted: (group number, serialized group) in order.
using EmittedGroups = std::vector<std::pair<int32_t, std::string>>;

// The callback keeps the pointer, so `emitted` has to outlive the builder. It returns OK each
// time, which means that a builder using it does not stop because of its output.
TileGroupBuilder::EmitCallback Collect(EmittedGroups* emitted) {
  return [emitted](const std::string& bytes, int32_t number, bool) {
    emitted->emplace_back(number, bytes);
    return Status();
  };
}

TEST_F(FrustumWritingTest, SkippedRunsOfEmptyGroupsRegroupAsTilesPlacedOneByOne) {
  // Level 6 twice: its two blocks have one zoom, so a group may run on from one to the other.
  const TileFrustumId id = MakeFrustumId(4, 1, 1, {4, 6, 6, 7});
  StatusOr<PaintIndexTable> index = PaintIndexTable::BuildUniform(id, 3);
  ASSERT_TRUE(index.ok());
  const int groups = index.value().group_count();
  // The blocks hold 1, 16, 16 and 64 tiles, at 3 per group 1 + 6 + 6 + 22 = 35 groups. Sent are
  // the level-4 group, one from the first level-6 block, two from the second, and group 28 in
  // level 7. The runs between them lie within a block and across block borders.
  const std::set<int> sent = {0, 2, 9, 12, groups - 7};
  // Builds group g with the tile count the index asks for. The second tile is empty even in sent
  // groups, so empty tiles occur inside groups as well as in whole runs. Group groups - 7 carries
  // last_group, which leaves six groups at the end for the builder to account for.
  auto group = [&](int g, bool sparse) {
    TileGroup out;
    for (int32_t j = 0; j < index.value().BlockItemCount(g); ++j) {
      TileCoordinateProto tile;
      EXPECT_TRUE(index.value().GetItem(g, j, &tile));
      out.add_tiles(sent.count(g) != 0 && j != 1 ? TileName(tile) : "");
    }
    if (sparse) out.set_group_index(g);
    if (g == groups - 7) out.set_last_group(true);
    return out.SerializeAsString();
  };
  // The first pair is what FrustumFileWriter uses. The small ones make groups close in the middle
  // of a run of empty tiles, where a skipped run is most likely to differ from tiles placed
  // singly; with {5, 12} either limit can close a group.
  const struct {
    int32_t max_tiles;
    int64_t max_bytes;
  } settings[] = {{400, 262144}, {7, 0}, {1, 0}, {5, 12}, {0, 0}};
  for (const auto& c : settings) {
    SCOPED_TRACE(std::to_string(c.max_tiles) + " tiles, " + std::to_string(c.max_bytes) + " bytes");
    // Only the groups with data, and every group with its empty tiles spelled out.
    EmittedGroups skipped, placed;
    TileGroupBuilder sparse(&index.value(), c.max_tiles, c.max_bytes, Collect(&skipped));
    TileGroupBuilder dense(&index.value(), c.max_tiles, c.max_bytes, Collect(&placed));
    for (int g : sent) ASSERT_TRUE(sparse.AddGroup(group(g, true)).ok()) << g;
    for (int g = 0; g <= groups - 7; ++g) ASSERT_TRUE(dense.AddGroup(group(g, false)).ok()) << g;
    EXPECT_EQ(skipped, placed);
    EXPECT_EQ(sparse.group_sizes(), dense.group_sizes());
    // Shows that the sparse builder really skipped the runs. If it placed each empty tile, the two
    // comparisons above would hold without testing anything.
    EXPECT_LT(sparse.tiles_placed(), dense.tiles_placed());
  }
}

TEST_F(FrustumWritingTest, RunsOfEmptyGroupsCostNoWorkPerTile) {
  // 4^12 groups of one tile; three of them sent.
  StatusOr<PaintIndexTable> index = PaintIndexTable::BuildUniform(MakeFrustumId(0, 0, 0, {12}), 1);
  ASSERT_TRUE(index.ok());
  // There are 16,777,216 tiles, so `last` is 16,777,215. At 400 tiles per outgoing group, tile
  // 10,000,000 falls in group 25,000 and the last tile in group 41,943, which makes 41,944 sizes.
  // At one tile per group the emitted numbers are the tile numbers themselves.
  const int last = index.value().group_count() - 1;
  auto group = [](int g, bool last_group) {
    TileGroup out;
    out.add_tiles("tile " + std::to_string(g));
    out.set_group_index(g);
    out.set_last_group(last_group);
    return out.SerializeAsString();
  };
  const struct {
    const char* name;
    int32_t max_tiles;
    int64_t max_bytes;
    // With kNotKept the list of sizes stays empty; at one tile per group it would otherwise grow
    // to over 16 million entries.
    TileGroupBuilder::SizeRecord sizes;
    std::vector<int32_t> numbers;  // of the emitted groups
    size_t group_sizes;
  } cases[] = {
      {"writing a file", 400, 262144, TileGroupBuilder::SizeRecord::kKept, {0, 25000, 41943},
       41944},
      {"re-creating a stream", 1, 0, TileGroupBuilder::SizeRecord::kNotKept,
       {0, 10000000, last}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmittedGroups emitted;
    TileGroupBuilder builder(&index.value(), c.max_tiles, c.max_bytes, Collect(&emitted), c.sizes);
    for (int g : {0, 10000000, last}) ASSERT_TRUE(builder.AddGroup(group(g, g == last)).ok());
    std::vector<int32_t> numbers;
    for (const auto& [number, bytes] : emitted) numbers.push_back(number);
    EXPECT_EQ(numbers, c.numbers);
    ASSERT_EQ(builder.group_sizes().size(), c.group_sizes);
    if (c.group_sizes > 0) {
      EXPECT_EQ(builder.group_sizes().front(), 400);
      EXPECT_EQ(builder.group_sizes().back(), 16);  // 4^12 - 41943 * 400
    }
    // The tiles of the sent groups and at most a group's worth after each run.
    EXPECT_LE(builder.tiles_placed(), 3 * (c.max_tiles + 2));
  }
}

TEST_F(FrustumWritingTest, BuilderRefusals) {
  StatusOr<PaintIndexTable> index = PaintIndexTable::BuildUniform(MakeFrustumId(4, 1, 1, {5}), 2);
  ASSERT_TRUE(index.ok());
  // An index of -1 means that group_index is left unset and the builder takes the next number.
  // That is why the negative case below uses -5.
  auto group = [](int tiles, int index, bool last) {
    TileGroup g;
    for (int i = 0; i < tiles; ++i) g.add_tiles("t");
    if (index != -1) g.set_group_index(index);
    if (last) g.set_last_group(true);
    return g.SerializeAsString();
  };
  const struct {
    const char* name;
    std::vector<std::string> groups;
    int code;
  } cases[] = {
      {"unparsable", {"\xff"}, kPaintBuilderGroupUnparsable},
      {"group 1 after group 1", {group(2, 1, false), group(2, 1, false)}, kPaintBuilderGroupOutOfOrder},
      {"group past the frustum", {group(2, 2, false)}, kPaintBuilderGroupBeyondFrustum},
      {"negative group", {group(2, -5, false)}, kPaintBuilderGroupOutOfOrder},
      {"wrong tile count", {group(3, -1, false)}, kPaintBuilderWrongTileCount},
      {"a group after the last", {group(2, -1, true), group(2, -1, false)}, kPaintBuilderFinished},
  };
  // A new builder for each case keeps one refusal from affecting the next. The loop stops at the
  // first error, so the code compared is that of the first refusal, not of a later group.
  for (const auto& c : cases) {
    TileGroupBuilder builder(&index.value(), 400, 0,
                             [](const std::string&, int32_t, bool) { return Status(); });
    Status status;
    for (const std::string& g : c.groups) {
      status = builder.AddGroup(g);
      if (status.IsError()) break;
    }
    EXPECT_EQ(status.logged_code(), c.code) << c.name;
  }
  // AddTile is called directly here. The frustum has two groups of two tiles, so 2 is one past the
  // end in either position and -1 lies before the start; the builder gives the same code for a bad
  // group and a bad tile.
  TileGroupBuilder builder(&index.value(), 400, 0,
                           [](const std::string&, int32_t, bool) { return Status(); });
  EXPECT_EQ(builder.AddTile(0, 2, "x").logged_code(), kPaintBuilderTileOutsideGroup);
  EXPECT_EQ(builder.AddTile(2, 0, "x").logged_code(), kPaintBuilderTileOutsideGroup);
  EXPECT_EQ(builder.AddTile(0, -1, "x").logged_code(), kPaintBuilderTileOutsideGroup);
}

TEST_F(FrustumWritingTest, RefusedPayloadsLeaveNoFile) {
  const TileFrustumId id = MakeFrustumId(4, 1, 1, {5});
  // Each case starts from the same valid payload, two groups of two tiles, and spoils one thing.
  // Setting last_group to -2 matches no group, so none carries the mark; cases that append chunks
  // need that, or they would be refused for following the last group.
  auto payload = [&](auto change) {
    FrustumPayloadSpec spec;
    spec.id = id;
    spec.tiles_per_group = 2;
    change(&spec);
    return BuildFrustumPayload(spec);
  };
  // The tile count is right for this frustum, so the index is the only thing to refuse: a repeated
  // 0, or 7 where only groups 0 and 1 exist.
  auto group = [](int index) {
    TileGroup g;
    g.add_tiles("a");
    g.add_tiles("b");
    g.set_group_index(index);
    return g.SerializeAsString();
  };
  const struct {
    const char* name;
    std::string payload;
  } cases[] = {
      {"no last_group", payload([](FrustumPayloadSpec* s) { s->last_group = -2; })},
      {"group 0 after group 0",
       payload([&](FrustumPayloadSpec* s) { s->last_group = -2; s->omitted_groups = {1};
                                            s->extra_chunks = {group(0), group(1)}; })},
      {"header without frustum_id", payload([](FrustumPayloadSpec* s) { s->with_frustum_id = false; })},
      {"a chunk after the last group", payload([](FrustumPayloadSpec* s) { s->extra_chunks = {""}; })},
      {"tiles_per_group 0", payload([](FrustumPayloadSpec* s) { s->tiles_per_group = 0; })},
      {"header does not parse", Chunk("\xff")},
      {"chunk cut short", payload([](FrustumPayloadSpec*) {}).substr(0, 20)},
      {"group past the frustum", payload([&](FrustumPayloadSpec* s) { s->last_group = -2;
                                                                      s->extra_chunks = {group(7)}; })},
  };
  int n = 0;
  for (const auto& c : cases) {
    StatusOr<OfflinePaintFrustumResource> resource = Write("refused " + std::to_string(n++), id, c.payload);
    ASSERT_FALSE(resource.ok()) << c.name;
    // The store reports the same code for each of these refusals, whatever the builder or writer
    // found. The directory has to be empty afterwards, with no temporary file either.
    EXPECT_EQ(resource.logged_code(), kPaintFrustumWriteFailed) << c.name;
    EXPECT_TRUE(Files().empty()) << c.name;
  }
}

TEST_F(FrustumWritingTest, FileFailuresThroughTheSeam) {
  const TileFrustumId id = MakeFrustumId(4, 1, 1, {5});
  FrustumPayloadSpec spec;
  spec.id = id;
  const std::string payload = BuildFrustumPayload(spec);
  std::string name;
  // The store names the file by the Base32 form of the resource id, so the expected file lists
  // need the encoded name.
  ASSERT_TRUE(Base32EncodeChecked("f", &name).ok());
  // One failed rename ends in success, so the rename is tried again; after two the data stays
  // under the .tmp name. In the directory sync case the first kSyncfs call is let through and the
  // second fails, by which time the file already has its final name and remains.
  const struct {
    const char* name;
    SysCall call;
    int times;
    int skip;
    int code;  // 0: success
    std::set<std::string> files;
  } cases[] = {
      {"write fails", SysCall::kWrite, 1, 0, kPaintFrustumWriteFailed, {}},
      {"fsync fails", SysCall::kFsync, 1, 0, kPaintFrustumWriteFailed, {}},
      {"close fails", SysCall::kClose, 1, 0, kPaintFrustumWriteFailed, {}},
      {"one rename fails", SysCall::kRename, 1, 0, 0, {name}},
      {"two renames fail", SysCall::kRename, 2, 0, kPaintFrustumRenameFailed, {name + ".tmp"}},
      {"directory sync fails", SysCall::kSyncfs, 1, 1, kPaintFrustumWriteFailed, {name}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Some cases leave a file behind by design. Without this removal it would appear in the next
    // case's exact file list.
    for (const std::string& file : Files()) std::filesystem::remove(dir_.PathOf(file));
    const ResourceFile file = FrustumResourceFile(id, payload);
    ASSERT_TRUE(dir_.WriteFile("download", file.bytes));
    std::unique_ptr<ResourceReader> reader =
        ResourceReader::Create(dir_.PathOf("download"), "", file.verification, &holder_);
    FaultInjectingSystemCalls fake;
    fake.Fail(c.call, EIO, c.times, c.skip);
    // The faults are installed only while WriteFrustum runs. The lambda's end removes them before
    // the results and the directory are looked at, and the reader is created before they start.
    StatusOr<OfflinePaintFrustumResource> resource = [&] {
      FaultInjectingSystemCalls::Installed installed(&fake, &holder_);
      return store_->WriteFrustum(nullptr, "f", reader.get());
    }();
    if (c.code == 0) {
      EXPECT_TRUE(resource.ok()) << resource.logged_code();
    } else if (c.call == SysCall::kSyncfs) {
      EXPECT_FALSE(resource.ok());
    } else {
      EXPECT_EQ(resource.logged_code(), c.code);
    }
    EXPECT_EQ(Files(), c.files);
  }
}

TEST_F(FrustumWritingTest, EncryptedWhenTheStoreEncrypts) {
  const TileFrustumId id = MakeFrustumId(7, 3, 2, {7, 8, 9});
  FrustumPayloadSpec spec;
  spec.id = id;
  spec.tile_bytes = Sized(3000);
  const std::string payload = BuildFrustumPayload(spec);
  for (bool encrypt : {false, true}) {
    SCOPED_TRACE(encrypt);
    MakeStore(encrypt);
    StatusOr<OfflinePaintFrustumResource> resource = Write(encrypt ? "sealed" : "plain", id, payload);
    ASSERT_TRUE(resource.ok()) << resource.logged_code();
    EXPECT_EQ(resource.value().has_encryption_key(), encrypt);
    EXPECT_EQ(TileName(resource.value().frustum_id().root_tile()), "7/3/2");
    ExpectTiles(resource.value(), id, spec.tile_bytes);
    if (encrypt) {
      EXPECT_EQ(resource.value().encryption_type(), OfflinePaintFrustumResource::AES_GCM_SEGMENTED);
      // The key is held in the resource and not in the file, so a copy without it must not be able
      // to read the tiles.
      OfflinePaintFrustumResource keyless = resource.value();
      keyless.clear_encryption_key();
      // Metadata cached from the earlier reads could otherwise answer part of the keyless read.
      // The key tile 7/3/2 is the root and is stored, so the error cannot come from asking for a
      // tile that does not exist.
      store_->ClearMetadataCache();
      PaintTileList tiles;
      TileCoordinateProto key;
      key.set_zoom(7);
      key.set_x(3);
      key.set_y(2);
      EXPECT_TRUE(store_->ReadTileGroup(keyless, key, &tiles).IsError());
    }
  }
}

TEST_F(FrustumWritingTest, DeltaBaseRecreatesTheStoredPayload) {
  const TileFrustumId id = MakeFrustumId(6, 2, 3, {6, 7, 8});
  FrustumPayloadSpec spec;
  spec.id = id;
  spec.tiles_per_group = 3;
  spec.omitted_groups = {2};
  const std::string payload = BuildFrustumPayload(spec);
  for (bool encrypt : {false, true}) {
    SCOPED_TRACE(encrypt);
    MakeStore(encrypt);
    StatusOr<OfflinePaintFrustumResource> base = Write(encrypt ? "base e" : "base", id, payload);
    ASSERT_TRUE(base.ok());
    OfflineTileFrustumMetadata metadata;
    ASSERT_TRUE(store_->ReadFrustumMetadata(base.value(), &metadata).ok());

    // The re-created payload stores the same tiles in the same groups.
    StatusOr<std::unique_ptr<ByteSource>> file = store_->OpenFrustumFile(base.value());
    ASSERT_TRUE(file.ok());
    auto stream = FrustumDeltaBaseStream::Create(std::move(file.value()), metadata);
    ASSERT_TRUE(stream.ok());
    int got = 0;
    const std::string recreated = Drain(stream.value().get(), &got);
    // A result of -1 would mean a payload cut short by an error, and the comparisons below would
    // then be about the wrong thing.
    ASSERT_EQ(got, 0);
    StatusOr<OfflinePaintFrustumResource> copy = Write(encrypt ? "copy e" : "copy", id, recreated);
    ASSERT_TRUE(copy.ok()) << copy.logged_code();
    OfflineTileFrustumMetadata copy_metadata;
    ASSERT_TRUE(store_->ReadFrustumMetadata(copy.value(), &copy_metadata).ok());
    // The re-created payload is not compared with the original one byte for byte; what counts is
    // that storing it gives the same groups. Equal offsets also mean that each record has the same
    // length as before.
    EXPECT_EQ(Values(copy_metadata.group_sizes()), Values(metadata.group_sizes()));
    EXPECT_EQ(Values(copy_metadata.group_offsets()), Values(metadata.group_offsets()));

    // A delta against the base: its header chunk copied, new groups added.
    FrustumPayloadSpec next = spec;
    next.omitted_groups = {};
    next.tile_bytes = [](const TileCoordinateProto& tile) { return "new " + TileName(tile); };
    const std::string target = BuildFrustumPayload(next);
    // Takes the length as a one-byte varint plus the byte itself, which holds only while the
    // header is shorter than 128 bytes.
    const size_t header_size = static_cast<uint8_t>(recreated[0]) + 1u;
    ASSERT_EQ(target.substr(0, header_size), recreated.substr(0, header_size));
    // The window's source is the entire base. The header is copied from its start and the
    // remainder of the target is spelled out in the delta, so the copy relies on both payloads
    // beginning with the same header, as just asserted.
    const EncodedDelta delta = EncodeDelta(
        recreated, {DeltaWindowSpec(0, static_cast<uint32_t>(recreated.size()),
                                    {DeltaInstruction::Copy(0, static_cast<uint32_t>(header_size)),
                                     DeltaInstruction::Add(target.substr(header_size))})});
    ASSERT_EQ(delta.target, target);
    ResourceFileSpec delta_spec;
    delta_spec.delta_base_name = base.value().resource_id();
    StatusOr<OfflinePaintFrustumResource> updated =
        Write(encrypt ? "next e" : "next", id, delta.delta, &base.value(), delta_spec);
    ASSERT_TRUE(updated.ok()) << updated.logged_code();
    ExpectTiles(updated.value(), id, next.tile_bytes);
  }
}

TEST_F(FrustumWritingTest, DeltasOverPartOfALargeBase) {
  // A base whose re-created payload spans several blocks of the base stream, and deltas whose
  // only window covers its first 1000 bytes.
  const TileFrustumId id = MakeFrustumId(6, 2, 3, {6, 7, 8, 9});
  FrustumPayloadSpec spec;
  spec.id = id;
  spec.tile_bytes = Sized(600);
  StatusOr<OfflinePaintFrustumResource> base = Write("base", id, BuildFrustumPayload(spec));
  ASSERT_TRUE(base.ok());
  OfflineTileFrustumMetadata metadata;
  ASSERT_TRUE(store_->ReadFrustumMetadata(base.value(), &metadata).ok());
  StatusOr<std::unique_ptr<ByteSource>> file = store_->OpenFrustumFile(base.value());
  ASSERT_TRUE(file.ok());
  int result = 0;
  // The stream is a temporary that lives until the end of this full expression, long enough for
  // Drain to finish with the pointer.
  const std::string recreated = Drain(
      FrustumDeltaBaseStream::Create(std::move(file.value()), metadata).value().get(), &result);
  ASSERT_EQ(result, 0);
  // Guards the premise: levels 6 to 9 have 1 + 4 + 16 + 64 = 85 tiles of 600 bytes, about 51,000
  // bytes. With a small base the 1,000-byte window would no longer leave most of it unread.
  ASSERT_GT(recreated.size(), 40000u);
  const size_t header_size = static_cast<uint8_t>(recreated[0]) + 1u;

  FrustumPayloadSpec next = spec;
  next.tile_bytes = [](const TileCoordinateProto& tile) { return "new " + TileName(tile); };
  const struct {
    const char* name;
    std::string target;
    bool stored;
  } cases[] = {
      {"stored", BuildFrustumPayload(next), true},
      // A chunk that is no TileGroup: the writer refuses it while most of the delta is unread.
      {"refused part-way",
       recreated.substr(0, header_size) + Chunk("\xff\xff\xff") + std::string(30000, 'z'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const EncodedDelta delta = EncodeDelta(
        recreated, {DeltaWindowSpec(0, 1000,
                                    {DeltaInstruction::Copy(0, static_cast<uint32_t>(header_size)),
                                     DeltaInstruction::Add(c.target.substr(header_size))})});
    ASSERT_EQ(delta.target, c.target);
    ResourceFileSpec delta_spec;
    delta_spec.delta_base_name = base.value().resource_id();
    const std::set<std::string> before = Files();
    // The download's reader outlives the base streams that the write made for it.
    StatusOr<OfflinePaintFrustumResource> updated =
        Write(c.name, id, delta.delta, &base.value(), delta_spec);
    if (c.stored) {
      ASSERT_TRUE(updated.ok()) << updated.logged_code();
      ExpectTiles(updated.value(), id, next.tile_bytes);
    } else {
      // The code is that of a refused write, so the bad chunk was found by the writer and not
      // taken for a fault in the delta. The base is still there and nothing was added.
      EXPECT_EQ(updated.logged_code(), kPaintFrustumWriteFailed);
      EXPECT_EQ(Files(), before);
    }
  }
}

TEST_F(FrustumWritingTest, ABrokenBaseFailsTheStream) {
  const TileFrustumId id = MakeFrustumId(6, 2, 3, {6, 7});
  FrustumPayloadSpec spec;
  spec.id = id;
  StatusOr<OfflinePaintFrustumResource> base = Write("base", id, BuildFrustumPayload(spec));
  ASSERT_TRUE(base.ok());
  std::string stored;
  ASSERT_TRUE(dir_.ReadFile(base.value().file_name(), &stored));
  OfflineTileFrustumMetadata metadata;
  ASSERT_TRUE(store_->ReadFrustumMetadata(base.value(), &metadata).ok());
  // The intact file is read first. It has to end with 0, so that a -1 below can be put down to the
  // damage and not to the way the stream is set up.
  int result = 0;
  const std::string recreated =
      Drain(FrustumDeltaBaseStream::Create(std::make_unique<StringByteSource>(stored), metadata)
                .value()
                .get(),
            &result);
  ASSERT_EQ(result, 0);

  // The stored file begins with the header chunk, again with a one-byte length, so this is where
  // the records start.
  const size_t header = static_cast<uint8_t>(stored[0]) + 1u;
  std::string corrupted = stored;
  // Changes eight bytes a little way into the first record and leaves the header as it was. XOR
  // with a non-zero value is certain to alter each of them.
  for (size_t i = header + 4; i < header + 12; ++i) corrupted[i] ^= 0x55;
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"cut after the header", stored.substr(0, header + 2)},
      {"record corrupted", corrupted},
      {"cut inside the header", stored.substr(0, header - 1)},
      {"empty", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream =
        FrustumDeltaBaseStream::Create(std::make_unique<StringByteSource>(c.bytes), metadata);
    // Creation succeeds even for an empty source; damage shows only in Read. As the metadata comes
    // from the intact file, a source that ends early has to give -1 and not pass for a normal end.
    ASSERT_TRUE(stream.ok());
    Drain(stream.value().get(), &result);
    EXPECT_EQ(result, -1);
  }

  // Through the reader: a delta that copies the whole base fails when the stored base is
  // corrupt, and nothing new is stored.
  ASSERT_TRUE(dir_.WriteFile(base.value().file_name(), corrupted));
  // Copying the whole base makes the delta depend on the damaged record. A window over the header
  // alone might not touch it.
  const EncodedDelta delta = EncodeDelta(
      recreated, {DeltaWindowSpec(0, static_cast<uint32_t>(recreated.size()),
                                  {DeltaInstruction::Copy(0, static_cast<uint32_t>(recreated.size()))})});
  ResourceFileSpec delta_spec;
  delta_spec.delta_base_name = "base";
  // The metadata was read before the file was damaged; clearing the cache makes the store work
  // from the file as it is now.
  store_->ClearMetadataCache();
  const std::set<std::string> before = Files();
  StatusOr<OfflinePaintFrustumResource> updated =
      Write("next", id, delta.delta, &base.value(), delta_spec);
  EXPECT_FALSE(updated.ok());
  // The failure has to be reported as one of reading the download, not as
  // kPaintFrustumWriteFailed, the code for a refused payload or a failing file.
  EXPECT_NE(updated.logged_code(), kPaintFrustumWriteFailed);
  EXPECT_EQ(Files(), before);
}

}  // namespace
}  // namespace zud
