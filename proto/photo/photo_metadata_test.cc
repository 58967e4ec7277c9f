// What the photo services answer: photo metadata with its render information and navigation
// channels, the connectivity graph pages, the three responses, and taking a photo's metadata
// out of a response.
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/photo/metadataservice.pb.h"
#include "proto/photo/photo_metadata_fixture.h"
#include "serialization/arena.h"
#include "testing/bytes.h"
#include "testing/message_checks.h"

namespace geo_photo_service {
namespace {

using ::zud::Bytes;
using ::zud::ParsePartial;
using ::zud::Reserialize;

using ConnectedVertex = AreaConnectivityResponse::ConnectivityGraph::ConnectedVertex;

TEST(PhotoMetadataEnumTest, RejectedValuesStayUnsetAndAreWrittenBack) {
  const RenderInfo info = ParsePartial<RenderInfo>(Bytes({0x10, 0x04, 0x08, 0x09, 0x10, 0x03}));
  EXPECT_EQ(info.image_format(), IMAGE_FORMAT_3);
  EXPECT_EQ(info.field_1(), RENDER_KIND_9);
  EXPECT_EQ(info.SerializeAsString(), Bytes({0x08, 0x09, 0x10, 0x03, 0x10, 0x04}));
  EXPECT_FALSE(ParsePartial<RenderInfo>(Bytes({0x10, 0x04})).has_image_format());

  EXPECT_FALSE(ParsePartial<NavigationChannelKey>(Bytes({0x08, 0x06})).has_type());
  EXPECT_EQ(Reserialize<NavigationChannelKey>(Bytes({0x08, 0x06})), Bytes({0x08, 0x06}));
  EXPECT_EQ(ParsePartial<NavigationChannelKey>(Bytes({0x08, 0x05})).type(),
            NavigationChannelKey::TYPE_5);
  const NavigationChannelKey minus_one = ParsePartial<NavigationChannelKey>(
      Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  EXPECT_FALSE(minus_one.has_type());
  EXPECT_EQ(minus_one.unknown_fields(), Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
}

TEST(NavigationChannelTest, UndeclaredFieldsAreWrittenAfterTheKnownOnes) {
  const std::string key = Bytes({0x0A, 0x02, 0x08, 0x01});
  const std::string neighbor = Bytes({0x3A, 0x02, 0x08, 0x03});
  const std::string unknown = Bytes({0x18, 0x01, 0x28, 0x02, 0x50, 0x03});
  EXPECT_EQ(Reserialize<NavigationChannel>(Bytes({0x18, 0x01}) + neighbor +
                                           Bytes({0x28, 0x02}) + key + Bytes({0x50, 0x03})),
            key + neighbor + unknown);
}

TEST(NavigationChannelTest, FieldsByNumberAndListsElementByElement) {
  NavigationChannel channel;
  channel.add_route_annotations()->add_field_2(1.0f);
  channel.mutable_field_12();
  channel.add_time_targets()->set_field_1(9);
  channel.add_neighbor_targets()->set_target_index(1);
  channel.add_neighbor_targets()->set_target_index(0);
  channel.mutable_overlays();
  channel.mutable_key()->set_type(NavigationChannelKey::TYPE_2);
  EXPECT_EQ(channel.SerializeAsString(),
            Bytes({0x0A, 0x02, 0x08, 0x02, 0x32, 0x00, 0x3A, 0x02, 0x08, 0x01, 0x3A, 0x02, 0x08,
                   0x00, 0x4A, 0x02, 0x08, 0x09, 0x62, 0x00, 0x6A, 0x05, 0x15, 0x00, 0x00, 0x80,
                   0x3F}));
}

TEST(NavigationChannelTest, ClearKeepsPartsForReuseAndDropsUnknownFields) {
  NavigationChannel channel =
      ParsePartial<NavigationChannel>(Bytes({0x12, 0x00, 0x3A, 0x00, 0x50, 0x01}));
  const LocationInfo* location = &channel.location();
  const NeighborTarget* neighbor = &channel.neighbor_targets(0);
  channel.mutable_neighbor_targets(0)->set_target_index(4);
  channel.Clear();
  EXPECT_EQ(channel.SerializeAsString(), "");
  EXPECT_FALSE(channel.has_location());
  EXPECT_EQ(channel.neighbor_targets_size(), 0);
  EXPECT_EQ(channel.mutable_location(), location);
  EXPECT_EQ(channel.add_neighbor_targets(), neighbor);
  EXPECT_FALSE(neighbor->has_target_index());
}

TEST(RouteAnnotationTest, PackedFloatsAreWrittenOneTagEach) {
  EXPECT_EQ(Reserialize<RouteAnnotation>(
                Bytes({0x12, 0x08, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x20, 0x40})),
            Bytes({0x15, 0x00, 0x00, 0xC0, 0x3F, 0x15, 0x00, 0x00, 0x20, 0x40}));
  // A packed run whose length is no multiple of four fails the parse.
  bool ok = true;
  ParsePartial<RouteAnnotation>(Bytes({0x12, 0x03, 0x00, 0x00, 0xC0}), &ok);
  EXPECT_FALSE(ok);
  const RouteAnnotation names =
      ParsePartial<RouteAnnotation>(Bytes({0x0A, 0x05, 0x1A, 0x03, 0x0A, 0x01, 'n'}));
  ASSERT_EQ(names.field_1_size(), 1);
  EXPECT_EQ(names.field_1(0).name().text(), "n");
}

TEST(ConnectedVertexTest, IndicesAreWrittenOneTagEachAsPlainVarints) {
  EXPECT_EQ(Reserialize<ConnectedVertex>(Bytes({0x12, 0x02, 0x03, 0x01})),
            Bytes({0x10, 0x03, 0x10, 0x01}));
  ConnectedVertex vertex;
  vertex.add_neighbor_indices(4294967295u);
  EXPECT_EQ(vertex.SerializeAsString(), Bytes({0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
  EXPECT_EQ(ParsePartial<ConnectedVertex>(vertex.SerializeAsString()).neighbor_indices(0),
            4294967295u);
}

TEST(AreaConnectivityResponseTest, PageFieldsInNumberOrder) {
  AreaConnectivityResponse page;
  page.set_owned_vertex_count(2);
  page.set_token("t");
  page.mutable_area()->mutable_low_corner()->set_latitude(0);
  page.add_continuation_tokens()->set_token("n");
  ConnectedVertex* vertex = page.mutable_graph()->add_vertices();
  vertex->mutable_target()->mutable_image_key()->set_id("a");
  vertex->add_neighbor_indices(1);
  const std::string wire = page.SerializeAsString();
  EXPECT_EQ(wire, Bytes({0x12, 0x0B, 0x12, 0x09, 0x0A, 0x05, 0x0A, 0x03, 0x12, 0x01, 'a', 0x10,
                         0x01,                                   // graph
                         0x1A, 0x03, 0x0A, 0x01, 'n',            // continuation token
                         0x22, 0x0B, 0x1A, 0x09, 0x19, 0, 0, 0, 0, 0, 0, 0, 0,  // area
                         0x2A, 0x01, 't', 0x30, 0x02}));
  const AreaConnectivityResponse parsed = ParsePartial<AreaConnectivityResponse>(wire);
  EXPECT_TRUE(parsed.has_graph());
  EXPECT_EQ(parsed.graph().vertices(0).target().image_key().id(), "a");
  // An absent graph reads as the default, with no vertices.
  EXPECT_EQ(AreaConnectivityResponse().graph().vertices_size(), 0);
  EXPECT_EQ(AreaConnectivityResponse().owned_vertex_count(), 0);
}

TEST(PhotoMetadataTest, UndeclaredFieldOneIsWrittenAfterTheKnownFields) {
  EXPECT_EQ(Reserialize<PhotoMetadata>(Bytes({0x08, 0x05, 0x42, 0x00, 0x12, 0x00})),
            Bytes({0x12, 0x00, 0x42, 0x00, 0x08, 0x05}));
}

TEST(PhotoMetadataTest, MergeAppendsChannelsInOrder) {
  PhotoMetadata target;
  PhotoMetadata source;
  for (int type : {1, 2}) {
    target.add_navigation_channel()->mutable_key()->set_type(
        static_cast<NavigationChannelKey::Type>(type));
  }
  for (int type : {3, 4, 5}) {
    source.add_navigation_channel()->mutable_key()->set_type(
        static_cast<NavigationChannelKey::Type>(type));
  }
  source.mutable_image_key()->set_id("s");
  target.MergeFrom(source);
  ASSERT_EQ(target.navigation_channel_size(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(target.navigation_channel(i).key().type(), i + 1);
  EXPECT_EQ(target.image_key().id(), "s");
}

TEST(PhotoMetadataTest, AnEmptyMetadataReadsDefaultsAtEveryDepth) {
  const PhotoMetadata metadata;
  EXPECT_EQ(&metadata.image_key(), &ImageKey::default_instance());
  EXPECT_EQ(metadata.render_info().tile_info().tile_size().width(), 0);
  EXPECT_EQ(&metadata.render_info().panorama_parameters().full_size(),
            &ImageSize::default_instance());
  EXPECT_TRUE(metadata.attribution().field_1_size() == 0);
}

TEST(PhotoMetadataTest, ARealisticMetadataRoundTripsByteForByte) {
  const std::string bytes = MakePhotoMetadata(3, 20).SerializeAsString();
  PhotoMetadata metadata;
  ASSERT_TRUE(metadata.ParseFromString(bytes));
  ASSERT_EQ(metadata.navigation_channel_size(), 3);
  EXPECT_EQ(metadata.navigation_channel(2).target_table().targets_size(), 20);
  EXPECT_EQ(metadata.navigation_channel(2).neighbor_targets(19).target_index(), 19);
  EXPECT_EQ(metadata.SerializeAsString(), bytes);
  EXPECT_EQ(metadata.ByteSizeLong(), bytes.size());
}

// A response as the service sends it: `count` photos whose channel has key type 1.
std::string MetadataResponseBytes(int count) {
  MetadataResponse response;
  for (int i = 0; i < count; ++i) {
    PhotoMetadata* metadata = response.add_photo_metadata();
    metadata->mutable_image_key()->set_frontend(FRONTEND_PANORAMA);
    metadata->mutable_image_key()->set_id("photo" + std::to_string(i));
    NavigationChannel* channel = metadata->add_navigation_channel();
    channel->mutable_key()->set_type(NavigationChannelKey::TYPE_1);
    channel->mutable_target_table()->add_targets()->mutable_image_key()->set_id("next");
  }
  return response.SerializeAsString();
}

TEST(ResponseReleaseTest, TheLastMetadataLeavesAHeapResponse) {
  MetadataResponse response;
  ASSERT_TRUE(response.ParseFromString(MetadataResponseBytes(2)));
  const PhotoMetadata* last = &response.photo_metadata(1);
  std::unique_ptr<PhotoMetadata> taken(response.mutable_photo_metadata()->ReleaseLast());
  EXPECT_EQ(taken.get(), last);
  EXPECT_EQ(taken->image_key().id(), "photo1");
  EXPECT_EQ(response.photo_metadata_size(), 1);
  // The list goes on working after the removal.
  response.add_photo_metadata()->mutable_image_key()->set_id("added");
  ASSERT_EQ(response.photo_metadata_size(), 2);
  EXPECT_EQ(response.photo_metadata(1).image_key().id(), "added");
}

TEST(ResponseReleaseTest, AClearedSpareKeepsItsPlaceAfterARemoval) {
  MetadataResponse response;
  ASSERT_TRUE(response.ParseFromString(MetadataResponseBytes(3)));
  response.mutable_photo_metadata()->RemoveLast();  // kept, cleared, for reuse
  std::unique_ptr<PhotoMetadata> taken(response.mutable_photo_metadata()->ReleaseLast());
  EXPECT_EQ(taken->image_key().id(), "photo1");
  EXPECT_EQ(response.photo_metadata_size(), 1);
  PhotoMetadata* reused = response.add_photo_metadata();
  EXPECT_NE(reused, taken.get());
  EXPECT_FALSE(reused->has_image_key());
}

TEST(ResponseReleaseTest, AnArenaResponseHandsOverHeapCopies) {
  zud::Arena arena;
  MetadataResponse* response = zud::Arena::CreateMessage<MetadataResponse>(&arena);
  ASSERT_TRUE(response->ParseFromString(MetadataResponseBytes(1)));
  const PhotoMetadata* on_arena = &response->photo_metadata(0);
  std::unique_ptr<PhotoMetadata> taken(response->mutable_photo_metadata()->ReleaseLast());
  EXPECT_NE(taken.get(), on_arena);
  EXPECT_EQ(taken->GetArena(), nullptr);
  EXPECT_EQ(taken->navigation_channel(0).target_table().targets(0).image_key().id(), "next");
  EXPECT_EQ(taken->navigation_channel(0).GetArena(), nullptr);
  EXPECT_EQ(response->photo_metadata_size(), 0);

  SingleImageSearchResponse* search = zud::Arena::CreateMessage<SingleImageSearchResponse>(&arena);
  search->mutable_photo_metadata()->mutable_image_key()->set_id("found");
  std::unique_ptr<PhotoMetadata> found(search->release_photo_metadata());
  EXPECT_EQ(found->GetArena(), nullptr);
  EXPECT_EQ(found->image_key().id(), "found");
  EXPECT_FALSE(search->has_photo_metadata());
  EXPECT_EQ(&search->photo_metadata(), &PhotoMetadata::default_instance());
}

TEST(ResponseReleaseTest, AHeapSearchResponseHandsOverItsOwnMetadata) {
  SingleImageSearchResponse search;
  ASSERT_TRUE(search.ParseFromString(Bytes({0x12, 0x04, 0x12, 0x02, 0x12, 0x00, 0x22, 0x00})));
  const PhotoMetadata* held = &search.photo_metadata();
  std::unique_ptr<PhotoMetadata> found(search.release_photo_metadata());
  EXPECT_EQ(found.get(), held);
  EXPECT_FALSE(search.has_photo_metadata());
  EXPECT_TRUE(search.has_single_image_tile());
  EXPECT_EQ(search.SerializeAsString(), Bytes({0x22, 0x00}));
  // Nothing was ever created: nothing to hand over.
  SingleImageSearchResponse empty;
  EXPECT_EQ(empty.release_photo_metadata(), nullptr);
}

}  // namespace
}  // namespace geo_photo_service
