#include "offline/paint/paint_index_table.h"

#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/paint/paint_detail_codes.h"
#include "offline/paint/testing/frustum_test_files.h"

namespace zud {
namespace {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::OfflineTileFrustumMetadata;
using ::lumo_zud_offline::paint::TileFrustumId;

std::vector<int32_t> BlockStarts(const PaintIndexTable& table) {
  std::vector<int32_t> starts;
  for (int k = 0; k <= table.block_count(); ++k) starts.push_back(table.BlockStart(k));
  return starts;
}

std::vector<int32_t> GroupStarts(const PaintIndexTable& table) {
  std::vector<int32_t> starts;
  for (int g = 0; g <= table.group_count(); ++g) starts.push_back(table.GroupStart(g));
  return starts;
}

OfflineTileFrustumMetadata Metadata(const TileFrustumId& id, int32_t tiles_per_group,
                                    const std::vector<int32_t>& sizes) {
  OfflineTileFrustumMetadata metadata;
  *metadata.mutable_frustum_id() = id;
  metadata.set_tiles_per_group(tiles_per_group);
  for (int32_t size : sizes) metadata.add_group_sizes(size);
  return metadata;
}

TEST(PaintIndexTableTest, BlocksAndGroupsOfTheFrustum) {
  const struct {
    const char* name;
    TileFrustumId id;
    int32_t tiles_per_group;
    std::vector<int32_t> group_sizes;
    std::vector<int32_t> block_starts;
    std::vector<int32_t> group_starts;
  } cases[] = {
      {"levels 10, 11 under root 10", MakeFrustumId(10, 5, 7, {10, 11}), 4, {}, {0, 1, 5},
       {0, 1, 5}},
      {"a level below the root ends the list", MakeFrustumId(11, 0, 0, {11, 10, 12}), 4, {},
       {0, 1}, {0, 1}},
      {"three per group over blocks of 1 and 4", MakeFrustumId(3, 1, 1, {3, 4}), 3, {},
       {0, 1, 5}, {0, 1, 4, 5}},
      {"16 tiles at 5 per group", MakeFrustumId(3, 1, 1, {5}), 5, {}, {0, 16},
       {0, 5, 10, 15, 16}},
      {"group sizes read to the first below 1", MakeFrustumId(3, 1, 1, {5}), 4, {4, 4, 0, 7},
       {0, 16}, {0, 4, 8, 16}},
      {"sizes replace a refused tiles_per_group", MakeFrustumId(3, 1, 1, {4}), 0, {4}, {0, 4},
       {0, 4, 4}},
      {"no levels", MakeFrustumId(3, 1, 1, {}), 4, {}, {0}, {0}},
      {"sizes of 400 and the 400 tiles they leave", MakeFrustumId(3, 1, 1, {8}), 4, {400, 224},
       {0, 1024}, {0, 400, 624, 1024}},
      {"a grouping above 400 cut by blocks of at most 256", MakeFrustumId(3, 1, 1, {3, 4, 7}),
       1000, {}, {0, 1, 5, 261}, {0, 1, 5, 261}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StatusOr<PaintIndexTable> table =
        PaintIndexTable::Build(Metadata(c.id, c.tiles_per_group, c.group_sizes));
    ASSERT_TRUE(table.ok()) << table.logged_code();
    EXPECT_EQ(BlockStarts(table.value()), c.block_starts);
    EXPECT_EQ(GroupStarts(table.value()), c.group_starts);
  }
  // A stream's grouping has no limit on a group's tiles: the deepest block in two groups.
  StatusOr<PaintIndexTable> deepest =
      PaintIndexTable::BuildUniform(MakeFrustumId(0, 0, 0, {15}), 1 << 29);
  ASSERT_TRUE(deepest.ok());
  EXPECT_EQ(BlockStarts(deepest.value()), (std::vector<int32_t>{0, 1 << 30}));
  EXPECT_EQ(GroupStarts(deepest.value()), (std::vector<int32_t>{0, 1 << 29, 1 << 30}));
}

TEST(PaintIndexTableTest, OrdinalsOfTiles) {
  StatusOr<PaintIndexTable> table =
      PaintIndexTable::BuildUniform(MakeFrustumId(10, 5, 7, {10, 11}), 4);
  ASSERT_TRUE(table.ok());
  const struct {
    int32_t zoom, x, y;
    int32_t ordinal;  // -1: outside the frustum
  } cases[] = {
      {10, 5, 7, 0},  {11, 10, 14, 1}, {11, 12, 14, -1}, {12, 20, 28, -1},
      {11, 9, 14, -1}, {11, 10, 16, -1}, {10, 5, 8, -1},
  };
  for (const auto& c : cases) {
    int32_t ordinal = -1;
    const bool found = table.value().Ordinal(c.zoom, c.x, c.y, &ordinal);
    EXPECT_EQ(found ? ordinal : -1, c.ordinal) << c.zoom << "/" << c.x << "/" << c.y;
  }
}

TEST(PaintIndexTableTest, LookupsOutsideTheTable) {
  StatusOr<PaintIndexTable> table =
      PaintIndexTable::BuildUniform(MakeFrustumId(3, 1, 1, {3, 4}), 3);
  ASSERT_TRUE(table.ok());
  const PaintIndexTable& t = table.value();
  EXPECT_EQ(t.FindBlock(-1), -1);
  EXPECT_EQ(t.FindBlock(0), 0);
  EXPECT_EQ(t.FindBlock(4), 1);
  EXPECT_EQ(t.FindBlock(5), -1);
  EXPECT_EQ(t.BlockItemCount(-1), -1);
  EXPECT_EQ(t.BlockItemCount(1), 3);
  EXPECT_EQ(t.BlockItemCount(2), 1);
  EXPECT_EQ(t.BlockItemCount(3), -1);
  EXPECT_EQ(t.FindGroup(3), 1);
  EXPECT_EQ(t.FindGroup(5), -1);
  TileCoordinateProto tile;
  EXPECT_TRUE(t.GetItem(2, 0, &tile));
  EXPECT_FALSE(t.GetItem(2, 1, &tile));
  EXPECT_FALSE(t.GetItem(3, 0, &tile));
  EXPECT_FALSE(t.GetItem(0, -1, &tile));
}

TEST(PaintIndexTableTest, RefusesGroupingsThatNeverEndOverflowOrExceedAStoredGroup) {
  const struct {
    const char* name;
    OfflineTileFrustumMetadata metadata;
  } cases[] = {
      {"tiles_per_group 0", Metadata(MakeFrustumId(3, 1, 1, {3}), 0, {})},
      {"tiles_per_group -1", Metadata(MakeFrustumId(3, 1, 1, {3}), -1, {})},
      {"first size 0 falls back to tiles_per_group 0", Metadata(MakeFrustumId(3, 1, 1, {3}), 0, {0, 4})},
      {"a block of 4^16 tiles", Metadata(MakeFrustumId(0, 0, 0, {16}), 4, {})},
      {"blocks adding past 2^31 - 1", Metadata(MakeFrustumId(0, 0, 0, {15, 15}), 4, {})},
      {"sizes past the total", Metadata(MakeFrustumId(3, 1, 1, {4}), 4, {4, 1})},
      // Groups no stored file has, each of which a read would list whole.
      {"a size of 401", Metadata(MakeFrustumId(3, 1, 1, {8}), 4, {401})},
      {"sizes leaving 401 tiles", Metadata(MakeFrustumId(3, 1, 1, {8}), 4, {400, 223})},
      {"one size for a block of 4^12 tiles", Metadata(MakeFrustumId(3, 1, 1, {15}), 4, {1})},
      {"tiles_per_group 401 over a block of 1024", Metadata(MakeFrustumId(3, 1, 1, {8}), 401, {})},
      {"the deepest block in two groups", Metadata(MakeFrustumId(0, 0, 0, {15}), 1 << 29, {})},
      // Listed sizes of stored groups, but a payload that re-creates in larger ones.
      {"tiles_per_group 401 beside listed sizes",
       Metadata(MakeFrustumId(3, 1, 1, {8}), 401, {400, 400, 224})},
      {"tiles_per_group 2^30 beside listed sizes",
       Metadata(MakeFrustumId(3, 1, 1, {3, 8}), 1 << 30, {1, 400, 400, 224})},
  };
  for (const auto& c : cases) {
    StatusOr<PaintIndexTable> table = PaintIndexTable::Build(c.metadata);
    ASSERT_FALSE(table.ok()) << c.name;
    EXPECT_EQ(table.logged_code(), kPaintBadMetadata) << c.name;
  }
}

TEST(PaintIndexTableTest, StreamGroupingsHoldNoGroupAboveAStoredOne) {
  const struct {
    const char* name;
    TileFrustumId id;
    int32_t tiles_per_group;
    bool accepted;
  } cases[] = {
      {"400 per group over a block of 1024", MakeFrustumId(3, 1, 1, {8}), 400, true},
      {"401 per group over a block of 1024", MakeFrustumId(3, 1, 1, {8}), 401, false},
      {"1000 per group over blocks of at most 256", MakeFrustumId(3, 1, 1, {3, 7}), 1000, true},
      {"one per group over the deepest block", MakeFrustumId(0, 0, 0, {15}), 1, true},
      {"the deepest block in two groups", MakeFrustumId(0, 0, 0, {15}), 1 << 29, false},
      {"tiles_per_group 0", MakeFrustumId(3, 1, 1, {3}), 0, false},
  };
  for (const auto& c : cases) {
    StatusOr<PaintIndexTable> table = PaintIndexTable::BuildStream(c.id, c.tiles_per_group);
    ASSERT_EQ(table.ok(), c.accepted) << c.name;
    if (!c.accepted) {
      EXPECT_EQ(table.logged_code(), kPaintBadMetadata) << c.name;
      continue;
    }
    // The same grouping as a stream of any group size.
    EXPECT_EQ(table.value().group_count(),
              PaintIndexTable::BuildUniform(c.id, c.tiles_per_group).value().group_count())
        << c.name;
  }
}

TEST(PaintIndexTableTest, OrdinalsOfAFiveLevelFrustumAreABijection) {
  for (int32_t tiles_per_group : {1, 4, 7, 400}) {
    SCOPED_TRACE(tiles_per_group);
    const TileFrustumId id = MakeFrustumId(9, 3, 6, {9, 10, 11, 12, 13});
    StatusOr<PaintIndexTable> table = PaintIndexTable::BuildUniform(id, tiles_per_group);
    ASSERT_TRUE(table.ok());
    const PaintIndexTable& t = table.value();
    ASSERT_EQ(t.total(), 1 + 4 + 16 + 64 + 256);
    std::set<int32_t> seen;
    for (int d = 0; d <= 4; ++d) {
      for (int64_t x = 3 << d; x < (4 << d); ++x) {
        for (int64_t y = 6 << d; y < (7 << d); ++y) {
          int32_t ordinal = -1;
          ASSERT_TRUE(t.Ordinal(9 + d, x, y, &ordinal));
          ASSERT_TRUE(seen.insert(ordinal).second) << ordinal;
          const int g = t.FindGroup(ordinal);
          ASSERT_GE(g, 0);
          TileCoordinateProto tile;
          ASSERT_TRUE(t.GetItem(g, ordinal - t.GroupStart(g), &tile));
          EXPECT_EQ(tile.zoom(), 9 + d);
          EXPECT_EQ(tile.x(), x);
          EXPECT_EQ(tile.y(), y);
        }
      }
    }
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), t.total() - 1);
    // No group spans two blocks.
    for (int g = 0; g < t.group_count(); ++g) {
      EXPECT_EQ(t.FindBlock(t.GroupStart(g)), t.FindBlock(t.GroupStart(g + 1) - 1)) << g;
    }
  }
}

}  // namespace
}  // namespace zud
