// Wire forms, defaults and enum checks of the photo metadata messages: keys and poses,
// descriptions and attributions, client capabilities, navigation targets and overlays.
#include <functional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "proto/photo/metadataservice.pb.h"
#include "testing/bytes.h"
#include "testing/message_checks.h"

namespace geo_photo_service {
namespace {

using ::zud::Bytes;
using ::zud::Defaults;
using ::zud::ParsePartial;
using ::zud::Presence;
using ::zud::Reserialize;

// Tilt defaults to 90, field_5 of an attribution to true and field_2 of an overlay to 1. A reader
// that took absence for zero would get all three wrong.
TEST(PhotoDefaultsTest, NonZeroDefaultsReadBackButAreWrittenOnlyOnceSet) {
  // An entry gives a setter and a check of the unset state. The setters use 10, false and 7,
  // values that differ from the defaults, so a changed field cannot be mistaken for an untouched
  // one.
  const std::function<void()> cases[] = {
      Defaults<Rotation>(
          "Rotation.tilt", [](Rotation* r) { r->set_tilt(10); },
          [](const Rotation& r) {
            EXPECT_FALSE(r.has_tilt());
            EXPECT_EQ(r.tilt(), 90.0f);
          }),
      Defaults<SingleAttribution>(
          "SingleAttribution.field_5", [](SingleAttribution* a) { a->set_field_5(false); },
          [](const SingleAttribution& a) {
            EXPECT_FALSE(a.has_field_5());
            EXPECT_TRUE(a.field_5());
          }),
      Defaults<Overlay>(
          "Overlay.field_2", [](Overlay* o) { o->set_field_2(7); },
          [](const Overlay& o) {
            EXPECT_FALSE(o.has_field_2());
            EXPECT_EQ(o.field_2(), 1);
          }),
  };
  // Building the table only creates the callables; the checks happen here.
  for (const auto& run : cases) run();

  // The default value itself is written once it is set explicitly.
  Rotation rotation;
  // Tag 0x15 is field 2 as a 32-bit value, and 90.0f is 0x42B40000, stored low byte first.
  rotation.set_tilt(90.0f);
  EXPECT_EQ(rotation.SerializeAsString(), Bytes({0x15, 0x00, 0x00, 0xB4, 0x42}));
  SingleAttribution attribution;
  attribution.set_field_5(true);
  EXPECT_EQ(attribution.SerializeAsString(), Bytes({0x28, 0x01}));
  Overlay overlay;
  overlay.set_field_2(1);
  EXPECT_EQ(overlay.SerializeAsString(), Bytes({0x10, 0x01}));
  // A value parsed from the wire is kept even when it is false.
  EXPECT_FALSE(ParsePartial<SingleAttribution>(Bytes({0x28, 0x00})).field_5());
}

// Values outside an enum must not reach code that switches on it, yet must not be lost either.
// They go to the unknown fields, and the has-method stays false.
TEST(PhotoEnumTest, RejectedValuesStayUnsetAndAreWrittenBack) {
  // A varint carries seven bits per byte, so -1 extended to 64 bits takes ten bytes after the tag.
  const std::string minus_one =
      Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01});
  const struct {
    const char* name;
    // Hides the message class, so that one table can hold cases for different messages. It returns
    // whether the field was stored and hands back the rewritten bytes.
    std::function<bool(const std::string&, std::string*)> parse;
    std::string wire;
    bool stored;
    // Separate from wire for the sake of the -1 case. Its low 32 bits need five bytes: four times
    // 0xFF give 28 bits and 0x0F the last four.
    std::string written;
  } cases[] = {
      {"frontend 9", Presence(&ImageKey::has_frontend), Bytes({0x08, 0x09}), true,
       Bytes({0x08, 0x09})},
      {"frontend 10", Presence(&ImageKey::has_frontend), Bytes({0x08, 0x0A}), false,
       Bytes({0x08, 0x0A})},
      // A negative value is rejected too and kept as its low 32 bits.
      {"frontend -1", Presence(&ImageKey::has_frontend), minus_one, false,
       Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
      {"image_format 3", Presence(&RenderStrategy::has_image_format), Bytes({0x18, 0x03}), true,
       Bytes({0x18, 0x03})},
      {"image_format 4", Presence(&RenderStrategy::has_image_format), Bytes({0x18, 0x04}), false,
       Bytes({0x18, 0x04})},
      {"render field_1 10", Presence(&RenderStrategy::has_field_1), Bytes({0x08, 0x0A}), false,
       Bytes({0x08, 0x0A})},
      {"cursor format 2", Presence(&CursorOverlayFormat::has_format), Bytes({0x08, 0x02}), true,
       Bytes({0x08, 0x02})},
      {"cursor format 3", Presence(&CursorOverlayFormat::has_format), Bytes({0x08, 0x03}), false,
       Bytes({0x08, 0x03})},
      {"target format 3", Presence(&TargetOverlayFormat::has_format), Bytes({0x08, 0x03}), false,
       Bytes({0x08, 0x03})},
  };
  // The cases sit on the edges of the accepted ranges: frontend 9 is stored and 10 is not,
  // image_format 3 and 4, cursor format 2 and 3. Adding an enum value moves such an edge and the
  // cases with it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string written;
    EXPECT_EQ(c.parse(c.wire, &written), c.stored);
    EXPECT_EQ(written, c.written);
  }
  // The shortening to 32 bits happens while parsing, so the unknown bytes already have the
  // five-byte form before anything is written.
  EXPECT_EQ(ParsePartial<ImageKey>(minus_one).unknown_fields(),
            Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
  // A rejected value leaves an earlier accepted one in place.
  EXPECT_EQ(ParsePartial<ImageKey>(Bytes({0x08, 0x03, 0x08, 0x0A})).frontend(), FRONTEND_PHOTO);
}

// The run 0x0A 0x02 0x02 0x07 holds 2 and 7. 2 is accepted and joins the list; 7 is not, and only
// that element is set aside, not the whole run.
TEST(ImageFormatRestrictionsTest, PackedValuesAreCheckedOneByOneAndWrittenUnpacked) {
  const ImageFormatRestrictions restrictions =
      ParsePartial<ImageFormatRestrictions>(Bytes({0x0A, 0x02, 0x02, 0x07}));
  ASSERT_EQ(restrictions.image_formats_size(), 1);
  EXPECT_EQ(restrictions.image_formats(0), IMAGE_FORMAT_2);
  // The rejected element gets a varint tag of its own, 0x08, since the packed run it came from is
  // not kept.
  EXPECT_EQ(restrictions.unknown_fields(), Bytes({0x08, 0x07}));
  // Known elements come first and unknown bytes after them. With rejected values in the middle of
  // a run, the written order may therefore differ from the received one.
  EXPECT_EQ(restrictions.SerializeAsString(), Bytes({0x08, 0x02, 0x08, 0x07}));

  ImageFormatRestrictions viewer;
  viewer.add_image_formats(IMAGE_FORMAT_2);
  EXPECT_EQ(viewer.SerializeAsString(), Bytes({0x08, 0x02}));
}

// Pins the exact bytes of a capabilities message with one strategy: three varint fields of two
// bytes each, wrapped in tag 0x0A and length 6.
TEST(ClientCapabilitiesTest, TheViewersCapabilities) {
  ClientCapabilities capabilities;
  // The strategy belongs to capabilities, so the setters below change the outer message directly.
  RenderStrategy* strategy = capabilities.add_render_strategies();
  strategy->set_field_1(RENDER_KIND_2);
  strategy->set_field_2(true);
  strategy->set_image_format(IMAGE_FORMAT_2);
  const std::string strategy_bytes = Bytes({0x08, 0x02, 0x10, 0x01, 0x18, 0x02});
  EXPECT_EQ(strategy->SerializeAsString(), strategy_bytes);
  EXPECT_EQ(capabilities.SerializeAsString(), Bytes({0x0A, 0x06}) + strategy_bytes);
  // Two bytes of tag and length plus the six of the strategy.
  EXPECT_EQ(capabilities.ByteSizeLong(), 8u);
}

// Tags 0x19 and 0x21 are fields 3 and 4 as 64-bit values; 1.0 ends in 0xF0 0x3F and 2.0 in 0x00
// 0x40, low byte first. Reading fields 1 and 2 as coordinates would be wrong.
TEST(LatLngTest, FieldsThreeAndFourAreDoublesAndOneAndTwoUnknown) {
  LatLng point;
  point.set_latitude(1.0);
  point.set_longitude(2.0);
  const std::string known = Bytes({0x19, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F,  //
                                   0x21, 0, 0, 0, 0, 0, 0, 0, 0x40});
  EXPECT_EQ(point.SerializeAsString(), known);

  const LatLng parsed = ParsePartial<LatLng>(Bytes({0x08, 0x01, 0x10, 0x02}) + known);
  EXPECT_EQ(parsed.latitude(), 1.0);
  EXPECT_EQ(parsed.longitude(), 2.0);
  EXPECT_EQ(parsed.unknown_fields(), Bytes({0x08, 0x01, 0x10, 0x02}));
  // The unknown fields arrived first but leave last, so a round trip keeps the content and not the
  // byte order.
  EXPECT_EQ(parsed.SerializeAsString(), known + Bytes({0x08, 0x01, 0x10, 0x02}));
}

// The order is easy to swap by mistake: 0x80 0x08 is 8 times 128, or 1024, for the height, and
// 0x80 0x10 is 16 times 128, or 2048, for the width.
TEST(ImageSizeTest, HeightIsFieldOneAndWidthFieldTwo) {
  const ImageSize size = ParsePartial<ImageSize>(Bytes({0x08, 0x80, 0x08, 0x10, 0x80, 0x10}));
  EXPECT_EQ(size.height(), 1024);
  EXPECT_EQ(size.width(), 2048);
}

// Tags 0x1D and 0x25 are fields 3 and 4 as 32-bit values, with 1.5f as 0x3FC00000 and 2.5f as
// 0x40200000. Field 1 is not known here, so it moves behind them.
TEST(DirectionHintTest, FloatsUnderTheirTagsAndAFieldOneWrittenBackAfterThem) {
  NeighborTarget::DirectionHint hint;
  hint.set_field_3(1.5f);
  hint.set_field_4(2.5f);
  const std::string floats = Bytes({0x1D, 0x00, 0x00, 0xC0, 0x3F, 0x25, 0x00, 0x00, 0x20, 0x40});
  EXPECT_EQ(hint.SerializeAsString(), floats);
  EXPECT_EQ(Reserialize<NeighborTarget::DirectionHint>(Bytes({0x08, 0x07}) + floats),
            floats + Bytes({0x08, 0x07}));
}

// Index 0 is a valid target, so presence has to separate it from no index. A negative index costs
// ten bytes after the tag and must come back as -1.
TEST(NeighborTargetTest, TargetIndexZeroIsWrittenOnlyWhenSet) {
  NeighborTarget target;
  EXPECT_EQ(target.SerializeAsString(), "");
  target.set_target_index(0);
  EXPECT_EQ(target.SerializeAsString(), Bytes({0x08, 0x00}));
  target.set_target_index(-1);
  EXPECT_EQ(target.SerializeAsString(),
            Bytes({0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
  EXPECT_EQ(ParsePartial<NeighborTarget>(target.SerializeAsString()).target_index(), -1);
}

// The seven unknown fields carry their own numbers as values, 1 to 7, which makes any reordering
// among them visible. Only field 8, tag 0x42, is known.
TEST(ImageAttributesTest, FieldEightFirstThenTheUnknownOnesAsReceived) {
  const std::string unknown = Bytes({0x08, 0x01, 0x10, 0x02, 0x18, 0x03, 0x20, 0x04, 0x28, 0x05,
                                     0x30, 0x06, 0x38, 0x07});
  const std::string date_time = Bytes({0x42, 0x02, 0x08, 0x09});
  const ImageAttributes attributes = ParsePartial<ImageAttributes>(unknown + date_time);
  EXPECT_EQ(attributes.date_time().field_1(), 9);
  EXPECT_EQ(attributes.SerializeAsString(), date_time + unknown);
}

// The fields are filled in the order 4, 3, 1 so that the ascending order in the output can only
// come from the serializer. Within field 3 the order of adding is kept.
TEST(DescriptionTest, RepeatedTextsInOrderBetweenFieldsOneAndFour) {
  Description description;
  description.mutable_field_4()->set_text("d");
  for (const char* text : {"a", "b", "c", "e"}) description.add_field_3()->set_text(text);
  description.mutable_field_1()->set_text("z");
  const std::string wire = description.SerializeAsString();
  EXPECT_EQ(wire, Bytes({0x0A, 0x03, 0x0A, 0x01, 'z',  //
                         0x1A, 0x03, 0x0A, 0x01, 'a', 0x1A, 0x03, 0x0A, 0x01, 'b',
                         0x1A, 0x03, 0x0A, 0x01, 'c', 0x1A, 0x03, 0x0A, 0x01, 'e',
                         0x22, 0x03, 0x0A, 0x01, 'd'}));
  EXPECT_EQ(Reserialize<Description>(wire), wire);
}

// Merging appends to a repeated field instead of replacing it: one entry plus two gives three,
// with the target's own entry first.
TEST(AttributionTest, MergeAppendsListByList) {
  Attribution target;
  target.add_field_3()->set_field_2("t");
  Attribution source;
  source.add_field_3()->set_field_2("s1");
  source.add_field_3()->set_field_2("s2");
  target.MergeFrom(source);
  ASSERT_EQ(target.field_3_size(), 3);
  EXPECT_EQ(target.field_3(0).field_2(), "t");
  EXPECT_EQ(target.field_3(2).field_2(), "s2");
  // The sum is zero only if merging left the four other lists empty.
  EXPECT_EQ(target.field_1_size() + target.field_2_size() + target.field_4_size() +
                target.field_5_size(),
            0);
  // A cleared list keeps its entries for reuse, cleared back to their defaults.
  SingleAttribution* kept = target.mutable_field_3(0);
  kept->set_field_5(false);
  // Pointers to entries stay usable after this, but the next add returns the same object. Whoever
  // still holds kept then shares it with the new entry.
  target.Clear();
  EXPECT_EQ(target.field_3_size(), 0);
  EXPECT_EQ(target.add_field_3(), kept);
  // Clearing must restore the declared default true; zeroing the entry would leave false.
  EXPECT_TRUE(kept->field_5());
  EXPECT_EQ(kept->field_2(), "");
}

// Reading an unset part gives its defaults without creating it, so has_rotation is still false
// after the tilt has been read.
TEST(LocationInfoTest, UnsetPartsReadAsDefaults) {
  LocationInfo pose;
  EXPECT_EQ(pose.rotation().tilt(), 90.0f);
  EXPECT_EQ(pose.rotation().heading(), 0.0f);
  EXPECT_EQ(pose.elevation().altitude(), 0.0f);
  EXPECT_FALSE(pose.has_rotation());
  pose.mutable_elevation()->set_altitude(2.8f);
  pose.mutable_lat_lng()->set_latitude(-33.5);
  LocationInfo copy;
  // Only the parts that are present are merged: elevation and position arrive, while level stays
  // absent instead of turning into an empty message.
  copy.MergeFrom(pose);
  EXPECT_EQ(copy.SerializeAsString(), pose.SerializeAsString());
  EXPECT_TRUE(copy.has_elevation());
  EXPECT_FALSE(copy.has_level());
}

// Frontend 2 and the id "pan" are the starting point for a copy construction and a copy over a key
// that already has an id.
TEST(ImageKeyTest, CopiesAndParsesFromTheApplicationsBytes) {
  ImageKey key = ParsePartial<ImageKey>(Bytes({0x08, 0x02, 0x12, 0x03, 'p', 'a', 'n'}));
  EXPECT_EQ(key.frontend(), FRONTEND_PANORAMA);
  EXPECT_EQ(key.id(), "pan");
  ImageKey copy(key);
  EXPECT_EQ(copy.SerializeAsString(), key.SerializeAsString());
  ImageKey other;
  other.set_id("old");
  // The old id must be replaced, since CopyFrom, unlike a merge, discards what the target held.
  other.CopyFrom(key);
  EXPECT_EQ(other.id(), "pan");
  // A truncated id fails the parse.
  bool ok = true;
  // The length says three bytes and one follows. The flag starts as true, so a false afterwards
  // must come from the parse.
  ParsePartial<ImageKey>(Bytes({0x12, 0x03, 'p'}), &ok);
  EXPECT_FALSE(ok);
}

// The expected order holds only while nothing in this binary uses a default before the file
// initialiser runs; an early use would put its own groups at the front. When the initialiser
// reaches 12, groups 16, 15, 6 and 3 exist already, so just 24, 22, 21 and 17 come before it.
// Group 14 brings in 25 and 20, after which none are left.
TEST(LoadTest, TheFileInitialiserBuildsEveryGroupInItsOrder) {
  // Each group once its first-builds groups exist: 3 needs 13, 4 needs 8, 5 needs 19 and 18, ...
  const std::vector<int> expected = {1,  2,  13, 3,  8,  4,  19, 18, 5,  16, 6,  7, 23,
                                     10, 9,  15, 11, 24, 22, 21, 17, 12, 25, 20, 14};
  int count = 0;
  const int* created = ::InitDefaults_proto_photo_metadataservice_proto_GroupsCreated(&count);
  EXPECT_EQ(std::vector<int>(created, created + count), expected);
  // The default metadata reaches the default key through its unset key.
  EXPECT_EQ(&PhotoMetadata::default_instance().image_key(), &ImageKey::default_instance());
  // Follows two unset messages in a row: the response leads to the default metadata, and that to
  // the default key.
  EXPECT_EQ(&SingleImageSearchResponse::default_instance().photo_metadata().image_key(),
            &ImageKey::default_instance());
  EXPECT_EQ(&NavigationChannel::default_instance().key(), &NavigationChannelKey::default_instance());
  // Read through the unset key, so the enum default is checked along with the link.
  EXPECT_EQ(NavigationChannel::default_instance().key().type(), NavigationChannelKey::TYPE_0);
  EXPECT_EQ(&AreaConnectivityResponse::default_instance().graph(),
            &AreaConnectivityResponse::ConnectivityGraph::default_instance());
  EXPECT_EQ(&RequestContext::default_instance().product_special_case_options().api_use_case(),
            &ApiUseCase::default_instance());
  EXPECT_EQ(&PhotoQueryOptions::default_instance().ranking_options(),
            &geo_photo::RankingOptions::default_instance());
  // The comparison is exact, so the default has to be held as a double. Stored as a float and
  // widened, 0.04 would not equal the literal.
  EXPECT_EQ(PhotoQueryOptions::default_instance().ranking_options().field_4(), 0.04);
  EXPECT_EQ(&PhotoFilterOptions::default_instance().image_format_restrictions(),
            &ImageFormatRestrictions::default_instance());
  EXPECT_EQ(&RenderInfo::default_instance().tile_info().tile_size(),
            &ImageSize::default_instance());
}

}  // namespace
}  // namespace geo_photo_service
