/*
 * Turns an answer's bytes into the data a photo is shown with: the bytes are measured, parsed and
 * tested for an accepted channel, then the pose is derived, and after it the neighbour links,
 * which need the pose's heading. Metadata supplied by the caller skips the byte checks and joins
 * at Accept. The steps return the state they reach instead of storing it, so state changes only
 * after the derived members are written.
 */
#include "imagery/viewer/render/photo_metadata_request.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

#include "imagery/viewer/render/wire_walk.h"

namespace geo_imagery_viewer_lib_render {

namespace {

// Latitudes this close to a pole have no usable east-west distance.
constexpr double kPoleLimit = 1.5707960769837315;
// The north-south scale of the bearing near the poles.
constexpr double kPolarScale = 10.0;

// Rounding can push a ratio just past 1, where acos would give NaN.
double ClampedAcos(double x) { return std::acos(std::clamp(x, -1.0, 1.0)); }

Matrix4d RotationAboutZ(double angle) {
  Matrix4d m = Matrix4d::Identity();
  RotateZ(m, angle);
  return m;
}

}  // namespace

static_assert(kMaxMetadataAnswerBytes <= std::numeric_limits<int>::max(), "the parser takes an int");

bool WithinMetadataAnswerLimits(const char* data, int64_t length) {
  // The limits are inclusive: 4,194,304 bytes pass and one more is refused before the walk starts.
  if (data == nullptr || length <= 0 || length > kMaxMetadataAnswerBytes) return false;
  int64_t objects = 0;
  return CountMessageObjects(std::string_view(data, static_cast<size_t>(length)), &objects) &&
         objects <= kMaxMetadataAnswerObjects;
}

int32_t FindChannel(const geo_photo_service::PhotoMetadata& metadata, int32_t keyType) {
  for (int i = 0; i < metadata.navigation_channel_size(); ++i) {
    if (metadata.navigation_channel(i).key().type() == keyType) return i;
  }
  return -1;
}

// The preference is by key type, not by place in the message: with channels of types 4, 2, the
// result is index 1.
int32_t ChooseChannel(const geo_photo_service::PhotoMetadata& metadata) {
  for (const int32_t type : {kPrimaryChannel, kSwipeChannel, kFallbackChannel}) {
    const int32_t index = FindChannel(metadata, type);
    if (index != -1) return index;
  }
  return -1;
}

PhotoMetadataRequest::PhotoMetadataRequest(const std::string& url, bool swipeNavigation)
    : api::NetworkRequest(url), swipeNavigation(swipeNavigation) {}

PhotoMetadataRequest::PhotoMetadataRequest(
    std::unique_ptr<geo_photo_service::PhotoMetadata> metadata, bool swipeNavigation)
    : api::NetworkRequest(std::string()), swipeNavigation(swipeNavigation) {
  // The in-class initialisers have already run here, so they do not overwrite what Accept derives.
  state = metadata == nullptr ? kRequestFailed : Accept(std::move(metadata));
}

PhotoMetadataRequest::~PhotoMetadataRequest() { DetachFromContainer(); }

void PhotoMetadataRequest::OnRequestScheduled() { MoveIfPending(state, kRequestScheduled); }

void PhotoMetadataRequest::OnFailure(int code) { MoveIfPending(state, kRequestFailed); }

void PhotoMetadataRequest::OnSuccess(const char* data, int64_t length) {
  // The answer is read inside the lambda, so a late one that is ignored never replaces metadata in
  // use.
  MoveIfPending(state, [&] { return TakeAnswer(data, length); });
}

int32_t PhotoMetadataRequest::TakeAnswer(const char* data, int64_t length) {
  // Counted before anything is built: a refused answer allocates nothing.
  if (!WithinMetadataAnswerLimits(data, length)) return kRequestFailed;
  geo_photo_service::MetadataResponse response;
  // The size is tested before element 0 is read, and the channel before Accept, so a refused
  // answer leaves the metadata member as it was.
  if (!response.ParseFromArray(data, static_cast<int>(length)) ||
      response.photo_metadata_size() != 1 || ChooseChannel(response.photo_metadata(0)) == -1) {
    return kRequestFailed;
  }
  // The only photo is released from the response, which would otherwise destroy it on return.
  return Accept(std::unique_ptr<geo_photo_service::PhotoMetadata>(
      response.mutable_photo_metadata()->ReleaseLast()));
}

// Needs a non-null argument. Metadata without an accepted channel is still kept, although the
// state is then 2.
int32_t PhotoMetadataRequest::Accept(std::unique_ptr<geo_photo_service::PhotoMetadata> taken) {
  metadata = std::move(taken);
  channelIndex = ChooseChannel(*metadata);
  if (channelIndex == -1) return kRequestFailed;
  DerivePose();
  DeriveNeighbors();
  return kRequestAnswered;
}

void PhotoMetadataRequest::DerivePose() {
  if (metadata == nullptr || channelIndex < 0 ||
      channelIndex >= metadata->navigation_channel_size()) {
    return;
  }
  int32_t index = channelIndex;
  if (swipeNavigation) {
    const int32_t swipe = FindChannel(*metadata, kSwipeChannel);
    if (swipe != -1) index = swipe;
  }
  geo_photo_service::NavigationChannel* position_channel = metadata->mutable_navigation_channel(index);
  double altitude;
  if (position_channel->location().has_elevation()) {
    altitude = position_channel->location().elevation().altitude();
  } else {
    // Only the channel that gives the position is filled in. The pose takes the double constant,
    // because 2.8f widened would be about 2.79999995.
    position_channel->mutable_location()->mutable_elevation()->set_altitude(kDefaultElevation);
    altitude = kDefaultGroundDistance;
  }
  const geo_photo_service::LatLng& lat_lng = position_channel->location().lat_lng();
  // The rotation stays with the chosen channel even when the position comes from the swipe
  // channel.
  const geo_photo_service::Rotation& rotation =
      metadata->navigation_channel(channelIndex).location().rotation();
  // An unset tilt counts as 90, while an explicit 0 is kept.
  const double tilt = rotation.has_tilt() ? rotation.tilt() : 90.0;
  pose = PhotoPose(lat_lng.longitude(), lat_lng.latitude(), altitude, rotation.heading(), tilt,
                   rotation.roll());
}

// Call after DerivePose, whose heading turns each link. Old links are cleared first, so an early
// return leaves none.
void PhotoMetadataRequest::DeriveNeighbors() {
  neighbors.clear();
  if (metadata == nullptr || channelIndex < 0 ||
      channelIndex >= metadata->navigation_channel_size()) {
    return;
  }
  const geo_photo_service::NavigationChannel& channel = metadata->navigation_channel(channelIndex);
  if (!channel.has_target_table() || channel.neighbor_targets_size() == 0) return;
  neighbors.reserve(channel.neighbor_targets_size());
  const double lat1 = channel.location().lat_lng().latitude();
  const double lng1 = channel.location().lat_lng().longitude();
  const double heading = pose.heading;
  const auto& targets = channel.target_table().targets();
  for (const geo_photo_service::NeighborTarget& neighbor : channel.neighbor_targets()) {
    if (!neighbor.has_target_index()) continue;
    const int32_t target_index = neighbor.target_index();
    if (target_index < 0 || target_index >= targets.size()) continue;
    const geo_photo_service::Target& target = targets.Get(target_index);
    if (!target.has_location() || !target.location().has_lat_lng()) continue;
    if (!target.has_image_key() || !target.image_key().has_frontend() ||
        !target.image_key().has_id()) {
      continue;
    }
    const double lat2 = target.location().lat_lng().latitude();
    const double lng2 = target.location().lat_lng().longitude();
    // A neighbour at the photo's own position has no bearing.
    if (lat2 == lat1 && lng2 == lng1) continue;
    const double dy = (lat2 - lat1) * kDegreesToRadians * kEarthRadiusMeters;
    double bearing;
    // Away from the poles, east-west metres shrink with the cosine of the latitude: at 60 degrees
    // a degree of longitude spans half of what it does at the equator.
    if (std::fabs(lat1 * kDegreesToRadians) < kPoleLimit) {
      const double dx =
          (lng2 - lng1) * kDegreesToRadians * kEarthRadiusMeters * std::cos(lat1 * kDegreesToRadians);
      const double length = std::sqrt(dy * dy + dx * dx);
      if (!(length > 0)) continue;  // underflow, or NaN from non-finite positions
      bearing = ClampedAcos(dy / length);
      // acos covers only 0 to pi, so western targets are mirrored: dy = 0, dx = -10 gives pi/2,
      // then 3pi/2, which is 270 degrees clockwise from north.
      if (dx < 0) bearing = kTwoPi - bearing;
    } else {
      // Longitude plays no part here: 5 m north gives acos(0.5), 60 degrees, and from 10 m on the
      // clamp yields 0 (north) or 180 (south).
      bearing = ClampedAcos(dy / kPolarScale);
    }
    NeighborLink link;
    // The heading is in degrees and the bearing in radians: heading 30 and bearing pi/2 give a
    // turn of -60 degrees.
    link.rotation = RotationAboutZ((heading - bearing * 180 / kPi) * kDegreesToRadians);
    link.id = api::PhotoId::FromImageKey(target.image_key());
    const geo_photo_service::LocationInfo& location = target.location();
    // A neighbour without elevation gets 0, not the 2.8 assumed for the photo itself.
    link.position = {lng2, lat2,
                     location.has_elevation() ? static_cast<double>(location.elevation().altitude())
                                              : 0.0};
    neighbors.push_back(std::move(link));
  }
}

}  // namespace geo_imagery_viewer_lib_render
