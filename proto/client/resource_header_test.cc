// The header of downloaded resource files and the search and paint parts it carries.
#include <string>

#include "gtest/gtest.h"
#include "testing/bytes.h"
#include "proto/client/offline_api_protos.pb.h"

namespace {

using ::zud::Bytes;

// The first four bytes are the varint 8000000, which is 1000000 << 3 with wire type 0, so the 5
// after them is the value of field 1000000. 0x38 is 7 << 3, the tag of field 7.
TEST(ResourceResponseHeaderTest, FieldOneMillionComesBackAfterFieldSeven) {
  const std::string wire = Bytes({0x80, 0xA4, 0xE8, 0x03, 0x05, 0x38, 0x02});
  lumo_zud_offline::ResourceResponseHeader header;
  ASSERT_TRUE(header.ParseFromString(wire));
  EXPECT_EQ(header.field_1000000(), 5);
  EXPECT_EQ(header.inner_header_length(), 2);
  // Parsing takes fields in any order, but serializing writes them by number, so field 7 moves to
  // the front and the bytes differ from the input.
  EXPECT_EQ(header.SerializeAsString(), Bytes({0x38, 0x02, 0x80, 0xA4, 0xE8, 0x03, 0x05}));
}

TEST(ResourceResponseHeaderTest, ChecksumOfAPlainHeaderIsItsLastFiveBytes) {
  lumo_zud_offline::ResourceResponseHeader header;
  header.mutable_payload_encoding()->set_encryption_parameters("nonce");
  header.set_checksum(0x01020304);
  const std::string wire = header.SerializeAsString();
  ASSERT_GE(wire.size(), 5u);
  // 0x2D is 5 << 3 | 5, field 5 as a fixed 32-bit value, stored low byte first. The size stays
  // five bytes whatever the checksum is, and it ends the message as long as no field with a higher
  // number is set.
  EXPECT_EQ(wire.substr(wire.size() - 5), Bytes({0x2D, 0x04, 0x03, 0x02, 0x01}));
  EXPECT_FALSE(header.has_search_resource_file_header());
  // Reading an absent submessage yields its default instance, so type() can be asked without a
  // presence check.
  EXPECT_EQ(header.paint_resource_header().type(),
            lumo_zud_offline::paint::PaintResourceHeader::UNSPECIFIED);
}

// 0x10 is the tag of field 2 as a varint. Values 0 and 4 are not accepted for the enum, so the
// field counts as unset, the getter falls back to SHARD_RESOURCE, and the raw bytes survive among
// the unknown fields to be written back.
TEST(SearchResourceFileHeaderTest, KindDefaultsToShardAndKeepsUnknownValues) {
  const struct {
    std::string wire;
    lumo_zud_offline::search::SearchResourceKind kind;
    bool has_kind;
    std::string unknown;
  } cases[] = {
      {"", lumo_zud_offline::search::SHARD_RESOURCE, false, ""},
      {Bytes({0x10, 0x02}), lumo_zud_offline::search::DATA_RESOURCE, true, ""},
      {Bytes({0x10, 0x00}), lumo_zud_offline::search::SHARD_RESOURCE, false, Bytes({0x10, 0x00})},
      {Bytes({0x10, 0x04}), lumo_zud_offline::search::SHARD_RESOURCE, false, Bytes({0x10, 0x04})},
  };
  for (const auto& c : cases) {
    lumo_zud_offline::search::SearchResourceFileHeader header;
    ASSERT_TRUE(header.ParseFromString(c.wire));
    EXPECT_EQ(header.resource_kind(), c.kind) << c.wire.size();
    EXPECT_EQ(header.has_resource_kind(), c.has_kind);
    EXPECT_EQ(header.unknown_fields(), c.unknown);
    EXPECT_EQ(header.SerializeAsString(), c.wire);
  }
}

TEST(SearchResourceFileHeaderTest, FormatVersionIsZeroWithoutFieldFive) {
  lumo_zud_offline::search::SearchResourceFileHeader header;
  // Holds field 2 = 3 and field 4 = 7, with no field 5.
  ASSERT_TRUE(header.ParseFromString(Bytes({0x10, 0x03, 0x20, 0x07})));
  EXPECT_FALSE(header.has_format());
  EXPECT_EQ(header.format().format(), 0u);
  EXPECT_EQ(header.shard_priority(), 7u);
  // ParseFromString clears the message first, so the kind read before is gone and the default is
  // back. 0x2A opens field 5 with two bytes, in which field 1 is 5.
  ASSERT_TRUE(header.ParseFromString(Bytes({0x2A, 0x02, 0x08, 0x05})));
  EXPECT_EQ(header.format().format(), 5u);
  EXPECT_EQ(header.resource_kind(), lumo_zud_offline::search::SHARD_RESOURCE);
}

TEST(TileFrustumIdTest, ZoomLevelsAreWrittenUnpackedAndReadEitherWay) {
  lumo_zud_offline::paint::TileFrustumId id;
  id.mutable_root_tile()->set_zoom(12);
  id.mutable_root_tile()->set_x(1);
  id.mutable_root_tile()->set_y(2);
  id.add_zoom_levels(12);
  id.add_zoom_levels(14);
  // Each zoom level carries its own tag 16 (field 2, varint), after the six-byte root tile in
  // field 1.
  const std::string unpacked = Bytes({10, 6, 8, 12, 16, 1, 24, 2, 16, 12, 16, 14});
  EXPECT_EQ(id.SerializeAsString(), unpacked);

  lumo_zud_offline::paint::TileFrustumId packed;
  // 0x12 is field 2 as a length-delimited block, the packed form. The parser must take it although
  // the writer does not produce it.
  ASSERT_TRUE(packed.ParseFromString(Bytes({0x12, 0x02, 12, 14})));
  ASSERT_EQ(packed.zoom_levels_size(), 2);
  EXPECT_EQ(packed.zoom_levels(1), 14);
}

// The missing y sits three messages down, and IsInitialized on the outer header still reports it,
// because the check descends into submessages that are present.
TEST(PaintResourceHeaderTest, RootTileWithoutYFailsInitialization) {
  lumo_zud_offline::ResourceResponseHeader header;
  auto* root = header.mutable_paint_resource_header()->mutable_frustum_id()->mutable_root_tile();
  root->set_zoom(3);
  root->set_x(4);
  EXPECT_FALSE(header.IsInitialized());
  root->set_y(5);
  EXPECT_TRUE(header.IsInitialized());
}

TEST(PaintResourceHeaderTest, RejectedTypeStaysInUnknownFields) {
  lumo_zud_offline::paint::PaintResourceHeader header;
  ASSERT_TRUE(header.ParseFromString(Bytes({0x18, 0x03})));
  EXPECT_FALSE(header.has_type());
  EXPECT_EQ(header.SerializeAsString(), Bytes({0x18, 0x03}));
  // Type 6 is accepted where 3 was not, and the new parse drops the unknown bytes left by the
  // first.
  ASSERT_TRUE(header.ParseFromString(Bytes({0x18, 0x06})));
  EXPECT_EQ(header.type(), lumo_zud_offline::paint::PaintResourceHeader::RESOURCE_ARCHIVE);
}

}  // namespace
