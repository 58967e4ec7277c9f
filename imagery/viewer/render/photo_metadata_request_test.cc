#include "imagery/viewer/render/photo_metadata_request.h"

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "imagery/viewer/render/photo_search_request.h"
#include "imagery/viewer/render/wire_walk.h"
#include "imagery/viewer/testing/photo_writers.h"
#include "imagery/viewer/testing/wire_writers.h"
#include "proto/photo/photo_metadata_fixture.h"
#include "testing/allocation_meter.h"

namespace geo_imagery_viewer_lib_render {
namespace {

using geo_photo_service::PhotoMetadata;
namespace t = ::geo_imagery_viewer_lib_render::testing;

// The bearing (radians) a link's rotation encodes for a photo of `heading` degrees.
double BearingOf(const NeighborLink& link, double heading) {
  const double angle = std::atan2(link.rotation[1], link.rotation[0]);
  double bearing = heading * kDegreesToRadians - angle;
  while (bearing < 0) bearing += kTwoPi;
  while (bearing >= kTwoPi) bearing -= kTwoPi;
  return bearing;
}

std::unique_ptr<PhotoMetadataRequest> Answer(const std::string& bytes, bool swipe = false) {
  auto request = std::make_unique<PhotoMetadataRequest>("https://meta", swipe);
  request->MarkHandedOut();
  request->ReportScheduled();
  EXPECT_EQ(request->state, kRequestScheduled);
  request->ReportSuccess(bytes.data(), static_cast<int64_t>(bytes.size()));
  return request;
}

PhotoMetadata Photo(int channel_type, std::optional<float> elevation = 7.5f) {
  PhotoMetadata photo = t::MakePhoto(2, "self");
  t::SetRotation(t::AddChannel(&photo, channel_type, 48.0, 9.0, elevation), 30, 95);
  return photo;
}

TEST(PhotoMetadataRequestTest, Acceptance) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t state;
    int32_t channel;
  };
  PhotoMetadata no_channel = t::MakePhoto(2, "none");
  t::AddChannel(&no_channel, 3, 1, 2);
  PhotoMetadata two_channels = Photo(1);
  t::AddChannel(&two_channels, 4, 0, 0);
  PhotoMetadata fallback_first = Photo(4);
  t::AddChannel(&fallback_first, 2, 0, 0);
  const Case cases[] = {
      {"no photo", t::MetadataAnswer({}), kRequestFailed, -1},
      {"two photos", t::MetadataAnswer({Photo(1), Photo(1)}), kRequestFailed, -1},
      {"unparsable", std::string("\x12\x05\x0a", 3), kRequestFailed, -1},
      {"empty", "", kRequestFailed, -1},
      {"no accepted channel", t::MetadataAnswer({no_channel}), kRequestFailed, -1},
      {"type 1", t::MetadataAnswer({Photo(1)}), kRequestAnswered, 0},
      {"only type 4", t::MetadataAnswer({Photo(4)}), kRequestAnswered, 0},
      {"type 1 before 4", t::MetadataAnswer({two_channels}), kRequestAnswered, 0},
      {"type 2 before 4", t::MetadataAnswer({fallback_first}), kRequestAnswered, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto request = Answer(c.bytes);
    EXPECT_EQ(request->state, c.state);
    EXPECT_EQ(request->channelIndex, c.channel);
    EXPECT_EQ(request->metadata != nullptr, c.state == kRequestAnswered);
  }
}

TEST(PhotoMetadataRequestTest, RefusesNullAndOversizedAnswers) {
  PhotoMetadataRequest null_data("u", false);
  null_data.MarkHandedOut();
  null_data.ReportSuccess(nullptr, 10);
  EXPECT_EQ(null_data.state, kRequestFailed);
  // A length past the parser's int is refused before any byte is read.
  const std::string bytes = t::MetadataAnswer({Photo(1)});
  PhotoMetadataRequest huge("u", false);
  huge.MarkHandedOut();
  huge.ReportSuccess(bytes.data(), int64_t{std::numeric_limits<int>::max()} + 1);
  EXPECT_EQ(huge.state, kRequestFailed);
  EXPECT_EQ(huge.metadata, nullptr);
  PhotoMetadataRequest failed("u", false);
  failed.MarkHandedOut();
  failed.ReportFailure(404);
  EXPECT_EQ(failed.state, kRequestFailed);
}

TEST(PhotoMetadataRequestTest, PoseFromTheChosenChannel) {
  const auto request = Answer(t::MetadataAnswer({Photo(1)}));
  EXPECT_EQ(request->pose.latitude, 48.0);
  EXPECT_EQ(request->pose.longitude, 9.0);
  EXPECT_EQ(request->pose.altitude, 7.5);
  EXPECT_EQ(request->pose.heading, 30);
  EXPECT_EQ(request->pose.tilt, 95);
  EXPECT_EQ(request->groundDistance, 2.8);
}

TEST(PhotoMetadataRequestTest, SwipeNavigationTakesThePositionFromTheSwipeChannel) {
  PhotoMetadata photo = Photo(4);
  t::SetRotation(t::AddChannel(&photo, 2, 10.0, 20.0, 1.5f), 200, 45);
  for (const bool swipe : {false, true}) {
    SCOPED_TRACE(swipe);
    const auto request = Answer(t::MetadataAnswer({photo}), swipe);
    ASSERT_EQ(request->state, kRequestAnswered);
    EXPECT_EQ(request->channelIndex, 1);  // type 2 is preferred to type 4
    // The position channel differs from the rotation channel only under swipe navigation when
    // the chosen channel is not the swipe channel; here both are channel 1.
    EXPECT_EQ(request->pose.latitude, 10.0);
    EXPECT_EQ(request->pose.heading, 200);
  }
  PhotoMetadata primary = Photo(1);
  t::SetRotation(t::AddChannel(&primary, 2, 10.0, 20.0, 1.5f), 200, 45);
  const auto swiped = Answer(t::MetadataAnswer({primary}), true);
  EXPECT_EQ(swiped->channelIndex, 0);
  EXPECT_EQ(swiped->pose.latitude, 10.0);   // position from the type-2 channel
  EXPECT_EQ(swiped->pose.altitude, 1.5);
  EXPECT_EQ(swiped->pose.heading, 30);      // rotation from the chosen one
  EXPECT_EQ(swiped->pose.tilt, 95);
  const auto plain = Answer(t::MetadataAnswer({primary}), false);
  EXPECT_EQ(plain->pose.latitude, 48.0);
}

TEST(PhotoMetadataRequestTest, MissingElevationAndTilt) {
  PhotoMetadata photo = t::MakePhoto(2, "p");
  t::SetRotation(t::AddChannel(&photo, 1, 1, 2, std::nullopt), 10, std::nullopt);
  const auto request = Answer(t::MetadataAnswer({photo}));
  ASSERT_EQ(request->state, kRequestAnswered);
  EXPECT_EQ(request->pose.altitude, 2.8);
  EXPECT_EQ(request->pose.tilt, 90);
  const auto& location = request->metadata->navigation_channel(0).location();
  ASSERT_TRUE(location.has_elevation());
  EXPECT_EQ(location.elevation().altitude(), 2.8f);
}

TEST(PhotoMetadataRequestTest, Neighbors) {
  PhotoMetadata photo = t::MakePhoto(2, "self");
  auto* channel = t::AddChannel(&photo, 1, 10.0, 20.0, 2.0f);
  t::SetRotation(channel, 0, 90);
  const int north = t::AddTarget(channel, 2, "north", 10.001, 20.0, 3.0f);
  const int west = t::AddTarget(channel, 3, "west", 10.0, 19.999);
  const int same = t::AddTarget(channel, 2, "same", 10.0, 20.0);
  const int unkeyed = t::AddTarget(channel, 2, "unkeyed", 11.0, 20.0);
  channel->mutable_target_table()->mutable_targets(unkeyed)->mutable_image_key()->clear_id();
  const int count = channel->target_table().targets_size();
  for (const int index : {north, -1, count, west, same, unkeyed}) t::AddNeighbor(channel, index);
  channel->add_neighbor_targets();  // no index at all
  const auto request = Answer(t::MetadataAnswer({photo}));
  ASSERT_EQ(request->state, kRequestAnswered);
  ASSERT_EQ(request->neighbors.size(), 2u);
  const NeighborLink& n = request->neighbors[0];
  EXPECT_EQ(n.id.GetId(), "north");
  EXPECT_EQ(n.id.frontend(), 2);
  EXPECT_NEAR(BearingOf(n, 0), 0, 1e-9);
  EXPECT_EQ(n.position.x, 20.0);
  EXPECT_EQ(n.position.y, 10.001);
  EXPECT_EQ(n.position.z, 3.0);
  const NeighborLink& w = request->neighbors[1];
  EXPECT_EQ(w.id.frontend(), 3);
  EXPECT_NEAR(BearingOf(w, 0), 3 * kPi / 2, 1e-9);
  EXPECT_EQ(w.position.z, 0);
  for (const NeighborLink& link : request->neighbors) {
    for (int k = 0; k < 16; ++k) EXPECT_TRUE(std::isfinite(link.rotation[k]));
  }
}

// Answers after the first accepted or refused one are ignored (the GL thread reads what the
// first made), and deriving the links again replaces them.
TEST(PhotoMetadataRequestTest, LateAnswersAreIgnoredAndLinksReplaced) {
  PhotoMetadata photo = t::MakePhoto(2, "self");
  auto* channel = t::AddChannel(&photo, 1, 10.0, 20.0, 2.0f);
  t::AddNeighbor(channel, t::AddTarget(channel, 2, "north", 10.001, 20.0));
  const std::string good = t::MetadataAnswer({photo});
  const auto request = Answer(good);
  ASSERT_EQ(request->state, kRequestAnswered);
  const PhotoMetadata* first = request->metadata.get();
  request->ReportSuccess(good.data(), static_cast<int64_t>(good.size()));
  request->ReportFailure(4);
  request->ReportScheduled();
  EXPECT_EQ(request->state, kRequestAnswered);
  EXPECT_EQ(request->metadata.get(), first);
  EXPECT_EQ(request->neighbors.size(), 1u);
  request->DeriveNeighbors();
  EXPECT_EQ(request->neighbors.size(), 1u);

  const auto failed = Answer("\xff");
  ASSERT_EQ(failed->state, kRequestFailed);
  failed->ReportSuccess(good.data(), static_cast<int64_t>(good.size()));
  EXPECT_EQ(failed->state, kRequestFailed);
  EXPECT_EQ(failed->metadata, nullptr);
}

TEST(PhotoMetadataRequestTest, NeighborsNearThePole) {
  PhotoMetadata photo = t::MakePhoto(2, "pole");
  auto* channel = t::AddChannel(&photo, 1, 90.0, 0.0, 0.0f);
  t::AddNeighbor(channel, t::AddTarget(channel, 2, "far south", -80.0, 0.0));
  t::AddNeighbor(channel, t::AddTarget(channel, 2, "nearby", 89.99999, 10.0));
  const auto request = Answer(t::MetadataAnswer({photo}));
  ASSERT_EQ(request->neighbors.size(), 2u);
  // dy / 10 far outside [-1, 1]: clamped, never NaN.
  EXPECT_NEAR(BearingOf(request->neighbors[0], 0), kPi, 1e-9);
  for (int k = 0; k < 16; ++k) EXPECT_TRUE(std::isfinite(request->neighbors[0].rotation[k]));
}

TEST(PhotoMetadataRequestTest, FromMetadataTheCallerHas) {
  auto good = std::make_unique<PhotoMetadata>(Photo(2));
  const PhotoMetadataRequest ready(std::move(good), false);
  EXPECT_EQ(ready.state, kRequestAnswered);
  EXPECT_EQ(ready.GetUrl(), "");
  EXPECT_EQ(ready.pose.latitude, 48.0);
  auto bad = std::make_unique<PhotoMetadata>(t::MakePhoto(2, "x"));
  const PhotoMetadataRequest failed(std::move(bad), false);
  EXPECT_EQ(failed.state, kRequestFailed);
  const PhotoMetadataRequest none(std::unique_ptr<PhotoMetadata>(), false);
  EXPECT_EQ(none.state, kRequestFailed);
}

// What a metadata or search request makes of `answer`: its state, and the allocations made
// while it took the answer.
struct Taken {
  int32_t state;
  uint64_t allocations;
  int64_t peak;
};

Taken TakeAnswer(bool search, const std::string& answer) {
  PhotoMetadataRequest metadata("", false);
  PhotoSearchRequest found("", nullptr);
  api::NetworkRequest& request = search ? static_cast<api::NetworkRequest&>(found) : metadata;
  request.MarkHandedOut();
  const zud::AllocationMeter meter;
  request.ReportSuccess(answer.data(), static_cast<int64_t>(answer.size()));
  return {search ? found.state.load() : metadata.state.load(), meter.count(), meter.peak()};
}

// Answers at each limit and one past it, as both a MetadataResponse and a
// SingleImageSearchResponse (whose photo is field 2 as well). A parse builds a message for
// every empty sub-message, 2 bytes of answer each: an answer past a limit is refused from its
// bytes, before anything is allocated.
TEST(PhotoMetadataRequestTest, AnswersPastALimitAreRefusedBeforeParsing) {
  using t::Field;
  using t::Repeat;
  const std::string key = Field(1, "\x08\x01");  // a channel key of type 1
  // A photo with one channel of type 1: three objects (the photo, the channel, its key), and
  // `more` in the photo or in the channel.
  const auto photo = [&](const std::string& more) { return Field(2, Field(6, key) + more); };
  const auto channel = [&](const std::string& more) { return Field(2, Field(6, key + more)); };
  const auto empty = [](int number, int64_t n) { return Repeat(Field(number, ""), n); };
  // One photo and an unknown field that bring the answer to `size` bytes (the unknown
  // field's tag takes one byte and its length four).
  const auto sized = [&](int64_t size) {
    const std::string bytes = photo("");
    return bytes + Field(15, std::string(static_cast<size_t>(size) - bytes.size() - 5, 'x'));
  };
  constexpr int64_t kObjects = kMaxMetadataAnswerObjects;
  struct Case {
    const char* what;
    std::string answer;
    bool accepted;
  };
  const Case cases[] = {
      {"the most objects, in empty channels", photo(empty(6, kObjects - 3)), true},
      {"an object more", photo(empty(6, kObjects - 2)), false},
      {"the most objects, in empty neighbours", channel(empty(7, kObjects - 3)), true},
      {"an object more", channel(empty(7, kObjects - 2)), false},
      // The description is one object more.
      {"the most objects, in empty texts", photo(Field(4, empty(3, kObjects - 4))), true},
      {"an object more", photo(Field(4, empty(3, kObjects - 3))), false},
      {"the longest answer", sized(kMaxMetadataAnswerBytes), true},
      {"a byte more", sized(kMaxMetadataAnswerBytes + 1), false},
      {"1 MiB of empty channels", photo(empty(6, int64_t{1} << 19)), false},
      {"1 MiB of empty neighbours", channel(empty(7, int64_t{1} << 19)), false},
      {"1 MiB of empty texts", photo(Field(4, empty(3, int64_t{1} << 19))), false},
  };
  for (const bool search : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (search ? ", searched" : ""));
      const Taken taken = TakeAnswer(search, c.answer);
      EXPECT_EQ(taken.state, c.accepted ? kRequestAnswered : kRequestFailed);
      if (!c.accepted) {
        EXPECT_EQ(taken.allocations, 0u) << taken.peak << " bytes held";
      }
    }
  }
}

