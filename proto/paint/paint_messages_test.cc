// Wire forms of the frustum stream and stored frustum file messages.
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/paint/paint_protos.pb.h"
#include "testing/bytes.h"

namespace {

using ::lumo_zud_offline::paint::FetchTileRequest;
using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::OfflinePaintRegionList;
using ::lumo_zud_offline::paint::TileFrustumGroup;
using ::lumo_zud_offline::paint::OfflineTileFrustumHeader;
using ::lumo_zud_offline::paint::OfflineTileFrustumMetadata;
using ::lumo_zud_offline::paint::TileGroup;
using ::zud::Bytes;

// Copying into a vector lets one EXPECT_EQ compare a whole list with a table's expected values, so
// a wrong length fails as well as a wrong element.
std::vector<int> Values(const ::zud::RepeatedField<int32_t>& field) {
  return std::vector<int>(field.begin(), field.end());
}

// The value 4 comes from the getter, not from stored data, so reading 4 does not mean a sender
// wrote it. Only has_tiles_per_group tells the two cases apart.
TEST(OfflineTileFrustumHeaderTest, TilesPerGroupDefaultsToFourAndIsNotWritten) {
  OfflineTileFrustumHeader header;
  EXPECT_EQ(header.tiles_per_group(), 4);
  EXPECT_FALSE(header.has_tiles_per_group());
  EXPECT_EQ(header.SerializeAsString(), "");
  // Presence decides what is written, not the value: 4 equals the default, yet once set it yields
  // tag 0x10 (field 2, varint) and the byte 0x04.
  header.set_tiles_per_group(4);
  EXPECT_EQ(header.SerializeAsString(), Bytes({0x10, 0x04}));
  // An unset frustum_id can be read through without being created first; its list is simply empty.
  EXPECT_EQ(header.frustum_id().zoom_levels_size(), 0);
}

// Offsets are field 2 and sizes field 5. Tags 0x12 and 0x2A introduce a packed run with a length,
// 0x10 and 0x28 a single varint. So 0x12 0x02 0x0E 0x78 and 0x10 0x0E 0x10 0x78 both read as {14,
// 120}.
TEST(OfflineTileFrustumMetadataTest, ListsAreWrittenPackedAndReadEitherWay) {
  const struct {
    const char* name;
    std::string wire;
    std::vector<int> offsets;
    std::vector<int> sizes;
    // Kept apart from wire because the two may differ: unpacked input comes back packed, an empty
    // run disappears, and fields received in the order 5, 4, 1 are written as 1, 4, 5.
    std::string reserialized;
  } cases[] = {
      {"packed", Bytes({0x12, 0x02, 0x0E, 0x78, 0x2A, 0x01, 0x04}), {14, 120}, {4},
       Bytes({0x12, 0x02, 0x0E, 0x78, 0x2A, 0x01, 0x04})},
      {"unpacked", Bytes({0x10, 0x0E, 0x10, 0x78, 0x28, 0x04}), {14, 120}, {4},
       Bytes({0x12, 0x02, 0x0E, 0x78, 0x2A, 0x01, 0x04})},
      {"packed and unpacked runs append", Bytes({0x10, 0x0E, 0x12, 0x01, 0x78, 0x10, 0x01}),
       {14, 120, 1}, {}, Bytes({0x12, 0x03, 0x0E, 0x78, 0x01})},
      {"empty packed run", Bytes({0x12, 0x00}), {}, {}, ""},
      // A negative int32 takes ten bytes, and the packed length counts them.
      {"negative size", Bytes({0x28, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
       {}, {-1},
       Bytes({0x2A, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
      {"fields written in number order", Bytes({0x2A, 0x01, 0x07, 0x22, 0x00, 0x08, 0x03}), {},
       {7}, Bytes({0x08, 0x03, 0x22, 0x00, 0x2A, 0x01, 0x07})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OfflineTileFrustumMetadata metadata;
    ASSERT_TRUE(metadata.ParseFromString(c.wire));
    EXPECT_EQ(Values(metadata.group_offsets()), c.offsets);
    EXPECT_EQ(Values(metadata.group_sizes()), c.sizes);
    EXPECT_EQ(metadata.SerializeAsString(), c.reserialized);
  }
}

// The first input promises three bytes and supplies two. In the second the length is right, but
// 0x80 has its continuation bit set, so the varint inside the run never ends.
TEST(OfflineTileFrustumMetadataTest, RejectsAPackedRunCutShort) {
  OfflineTileFrustumMetadata metadata;
  EXPECT_FALSE(metadata.ParseFromString(Bytes({0x12, 0x03, 0x0E, 0x78})));
  EXPECT_FALSE(metadata.ParseFromString(Bytes({0x12, 0x01, 0x80})));
}

TEST(OfflineTileFrustumMetadataTest, TilesPerGroupDefaultsToFour) {
  OfflineTileFrustumMetadata metadata;
  ASSERT_TRUE(metadata.ParseFromString(Bytes({0x12, 0x01, 0x05})));
  EXPECT_FALSE(metadata.has_tiles_per_group());
  EXPECT_EQ(metadata.tiles_per_group(), 4);
  EXPECT_FALSE(metadata.has_frustum_id());
}

// An empty tile still takes an entry (0x22 0x00), so the tiles after it keep their positions. An
// absent group_index reads as 0, the same as a first group's index would, hence the check of
// has_group_index.
TEST(TileGroupTest, KeepsEmptyTilePayloadsAndAbsentIndex) {
  TileGroup group;
  group.add_tiles("a");
  group.add_tiles("");
  group.set_last_group(true);
  const std::string wire = group.SerializeAsString();
  EXPECT_EQ(wire, Bytes({0x22, 0x01, 'a', 0x22, 0x00, 0x28, 0x01}));
  TileGroup parsed;
  ASSERT_TRUE(parsed.ParseFromString(wire));
  ASSERT_EQ(parsed.tiles_size(), 2);
  EXPECT_EQ(parsed.tiles(1), "");
  EXPECT_FALSE(parsed.has_group_index());
  EXPECT_EQ(parsed.group_index(), 0);
}

// A complete tile is 0x0A 0x06 followed by zoom 12, x 1 and y 2. A request without tiles has
// nothing required to miss, while one incomplete tile is enough to fail a request whose other tile
// is complete.
TEST(FetchTileRequestTest, EveryTileNeedsZoomXAndY) {
  const struct {
    const char* name;
    std::string wire;
    bool initialized;
  } cases[] = {
      {"no tiles", "", true},
      {"complete tile", Bytes({0x0A, 0x06, 0x08, 0x0C, 0x10, 0x01, 0x18, 0x02}), true},
      {"tile without y", Bytes({0x0A, 0x04, 0x08, 0x0C, 0x10, 0x01}), false},
      {"second tile without zoom",
       Bytes({0x0A, 0x06, 0x08, 0x0C, 0x10, 0x01, 0x18, 0x02, 0x0A, 0x04, 0x10, 0x01, 0x18, 0x02}),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FetchTileRequest request;
    EXPECT_EQ(request.ParseFromString(c.wire), c.initialized);
    // The partial parse accepts the same bytes, which shows that the failure above comes from the
    // missing required field and not from malformed input.
    EXPECT_TRUE(request.ParsePartialFromArray(c.wire.data(), static_cast<int>(c.wire.size())));
    EXPECT_EQ(request.IsInitialized(), c.initialized);
  }
}

// The origin takes ten bytes: eight for the root tile with its tag and length, and two for the
// zoom level, 0x10 0x0C. That list is written unpacked, unlike the offsets and sizes of the
// metadata. Width and height follow as fields 2 and 3.
TEST(TileFrustumGroupTest, OneFrustumGroupWritesWidthAndHeight) {
  TileFrustumGroup group;
  group.mutable_origin()->mutable_root_tile()->set_zoom(12);
  group.mutable_origin()->mutable_root_tile()->set_x(1);
  group.mutable_origin()->mutable_root_tile()->set_y(2);
  group.mutable_origin()->add_zoom_levels(12);
  group.set_width(1);
  group.set_height(1);
  EXPECT_EQ(group.SerializeAsString(),
            Bytes({0x0A, 0x0A, 0x0A, 0x06, 0x08, 0x0C, 0x10, 0x01, 0x18, 0x02, 0x10, 0x0C, 0x10,
                   0x01, 0x18, 0x01}));
}

// Values 0 and 2 are known and stored. 3 and 128 (0x80 0x01) are not: the field stays unset and
// reads 0, so has_encryption_type is needed to tell a rejected value from an explicit NONE.
TEST(OfflinePaintFrustumResourceTest, UnknownEncryptionTypeIsKeptAsUnknownField) {
  const struct {
    std::string wire;
    bool has_type;
    int type;
  } cases[] = {
      {Bytes({0x28, 0x02}), true, OfflinePaintFrustumResource::AES_GCM_SEGMENTED},
      {Bytes({0x28, 0x00}), true, OfflinePaintFrustumResource::NONE},
      {Bytes({0x28, 0x03}), false, 0},
      {Bytes({0x08, 0x01, 0x28, 0x80, 0x01}), false, 0},
  };
  for (const auto& c : cases) {
    OfflinePaintFrustumResource resource;
    ASSERT_TRUE(resource.ParseFromString(c.wire));
    EXPECT_EQ(resource.has_encryption_type(), c.has_type);
    EXPECT_EQ(static_cast<int>(resource.encryption_type()), c.type);
    // The rejected number survives a read and a write, so passing the message on does not lose it.
    EXPECT_EQ(resource.SerializeAsString(), c.wire);
  }
}

// The required-field check descends through entries, region, frustum group and origin to the root
// tile, so one missing y at the bottom makes the whole list uninitialized.
TEST(OfflinePaintRegionListTest, NestedRootTileWithoutYFailsInitialization) {
  OfflinePaintRegionList list;
  auto* root = list.add_entries()
                   ->mutable_region()
                   ->add_frustum_groups()
                   ->mutable_origin()
                   ->mutable_root_tile();
  root->set_zoom(12);
  root->set_x(1);
  EXPECT_FALSE(list.IsInitialized());
  OfflinePaintRegionList parsed;
  EXPECT_FALSE(parsed.ParseFromString(list.SerializeAsString()));
  // root still points into the list, so filling in y here completes the list itself.
  root->set_y(2);
  EXPECT_TRUE(list.IsInitialized());

  // The second route to a root tile, through the unassigned frustums, is checked too. This time x
  // is the field left out.
  auto* unassigned = list.add_unassigned_frustums()->mutable_frustum_id()->mutable_root_tile();
  unassigned->set_zoom(3);
  unassigned->set_y(1);
  EXPECT_FALSE(list.IsInitialized());
}

}  // namespace
