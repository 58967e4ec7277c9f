// Wire forms of the index descriptor, cached places, waypoint, shard descriptor, debug and
// image messages: non-zero defaults, cipher kinds outside the table, unused field numbers and
// empty messages.
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "proto/search/debug.pb.h"
#include "proto/search/search_api_protos.pb.h"
#include "proto/search/shard_descriptor.pb.h"
#include "proto/search/waypoint.pb.h"
#include "testing/bytes.h"
#include "testing/message_checks.h"

namespace {

using ::lumo_zud_offline::search::CachedPlacesProto;
using ::lumo_zud_offline::search::DebugDataProto;
using ::lumo_zud_offline::search::DebugLogProto;
using ::lumo_zud_offline::search::IndexDescriptorProto;
using ::lumo_zud_offline::search::ShardDescriptorProto;
using ::lumo_zud_offline::search::WaypointRequestProto;
using ::lumo_zud_offline::search::WaypointResponseProto;
using ::personalization_lumo::pimsel::Image;
using ::zud::Bytes;
using ::zud::Defaults;
using ::zud::ParsePartial;
using ResourceMetadata = IndexDescriptorProto::ResourceMetadata;

TEST(SearchApiMessagesTest, DefaultsAfterParseAndClear) {
  const std::function<void()> cases[] = {
      Defaults<ResourceMetadata>(
          "ResourceMetadata",
          [](auto* m) {
            m->set_cipher_kind(ResourceMetadata::CIPHER_NONE);
            m->set_stored_as_downloaded(false);
            m->set_block_size(4096);
          },
          [](const auto& m) {
            EXPECT_EQ(m.cipher_kind(), ResourceMetadata::CIPHER_AES_GCM);
            EXPECT_FALSE(m.has_cipher_kind());
            EXPECT_TRUE(m.stored_as_downloaded());
            EXPECT_FALSE(m.has_stored_as_downloaded());
            EXPECT_EQ(m.block_size(), 0);
          }),
      Defaults<IndexDescriptorProto>(
          "IndexDescriptorProto",
          [](auto* m) {
            m->add_shards()->set_active(true);
            m->set_cached_places_file("places/data");
            m->add_resources();
          },
          [](const auto& m) {
            EXPECT_EQ(m.shards_size(), 0);
            EXPECT_EQ(m.resources_size(), 0);
            EXPECT_FALSE(m.has_cached_places_file());
          }),
      Defaults<Image>(
          "Image",
          [](auto* m) {
            m->set_value_9(0);
            m->set_value_1(3);
          },
          [](const auto& m) {
            EXPECT_EQ(m.value_9(), 100);
            EXPECT_FALSE(m.has_value_9());
            EXPECT_EQ(m.value_1(), 0);
          }),
      Defaults<CachedPlacesProto>(
          "CachedPlacesProto", [](auto* m) { m->add_places()->set_id(7); },
          [](const auto& m) { EXPECT_EQ(m.places_size(), 0); }),
      Defaults<DebugLogProto::Section>(
          "DebugLogProto.Section", [](auto* m) { m->add_sections()->set_title("t"); },
          [](const auto& m) { EXPECT_EQ(m.sections_size(), 0); }),
      Defaults<DebugDataProto>(
          "DebugDataProto", [](auto* m) { m->set_candidates_per_group(true); },
          [](const auto& m) { EXPECT_FALSE(m.candidates_per_group()); }),
  };
  for (const auto& c : cases) c();

  // A fresh image too reports 100 and writes nothing.
  const Image image;
  EXPECT_EQ(image.value_9(), 100);
  EXPECT_EQ(image.SerializeAsString(), "");
}

TEST(SearchApiMessagesTest, CipherKindOutsideTheTableStaysUnknown) {
  const struct {
    std::string wire;
    bool has;
    ResourceMetadata::CipherKind kind;
    std::string unknown;
  } cases[] = {
      {"", false, ResourceMetadata::CIPHER_AES_GCM, ""},
      {Bytes({0x20, 0x00}), true, ResourceMetadata::CIPHER_NONE, ""},
      {Bytes({0x20, 0x02}), true, ResourceMetadata::CIPHER_SEGMENTED_AES_GCM, ""},
      {Bytes({0x20, 0x03}), false, ResourceMetadata::CIPHER_AES_GCM, Bytes({0x20, 0x03})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wire.size() == 2 ? static_cast<int>(c.wire[1]) : -1);
    bool ok = false;
    const ResourceMetadata metadata = ParsePartial<ResourceMetadata>(c.wire, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(metadata.has_cipher_kind(), c.has);
    EXPECT_EQ(metadata.cipher_kind(), c.kind);
    EXPECT_EQ(metadata.unknown_fields(), c.unknown);
    EXPECT_TRUE(metadata.stored_as_downloaded());
    EXPECT_EQ(metadata.SerializeAsString(), c.wire);
  }
}

TEST(SearchApiMessagesTest, IndexDescriptorRoundTrips) {
  const std::string empty = IndexDescriptorProto().SerializeAsString();
  EXPECT_EQ(empty, "");
  EXPECT_EQ(ParsePartial<IndexDescriptorProto>(empty).shards_size(), 0);

  IndexDescriptorProto descriptor;
  auto* shard = descriptor.add_shards();
  shard->set_file_name("r1");
  shard->add_region_ids("a");
  shard->set_active(true);
  shard->set_resource_id("r1");
  shard->set_priority(300);
  descriptor.set_cached_places_file("places/data");
  auto* resource = descriptor.add_resources();
  resource->set_id("r1");
  resource->set_key(std::string(16, '\0'));
  resource->set_cipher_kind(ResourceMetadata::CIPHER_SEGMENTED_AES_GCM);
  resource->set_stored_as_downloaded(false);
  const std::string wire = descriptor.SerializeAsString();
  const std::string shard_wire = Bytes({0x0A, 0x10, 0x0A, 0x02, 'r', '1', 0x12, 0x01, 'a', 0x18,
                                        0x01, 0x22, 0x02, 'r', '1', 0x28, 0xAC, 0x02});
  const std::string places = Bytes({0x12, 0x0B}) + "places/data";
  const std::string resource_wire = Bytes({0x1A, 0x1A, 0x0A, 0x02, 'r', '1', 0x12, 0x10}) +
                                    std::string(16, '\0') + Bytes({0x20, 0x02, 0x30, 0x00});
  EXPECT_EQ(wire, shard_wire + places + resource_wire);
  EXPECT_EQ(ParsePartial<IndexDescriptorProto>(wire).SerializeAsString(), wire);
}

TEST(SearchApiMessagesTest, ShardDescriptorKeepsFieldTwoAndParsesAnyIdCount) {
  const struct {
    const char* name;
    std::string wire;
    int inverted_index_ids;
    int tiles;
    std::string unknown;
  } cases[] = {
      {"empty file", "", 0, 0, ""},
      {"two inverted index ids",
       Bytes({0x0A, 0x06, 0x0A, 0x01, 'a', 0x0A, 0x01, 'b', 0x1A, 0x03, 0x0A, 0x01, 'c'}), 2, 1,
       ""},
      {"field 2 kept", Bytes({0x0A, 0x03, 0x0A, 0x01, 'a', 0x12, 0x02, 'x', 'y'}), 1, 0,
       Bytes({0x12, 0x02, 'x', 'y'})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    const ShardDescriptorProto shard = ParsePartial<ShardDescriptorProto>(c.wire, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(shard.inverted_index().resource_ids_size(), c.inverted_index_ids);
    EXPECT_EQ(shard.feature_source_tiles_size(), c.tiles);
    EXPECT_EQ(shard.unknown_fields(), c.unknown);
    EXPECT_EQ(shard.SerializeAsString(), c.wire);
  }
}

TEST(SearchApiMessagesTest, NestedDebugSectionsRoundTrip) {
  DebugDataProto debug;
  DebugLogProto::Section* root = debug.mutable_log()->mutable_root();
  root->set_title("search");
  root->add_lines("tokens: 2");
  DebugLogProto::Section* child = root->add_sections();
  child->set_value(-1);
  child->add_sections();  // an empty section: a zero-length entry
  auto* place = debug.add_places();
  place->set_is_coordinate(true);
  const std::string wire = debug.SerializeAsString();
  const std::string child_wire =
      Bytes({0x18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x22, 0x00});
  const std::string root_wire = Bytes({0x0A, 0x06}) + "search" + Bytes({0x12, 0x09}) + "tokens: 2" +
                                Bytes({0x22, 0x0D}) + child_wire;
  const std::string expected = Bytes({0x0A, 0x02, 0x18, 0x01, 0x12, 0x24, 0x0A, 0x22}) + root_wire;
  EXPECT_EQ(wire, expected);
  const DebugDataProto parsed = ParsePartial<DebugDataProto>(wire);
  EXPECT_EQ(parsed.log().root().sections(0).sections_size(), 1);
  EXPECT_EQ(parsed.log().root().sections(0).value(), -1);
  EXPECT_EQ(parsed.SerializeAsString(), wire);
  EXPECT_EQ(parsed.places(0).SerializeAsString(), Bytes({0x18, 0x01}));
  EXPECT_FALSE(parsed.places(0).viewport().has_lo());
}

TEST(SearchApiMessagesTest, WaypointMessagesReadDefaultsForAbsentParts) {
  const WaypointResponseProto::Place place;
  EXPECT_FALSE(place.has_lat_lng());
  EXPECT_EQ(place.lat_lng().lat_degrees(), 0.0);
  EXPECT_EQ(place.lat_lng().lng_degrees(), 0.0);
  EXPECT_EQ(place.access_points_size(), 0);

  WaypointRequestProto request;
  request.mutable_search_query()->set_query("cafe");
  request.mutable_search_query()->mutable_camera();
  const std::string wire = request.SerializeAsString();
  EXPECT_EQ(wire, Bytes({0x12, 0x08, 0x0A, 0x04, 'c', 'a', 'f', 'e', 0x12, 0x00}));
  EXPECT_EQ(ParsePartial<WaypointRequestProto>(wire).SerializeAsString(), wire);
  EXPECT_EQ(WaypointResponseProto::Place().GetTypeName(),
            "lumo_zud_offline.search.WaypointResponseProto.Place");
  EXPECT_EQ(Image().GetTypeName(), "personalization_lumo.pimsel.Image");
}

}  // namespace
