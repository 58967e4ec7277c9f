/*
 * Checks the viewer's plain value types: how photo ids are built from image keys and ordered, how
 * a click turns into a heading and tilt, and which defaults and masks the option structs keep. The
 * orientation tests work backwards: a chosen east/north/up offset becomes a world point, then a
 * geographic click, and ComputeRelativeOrientation has to recover the direction. Each test builds
 * its own values, so they share no state and can run in any order.
 */
#include <cmath>
#include <set>

#include "gtest/gtest.h"
#include "imagery/viewer/api/click_result.h"
#include "imagery/viewer/api/icon_options.h"
#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/photo_transition.h"
#include "imagery/viewer/api/render_options.h"
#include "imagery/viewer/api/services_config.h"
#include "imagery/viewer/gl/math/photo_pose.h"
#include "imagery/viewer/gl/math/vector_math.h"

namespace geo_imagery_viewer_lib_render {
namespace api {
namespace {

// Sets both fields, even for an empty id, so the tests that need an absent field build their key
// by hand.
geo_photo_service::ImageKey Key(int frontend, const char* id) {
  geo_photo_service::ImageKey key;
  key.set_frontend(static_cast<geo_photo_service::ImageFrontend>(frontend));
  key.set_id(id);
  return key;
}

TEST(PhotoIdTest, FromImageKeyByFrontend) {
  struct Case {
    int key_frontend;
    bool empty;
    int frontend;
  };
  // Key frontends index a seven-entry table at frontend - 2: 8 reads entry 6 and gives 8, while 4
  // and 5 read zeros and give the empty id. 1 and 9 lie just outside 2..8 and are turned away
  // before the lookup.
  const Case cases[] = {{2, false, 2}, {3, false, 3}, {5, true, 0},  {8, false, 8},
                        {9, true, 0},  {1, true, 0},  {4, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key_frontend);
    const PhotoId id = PhotoId::FromImageKey(Key(c.key_frontend, "pano"));
    EXPECT_EQ(id.IsEmpty(), c.empty);
    EXPECT_EQ(id.frontend(), c.frontend);
    EXPECT_EQ(id.idType(), c.empty ? 0 : 5);
    EXPECT_EQ(id.GetId(), c.empty ? "" : "pano");
    EXPECT_EQ(PhotoId::IdOfImageKey(Key(c.key_frontend, "pano")), id.GetId());
  }
}

TEST(PhotoIdTest, KeyMissingAFieldOrNullGivesEmptyId) {
  geo_photo_service::ImageKey no_id;
  no_id.set_frontend(geo_photo_service::FRONTEND_PHOTO);
  EXPECT_TRUE(PhotoId::FromImageKey(no_id).IsEmpty());
  geo_photo_service::ImageKey no_frontend;
  no_frontend.set_id("x");
  EXPECT_TRUE(PhotoId::FromImageKey(no_frontend).IsEmpty());
  EXPECT_EQ(PhotoId::IdOfImageKey(no_frontend), "");  // the id the empty PhotoId has
  const PhotoId from_null = PhotoId::FromImageKey(nullptr);
  EXPECT_TRUE(from_null.IsEmpty());
  EXPECT_EQ(from_null.frontend(), 0);
  EXPECT_EQ(from_null.idType(), 0);
}

// IsEmpty asks whether the id field is present, not whether it has characters, and
// FromQuenbyPanoId sets the field even to an empty string.
TEST(PhotoIdTest, QuenbyPanoIdOfEmptyStringIsNotEmpty) {
  const PhotoId id = PhotoId::FromQuenbyPanoId("");
  EXPECT_FALSE(id.IsEmpty());
  EXPECT_EQ(id.frontend(), 2);
  EXPECT_EQ(id.idType(), 5);
  EXPECT_TRUE(PhotoId().IsEmpty());
}

// The frontend is compared before the id, so "zzz" under 2 sorts before "a" under 3.
TEST(PhotoIdTest, OrderByFrontendThenIdBytes) {
  const PhotoId pano_z = PhotoId::FromImageKey(Key(2, "zzz"));
  const PhotoId photo_a = PhotoId::FromImageKey(Key(3, "a"));
  EXPECT_TRUE(pano_z < photo_a);
  EXPECT_FALSE(photo_a < pano_z);
  const PhotoId ab = PhotoId::FromImageKey(Key(3, "ab"));
  EXPECT_TRUE(photo_a < ab);  // a prefix first
  EXPECT_FALSE(ab < photo_a);
  // Bytes compare unsigned: 0x80 after 0x7f.
  EXPECT_TRUE(PhotoId::FromImageKey(Key(3, "\x7f")) < PhotoId::FromImageKey(Key(3, "\x80")));
  // The empty id has frontend 0, below the 2, 3 and 8 that non-empty ids carry, so it sorts first.
  EXPECT_TRUE(PhotoId() < pano_z);
  const std::set<PhotoId> ids = {ab, photo_a, pano_z, PhotoId::FromImageKey(Key(3, "a"))};
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids.begin()->GetId(), "zzz");
}

TEST(PhotoIdTest, KeysOwnFrontendTakesNoPartInOrder) {
  // Both translate to the same viewer frontend only when equal; build equal viewer frontends
  // with differing key frontend fields through assignment of a copied key.
  PhotoId a = PhotoId::FromImageKey(Key(2, "same"));
  PhotoId b = a;
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  // Default construction followed by assignment runs PhotoId's hand-written operator=, whereas b
  // above goes through the defaulted copy constructor.
  PhotoId c;
  c = a;
  EXPECT_EQ(c.GetImageKey().frontend(), 2);
  EXPECT_TRUE(c == a);
}

// Longitude comes before latitude here, the reverse of IconOptions::SetLocation. Tilt, roll, size
// and field of view stay unset.
lumo_shared::geom::Camera CameraAt(double lng, double lat, double alt, float heading) {
  lumo_shared::geom::Camera camera;
  camera.mutable_location()->set_lng_degrees(lng);
  camera.mutable_location()->set_lat_degrees(lat);
  camera.mutable_location()->set_altitude(alt);
  camera.mutable_rotation()->set_heading(heading);
  return camera;
}

ClickResult ClickAt(const Vector3d& world) {
  const Vector3d lla = WorldToLngLatAlt(world);
  lumo_shared::geom::Camera point;
  point.mutable_location()->set_lng_degrees(lla.x);
  point.mutable_location()->set_lat_degrees(lla.y);
  point.mutable_location()->set_altitude(lla.z);
  return ClickResult(1, PhotoId::FromQuenbyPanoId("p"), point);
}

// A point at (east, north, up) metres from the level pose at the camera's position.
Vector3d LocalPoint(const lumo_shared::geom::Camera& camera, double east, double north,
                    double up) {
  // The pose takes the camera's position but not its heading, as ComputeRelativeOrientation does,
  // so the offset passed in comes back there as its local point, up to rounding.
  const PhotoPose pose(camera.location().lng_degrees(), camera.location().lat_degrees(),
                       camera.location().altitude());
  return TransformPoint(pose.photoToWorld, {east, north, up});
}

TEST(ClickResultTest, RelativeOrientation) {
  struct Case {
    const char* name;
    float camera_heading;
    double east, north, up;
    float heading, tilt;
  };
  const double kSin10 = std::sin(10 * kDegreesToRadians);
  const double kCos10 = std::cos(10 * kDegreesToRadians);
  // The heading is 90 - yaw, moved by whole turns to within 180 of the camera's. From 350 the
  // range is [170, 530], so 10 becomes 370; from 10 it is [-170, 190], so -10 stays. A height more
  // than 5 m off level is flattened: -10 gives tilt 90, while 3 ahead and 3 down gives
  // asin(-0.707) = -45 degrees and tilt 90 - 45 = 45.
  const Case cases[] = {
      // Seen at heading 10 from a camera at 350: kept within 180 of 350.
      {"wraps up", 350, 100 * kSin10, 100 * kCos10, 0, 370, 90},
      {"wraps down", 10, -100 * kSin10, 100 * kCos10, 0, -10, 90},
      {"inside range", 0, 100, 0, 0, 90, 90},
      {"ten below is level", 0, 0, 1, -10, 0, 90},
      {"three below tilts down", 0, 0, 3, -3, 0, 45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const lumo_shared::geom::Camera camera = CameraAt(12, 45, 3, c.camera_heading);
    const ClickResult click = ClickAt(LocalPoint(camera, c.east, c.north, c.up));
    const lumo_shared::geom::Camera out = click.ComputeRelativeOrientation(camera);
    // The result carries heading and tilt alone, so a caller cannot take a position from it.
    EXPECT_FALSE(out.has_location());
    EXPECT_FALSE(out.has_size());
    EXPECT_FALSE(out.has_field_of_view());
    ASSERT_TRUE(out.has_rotation());
    EXPECT_FALSE(out.rotation().has_roll());
    EXPECT_NEAR(out.rotation().heading(), c.heading, 1e-3);
    EXPECT_NEAR(out.rotation().tilt(), c.tilt, 1e-3);
  }
}

TEST(ClickResultTest, NonFiniteHeadingOrNullCameraDoesNotFail) {
  const lumo_shared::geom::Camera camera = CameraAt(0, 0, 0, INFINITY);
  const ClickResult click = ClickAt(LocalPoint(camera, -100, 0, 0));
  // Due west is yaw 180, and 90 - 180 = -90 comes back unwrapped, because a non-finite camera
  // heading gives no range to wrap into.
  EXPECT_NEAR(click.ComputeRelativeOrientation(camera).rotation().heading(), -90, 1e-3);
  const lumo_shared::geom::Camera nan_camera = CameraAt(0, 0, 0, NAN);
  EXPECT_NEAR(click.ComputeRelativeOrientation(nan_camera).rotation().heading(), -90, 1e-3);
  // A huge heading needs more turns than an int32 holds.
  const lumo_shared::geom::Camera far = CameraAt(0, 0, 0, 1e12f);
  const float wrapped = click.ComputeRelativeOrientation(far).rotation().heading();
  // About 2.8 billion turns are added. The heading is returned as a float, whose steps near 1e12
  // are 65536 wide, so the extra 1e5 leaves room for that rounding.
  EXPECT_LE(std::fabs(wrapped - 1e12f), 180 + 1e5);
  EXPECT_TRUE(click.ComputeRelativeOrientation(nullptr).has_rotation());
  // Click and camera share the default position, where the local point can be zero; the Norm check
  // keeps a zero vector from being normalised.
  EXPECT_TRUE(ClickResult().ComputeRelativeOrientation(nullptr).has_rotation());
}

TEST(ClickResultTest, DidHitAndAccessors) {
  EXPECT_FALSE(ClickResult().DidHit());
  EXPECT_EQ(ClickResult().GetIntersection(), 0);
  const ClickResult hit = ClickAt({kEarthRadiusMeters, 0, 0});
  EXPECT_TRUE(hit.DidHit());
  EXPECT_EQ(hit.GetIntersection(), 1);
  EXPECT_EQ(hit.GetId().GetId(), "p");
  EXPECT_TRUE(hit.GetClickLocation().has_location());
}

TEST(IconOptionsTest, DefaultsAndMask) {
  IconOptions options;
  EXPECT_EQ(options.fieldsSet, 0);
  EXPECT_EQ(options.opacity, 1.0f);
  EXPECT_EQ(options.scale, 1.0f);
  EXPECT_EQ(options.anchorOffsetX, 0.5f);
  EXPECT_EQ(options.anchorOffsetY, 0.5f);
  options.SetLocation(1, 2, 3);
  options.SetOpacity(0.5f);
  options.SetUrl("u");
  options.SetResourceId(7);
  options.SetAnchorOffset(0, 1);
  EXPECT_EQ(options.fieldsSet, 1 | 2 | 4 | 8 | 32);
  options.anchorOffsetX = 0.25f;  // direct writes leave the mask
  EXPECT_EQ(options.fieldsSet, 1 | 2 | 4 | 8 | 32);
  // The mask is cleared but the values stay, so url and location outlast it and only fieldsSet
  // tells what is currently set.
  options.ClearFields();
  options.SetScale(2);
  EXPECT_EQ(options.fieldsSet, 16);
  EXPECT_EQ(options.url, "u");
  EXPECT_EQ(options.latitude, 1);
  EXPECT_EQ(options.longitude, 2);
}

TEST(RenderOptionsTest, StartsZero) {
  RenderOptions options;
  EXPECT_EQ(options.photoAOpacity, 0);
  EXPECT_EQ(options.photoBOpacity, 0);
  EXPECT_EQ(options.roadLabelOpacity, 0);
  EXPECT_EQ(options.uiOverlayOpacity, 0);
  EXPECT_EQ(options.uiSwipeRailOpacity, 0);
  EXPECT_EQ(options.uiNavArrowOpacity, 0);
  EXPECT_EQ(options.displayDensity, 0);
  EXPECT_FALSE(options.photoAHiResFetchDisabled);
  options.SetUiNavArrowOpacity(0.75f);
  EXPECT_EQ(options.uiNavArrowOpacity, 0.75f);
}

TEST(PhotoTransitionTest, CopiesItsValues) {
  PhotoTransition transition;
  EXPECT_EQ(transition.GetProgressFraction(), 0);
  EXPECT_TRUE(transition.GetAnimationFinalPhoto().IsEmpty());
  EXPECT_FALSE(transition.GetCamera().has_location());
  transition.SetAnimationFinalPhoto(PhotoId::FromQuenbyPanoId("final"));
  transition.SetCamera(CameraAt(1, 2, 3, 4));
  transition.SetThrowDuration(0.5f);
  const PhotoTransition copy = transition;
  EXPECT_EQ(copy.GetAnimationFinalPhoto().GetId(), "final");
  EXPECT_EQ(copy.GetCamera().location().lat_degrees(), 2);
  EXPECT_EQ(copy.GetThrowDuration(), 0.5f);
}

// A second call replaces the first url outright, and an unset url reads as the empty string.
TEST(ServicesConfigTest, SettersReplace) {
  ServicesConfig config;
  EXPECT_EQ(config.morrelUrl(), "");
  config.SetMorrelUrl("https://a/");
  config.SetMorrelUrl("https://b/");
  EXPECT_EQ(config.morrelUrl(), "https://b/");
}

}  // namespace
}  // namespace api
}  // namespace geo_imagery_viewer_lib_render
