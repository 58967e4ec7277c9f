// The default instances of the photo metadata file: which definition groups a first use of
// one group builds, the state after load, and the shared pieces every class answers alike.
//
// This binary uses a navigation target's defaults from a constructor that runs before the
// dynamic initialisers (among them the file initialiser), as an accessor that runs first in
// a process does.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/photo/metadataservice.pb.h"
#include "serialization/arena.h"
#include "serialization/runtime_support.h"

namespace geo_photo_service {
namespace {

// Constant-initialised, so usable before any constructor of this binary has run.
struct FirstUse {
  // Groups that existed before the first accessor call; anything but 0 would mean that something
  // else had triggered a build earlier.
  int created_before;
  // A copy of the build order, taken because the file initialiser later adds the remaining groups
  // to the list. The size matches the 25 groups of the file.
  int created[25];
  int created_count;
  // The count after group 12 is asked for a second time; it differs from created_count if a group
  // is built twice.
  int created_count_again;
  // The address handed out during early start-up, kept so that a test can compare it with what the
  // accessor returns later.
  const Target* target;
};
// Static storage starts as zeros without running code. A member that needed a constructor at run
// time would be initialised after UseATargetFirst and wipe what it recorded.
FirstUse first_use;

// Priority 101 places this ahead of C++ initialisers that have no explicit priority. Nothing here
// may rely on an object with a dynamic initialiser, so the results go into plain ints and a
// pointer, and the checks wait for the tests.
[[gnu::constructor(101)]] void UseATargetFirst() {
  int count = 0;
  ::InitDefaults_proto_photo_metadataservice_proto_GroupsCreated(&count);
  first_use.created_before = count;
  // This call is the event under test: asking for the default is what makes group 12 and the
  // groups it needs come into being.
  first_use.target = &Target::default_instance();
  // The list is fetched again since the earlier call saw it before the build; count now covers the
  // new entries.
  const int* created = ::InitDefaults_proto_photo_metadataservice_proto_GroupsCreated(&count);
  // The loop relies on count staying within the 25 entries of first_use.created.
  for (int i = 0; i < count; ++i) first_use.created[i] = created[i];
  // Saved before group 12 is requested once more, so that the two counts can be compared.
  first_use.created_count = count;
  ::InitDefaults_proto_photo_metadataservice_proto_Group12();
  ::InitDefaults_proto_photo_metadataservice_proto_GroupsCreated(&first_use.created_count_again);
}

// These checks read only what was recorded before main, because by now the file initialiser has
// built all the groups.
TEST(DefinitionGroupsTest, AFirstUseOfGroupTwelveBuildsWhatItNeedsFirstOnce) {
  EXPECT_EQ(first_use.created_before, 0);
  // Group 12 needs 24, 22, 21, 17, 16, 15, 6 and 3; through them 1, 13, 18 and 19. Each group's
  // defaults are created once the groups it needs exist.
  const std::vector<int> expected = {16, 1, 15, 24, 22, 21, 18, 17, 19, 6, 13, 3, 12};
  // Thirteen entries: the eight groups that 12 needs directly, the four reached through them, and
  // 12 itself, which comes last because the others must exist first.
  EXPECT_EQ(std::vector<int>(first_use.created, first_use.created + first_use.created_count),
            expected);
  EXPECT_EQ(first_use.created_count_again, first_use.created_count);
  // The accessor's answer is the default that stays.
  EXPECT_EQ(first_use.target, &Target::default_instance());
  // The location of the early default is already linked to the shared LocationInfo default, not
  // left null.
  EXPECT_EQ(&first_use.target->location(), &LocationInfo::default_instance());
}

// Relies on the file initialiser having run before main. It must fill in the groups that the early
// use left out without building the other thirteen again.
TEST(DefinitionGroupsTest, AfterLoadEveryGroupExistsOnce) {
  int count = 0;
  const int* created = ::InitDefaults_proto_photo_metadataservice_proto_GroupsCreated(&count);
  std::vector<int> sorted(created, created + count);
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> all;
  for (int group = 1; group <= 25; ++group) all.push_back(group);
  // Sorting drops the order and keeps repeats, so a missing group and one recorded twice both fail
  // against 1 to 25.
  EXPECT_EQ(sorted, all);
  // The file initialiser visited the rest in their order: 2 is the first not built by group 12.
  EXPECT_EQ(created[13], 2);
  ::InitDefaults_proto_photo_metadataservice_proto();
  // A separate count, read after the explicit second call of the file initialiser, which must add
  // nothing.
  int again = 0;
  ::InitDefaults_proto_photo_metadataservice_proto_GroupsCreated(&again);
  EXPECT_EQ(again, 25);
}

// Most checks compare addresses, since two different empty messages could have equal contents. An
// unset message field must lead to the one default instance of its type, so a chain of getters
// never meets a null pointer.
TEST(DefaultInstancesTest, ChainsOfGettersEndInDefaults) {
  const Target& target = Target::default_instance();
  EXPECT_EQ(&target.image_key(), &ImageKey::default_instance());
  EXPECT_EQ(&target.field_2().location().rotation(), &Rotation::default_instance());
  // A non-zero default at the end of the chain shows that the instance was really initialised;
  // zeroed memory would read 0.
  EXPECT_EQ(target.field_2().location().rotation().tilt(), 90.0f);
  EXPECT_EQ(&target.field_4().field_1(),
            &i18n::localization::LocalizedTextProto::default_instance());
  EXPECT_EQ(&target.location().level().field_3(),
            &i18n::localization::LocalizedTextProto::default_instance());
  EXPECT_EQ(&TimeTarget::default_instance().field_2().field_9(),
            &i18n::localization::LocalizedTextProto::default_instance());
  // Another non-zero default read through an unset message.
  EXPECT_EQ(Overlays::default_instance().cursor_overlay().field_2(), 1);
  EXPECT_EQ(Overlays::default_instance().field_4().field_1().width(), 0);
  EXPECT_EQ(&PanoramaParameters::default_instance().crop_offset(), &ImageSize::default_instance());
  EXPECT_EQ(&NeighborTarget::default_instance().direction_hint().field_2(),
            &Rotation::default_instance());
  EXPECT_EQ(&ImageAttributes::default_instance().date_time(), &DateTime::default_instance());
  EXPECT_EQ(&Camera::default_instance().image_size(), &ImageSize::default_instance());
  EXPECT_EQ(&ClientCapabilities::default_instance().field_3(), &ImageSize::default_instance());
  EXPECT_EQ(&NamedObject::default_instance().name(),
            &i18n::localization::LocalizedTextProto::default_instance());
  EXPECT_EQ(&SingleAttribution::default_instance().field_1(),
            &i18n::localization::LocalizedTextProto::default_instance());
  EXPECT_EQ(&LatLngRectangle::default_instance().high_corner(), &LatLng::default_instance());
  // A bool that defaults to true, so memory that is merely zeroed would fail here.
  EXPECT_TRUE(SingleAttribution::default_instance().field_5());
  EXPECT_EQ(Takedown::default_instance().field_1(), "");
}

// Every class (all 56 of the file): its type name, arena construction, and a parse keeping no unknown bytes that
// allocates no unknown-field string.
template <typename M>
void ExpectSharedPieces(const char* type_name) {
  // The same lines run for many classes, so the trace is what tells a failure for one class from a
  // failure for another.
  SCOPED_TRACE(type_name);
  // Checked at compile time: a class without arena support stops the build instead of failing a
  // test.
  static_assert(M::kArenaEnabled);
  EXPECT_EQ(M::default_instance().GetTypeName(), type_name);
  // Holds for a class only if its default lacks no required field.
  EXPECT_TRUE(M::default_instance().IsInitialized());
  zud::Arena arena;
  // The arena owns this message, so it is not deleted here; it lives until the arena goes out of
  // scope.
  M* on_arena = M::default_instance().New(&arena);
  EXPECT_EQ(on_arena->GetArena(), &arena);
  EXPECT_EQ(on_arena->GetMaybeArenaPointer(), &arena);
  // Built without an arena, so its arena pointer must be null.
  M on_heap;
  EXPECT_EQ(on_heap.GetArena(), nullptr);
  ASSERT_TRUE(on_heap.ParseFromString(""));
  // Comparing addresses shows that the message still refers to the shared empty string. A string
  // of its own would have equal contents but cost an allocation.
  EXPECT_EQ(&on_heap.unknown_fields(), &zud::GetEmptyStringAlreadyInited());
  // 0xF8 0x01 is the varint 248, which is field 31 with wire type 0, and the value is 7. The check
  // works only for classes that do not define field 31.
  ASSERT_TRUE(on_arena->ParseFromString(std::string("\xF8\x01\x07", 3)));
  EXPECT_EQ(on_arena->unknown_fields(), std::string("\xF8\x01\x07", 3));
}

// Nothing enumerates the classes, so a new message needs its own line here. The expected names are
// the full proto names, with dots between nested types where C++ has colons.
TEST(SharedPiecesTest, EveryClassOfTheFile) {
  ExpectSharedPieces<i18n::localization::LocalizedTextProto>(
      "i18n.localization.LocalizedTextProto");
  ExpectSharedPieces<Takedown>("geo_photo_service.Takedown");
  ExpectSharedPieces<RenderStrategy>("geo_photo_service.RenderStrategy");
  ExpectSharedPieces<PanoramaParameters>("geo_photo_service.PanoramaParameters");
  ExpectSharedPieces<ImageFormatRestrictions>("geo_photo_service.ImageFormatRestrictions");
  ExpectSharedPieces<TargetOverlayFormat>("geo_photo_service.TargetOverlayFormat");
  ExpectSharedPieces<Target>("geo_photo_service.Target");
  ExpectSharedPieces<NeighborTarget>("geo_photo_service.NeighborTarget");
  ExpectSharedPieces<NeighborTarget::DirectionHint>(
      "geo_photo_service.NeighborTarget.DirectionHint");
  ExpectSharedPieces<VerticalTarget>("geo_photo_service.VerticalTarget");
  ExpectSharedPieces<TimeTarget>("geo_photo_service.TimeTarget");
  ExpectSharedPieces<TargetTable>("geo_photo_service.TargetTable");
  ExpectSharedPieces<CursorOverlayFormat>("geo_photo_service.CursorOverlayFormat");
  ExpectSharedPieces<Overlay>("geo_photo_service.Overlay");
  ExpectSharedPieces<Overlays>("geo_photo_service.Overlays");
  ExpectSharedPieces<NamedObject>("geo_photo_service.NamedObject");
  ExpectSharedPieces<LocationInfo>("geo_photo_service.LocationInfo");
  ExpectSharedPieces<LatLng>("geo_photo_service.LatLng");
  ExpectSharedPieces<LatLngRectangle>("geo_photo_service.LatLngRectangle");
  ExpectSharedPieces<Elevation>("geo_photo_service.Elevation");
  ExpectSharedPieces<Rotation>("geo_photo_service.Rotation");
  ExpectSharedPieces<Level>("geo_photo_service.Level");
  ExpectSharedPieces<ImageSize>("geo_photo_service.ImageSize");
  ExpectSharedPieces<ImageKey>("geo_photo_service.ImageKey");
  ExpectSharedPieces<ImageAttributes>("geo_photo_service.ImageAttributes");
  ExpectSharedPieces<Description>("geo_photo_service.Description");
  ExpectSharedPieces<DateTime>("geo_photo_service.DateTime");
  ExpectSharedPieces<ClientCapabilities>("geo_photo_service.ClientCapabilities");
  ExpectSharedPieces<Camera>("geo_photo_service.Camera");
  ExpectSharedPieces<Attribution>("geo_photo_service.Attribution");
  ExpectSharedPieces<SingleAttribution>("geo_photo_service.SingleAttribution");
  ExpectSharedPieces<RouteAnnotation>("geo_photo_service.RouteAnnotation");
  ExpectSharedPieces<RequestContext>("geo_photo_service.RequestContext");
  ExpectSharedPieces<RenderInfo>("geo_photo_service.RenderInfo");
  ExpectSharedPieces<TileInfo>("geo_photo_service.TileInfo");
  // This one belongs to the package geo_photo, so its name has a different prefix from its
  // neighbours.
  ExpectSharedPieces<geo_photo::RankingOptions>("geo_photo.RankingOptions");
  ExpectSharedPieces<ApiUseCase>("geo_photo_service.ApiUseCase");
  ExpectSharedPieces<ProductSpecialCaseOptions>("geo_photo_service.ProductSpecialCaseOptions");
  ExpectSharedPieces<PhotoQueryOptions>("geo_photo_service.PhotoQueryOptions");
  ExpectSharedPieces<PhotoFilterOptions>("geo_photo_service.PhotoFilterOptions");
  ExpectSharedPieces<PhotoByLatLngQuery>("geo_photo_service.PhotoByLatLngQuery");
  ExpectSharedPieces<NavigationChannel>("geo_photo_service.NavigationChannel");
  ExpectSharedPieces<NavigationChannelKey>("geo_photo_service.NavigationChannelKey");
  ExpectSharedPieces<MetadataRequest>("geo_photo_service.MetadataRequest");
  ExpectSharedPieces<MetadataResponse>("geo_photo_service.MetadataResponse");
  ExpectSharedPieces<MetadataQuery>("geo_photo_service.MetadataQuery");
  ExpectSharedPieces<MetadataResponseSpecification>(
      "geo_photo_service.MetadataResponseSpecification");
  ExpectSharedPieces<PhotoMetadata>("geo_photo_service.PhotoMetadata");
  ExpectSharedPieces<AreaConnectivityRequest>("geo_photo_service.AreaConnectivityRequest");
  ExpectSharedPieces<AreaConnectivityResponse>("geo_photo_service.AreaConnectivityResponse");
  ExpectSharedPieces<AreaConnectivityResponse::ConnectivityGraph>(
      "geo_photo_service.AreaConnectivityResponse.ConnectivityGraph");
  ExpectSharedPieces<AreaConnectivityResponse::ConnectivityGraph::ConnectedVertex>(
      "geo_photo_service.AreaConnectivityResponse.ConnectivityGraph.ConnectedVertex");
  ExpectSharedPieces<AreaConnectivityResponse::ContinuationToken>(
      "geo_photo_service.AreaConnectivityResponse.ContinuationToken");
  ExpectSharedPieces<SingleImageSearchRequest>("geo_photo_service.SingleImageSearchRequest");
  ExpectSharedPieces<SingleImageSearchResponse>("geo_photo_service.SingleImageSearchResponse");
  ExpectSharedPieces<SingleImageTile>("geo_photo_service.SingleImageTile");
}

// A parse into an arena message must allocate the nested messages on the same arena, at both the
// first and the second level.
TEST(SharedPiecesTest, ArenaMessagesKeepTheirPartsOnTheArena) {
  zud::Arena arena;
  Target* target = zud::Arena::CreateMessage<Target>(&arena);
  // Field 1 is an image key with id "x", field 3 a location holding an empty rotation, and 0x58
  // 0x01 an unknown field 11. The length 11 is given explicitly because the bytes contain a zero,
  // where a plain C string would end.
  ASSERT_TRUE(target->ParseFromString(
      std::string("\x0A\x03\x12\x01x\x1A\x02\x1A\x00\x58\x01", 11)));
  EXPECT_EQ(target->image_key().GetArena(), &arena);
  EXPECT_EQ(target->location().rotation().GetArena(), &arena);
  // A rotation of zero length still counts as present, so the message is created and its tilt is
  // the default 90, not 0.
  EXPECT_TRUE(target->location().has_rotation());
  EXPECT_EQ(target->location().rotation().tilt(), 90.0f);
  EXPECT_EQ(target->unknown_fields(), std::string("\x58\x01", 2));
}

// Merging a message into itself must end the process, while copying onto itself must be harmless.
TEST(SelfMergeDeathTest, NamesTheFileAndCopyingOntoItselfChangesNothing) {
  LocationInfo pose;
  pose.mutable_rotation()->set_heading(3);
  // The statement runs in a child process, so the log handler installed inside it does not affect
  // other tests. It is needed because the pattern is matched against stderr. The line number is
  // left open with [0-9]+ so that it may change.
  EXPECT_DEATH(
      {
        zud::internal::SetLogHandlerForTesting(&zud::internal::WriteLogRecordToStderr);
        pose.MergeFrom(pose);
      },
      "CHECK failed: false: geo/photo/proto/portable_metadataservice_proto.pb:[0-9]+");
  // The same check reached through the type-erased merge, on a different class.
  EXPECT_DEATH(
      {
        zud::internal::SetLogHandlerForTesting(&zud::internal::WriteLogRecordToStderr);
        i18n::localization::LocalizedTextProto text;
        text.CheckTypeAndMergeFrom(text);
      },
      "CHECK failed: false: geo/photo/proto/portable_metadataservice_proto.pb:[0-9]+");
  const std::string before = pose.SerializeAsString();
  // A copy that cleared the target before merging would erase its own source, so the self-copy has
  // to be recognised first. The heading of 3 would be lost otherwise.
  pose.CopyFrom(pose);
  EXPECT_EQ(pose.SerializeAsString(), before);
  EXPECT_EQ(pose.rotation().heading(), 3.0f);
}

}  // namespace
}  // namespace geo_photo_service