// The walk before parsing refuses only what is over a limit: an answer within them is
// accepted exactly when it parses with one photo of an accepted channel, however its bytes are
// bent; and a photo of realistic size stays far below the object limit.
TEST(PhotoMetadataRequestTest, CountingRefusesOnlyWhatIsOverALimit) {
  PhotoMetadata sample = Photo(1);
  t::AddNeighbor(sample.mutable_navigation_channel(0),
                 t::AddTarget(sample.mutable_navigation_channel(0), 2, "n", 48.1, 9.1));
  sample.mutable_description()->add_field_3()->set_text("t");
  const std::string bytes = t::MetadataAnswer({sample}) + "\x0b\x08\x01\x0c";
  const std::vector<std::string> answers = t::BentBytes(bytes);
  for (const std::string& answer : answers) {
    geo_photo_service::MetadataResponse parsed;
    const bool parses = parsed.ParseFromString(answer) && parsed.photo_metadata_size() == 1 &&
                        ChooseChannel(parsed.photo_metadata(0)) != -1;
    ASSERT_EQ(TakeAnswer(false, answer).state, parses ? kRequestAnswered : kRequestFailed)
        << ::testing::PrintToString(answer);
  }
  const std::string real = t::MetadataAnswer({geo_photo_service::MakePhotoMetadata(4, 64)});
  int64_t objects = 0;
  ASSERT_TRUE(CountMessageObjects(real, &objects));
  EXPECT_LT(objects, kMaxMetadataAnswerObjects / 16);
  EXPECT_LT(static_cast<int64_t>(real.size()), kMaxMetadataAnswerBytes / 16);
  EXPECT_EQ(TakeAnswer(false, real).state, kRequestAnswered);
  EXPECT_EQ(TakeAnswer(true, real).state, kRequestAnswered);
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
