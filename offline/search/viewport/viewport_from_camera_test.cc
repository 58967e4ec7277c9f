// The camera model's edges: validation, steep cameras, rotation ranges, symmetric and polar
// views, and rays past the horizon. Random cameras go against numpy in viewport_oracle_test.py.
#include "offline/search/viewport/viewport_from_camera.h"

#include <cmath>
#include <functional>
#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

using lumo_shared::geom::Camera;

Camera MakeCamera(double lat, double lng, double altitude, float tilt = 0, float heading = 0) {
  Camera camera;
  camera.mutable_location()->set_lat_degrees(lat);
  camera.mutable_location()->set_lng_degrees(lng);
  camera.mutable_location()->set_altitude(altitude);
  camera.mutable_rotation()->set_tilt(tilt);
  camera.mutable_rotation()->set_heading(heading);
  camera.mutable_size()->set_width(1080);
  camera.mutable_size()->set_height(1920);
  camera.set_field_of_view(30);
  return camera;
}

double Degrees(double radians) { return radians * kRadiansToDegrees; }

struct ValidityCase {
  std::string name;
  std::function<void(Camera*)> change;
  bool usable;
};

TEST(ViewportFromCameraTest, UnusableCamerasGiveTheEmptyRectangle) {
  const ValidityCase cases[] = {
      {"valid", [](Camera*) {}, true},
      {"no field of view", [](Camera* c) { c->clear_field_of_view(); }, false},
      {"no size", [](Camera* c) { c->clear_size(); }, false},
      {"no height", [](Camera* c) { c->mutable_size()->clear_height(); }, false},
      {"width 0", [](Camera* c) { c->mutable_size()->set_width(0); }, false},
      {"height 0", [](Camera* c) { c->mutable_size()->set_height(0); }, false},
      {"no altitude", [](Camera* c) { c->mutable_location()->clear_altitude(); }, false},
      {"latitude 90.5", [](Camera* c) { c->mutable_location()->set_lat_degrees(90.5); }, false},
      {"longitude 180.5", [](Camera* c) { c->mutable_location()->set_lng_degrees(180.5); },
       false},
      {"altitude -10000", [](Camera* c) { c->mutable_location()->set_altitude(-10000); }, true},
      // Accepted, but the far plane meets the near one's side of the camera: the projection
      // is singular and its casts are not numbers.
      {"altitude -10898", [](Camera* c) { c->mutable_location()->set_altitude(-10898); },
       false},
      {"altitude -10899", [](Camera* c) { c->mutable_location()->set_altitude(-10899); }, false},
      {"NaN latitude", [](Camera* c) { c->mutable_location()->set_lat_degrees(NAN); }, false},
      {"field of view 0.5", [](Camera* c) { c->set_field_of_view(0.5f); }, false},
      {"field of view 1", [](Camera* c) { c->set_field_of_view(1); }, true},
      {"field of view 179", [](Camera* c) { c->set_field_of_view(179); }, true},
      {"field of view 180", [](Camera* c) { c->set_field_of_view(180); }, false},
      {"tilt -1", [](Camera* c) { c->mutable_rotation()->set_tilt(-1); }, false},
      {"roll 360", [](Camera* c) { c->mutable_rotation()->set_roll(360); }, false},
      {"roll 359.9", [](Camera* c) { c->mutable_rotation()->set_roll(359.9f); }, true},
      {"no rotation", [](Camera* c) { c->clear_rotation(); }, true},
  };
  for (const ValidityCase& test : cases) {
    Camera camera = MakeCamera(48.85, 2.35, 2000);
    test.change(&camera);
    EXPECT_EQ(!ViewportFromCamera(camera).is_empty(), test.usable) << test.name;
  }
}

TEST(ViewportFromCameraTest, TiltAbove65GivesTheFixedRectangle) {
  S2LatLngRect at65 = ViewportFromCamera(MakeCamera(10, 20, 1000, 65));
  ASSERT_FALSE(at65.is_empty());
  // Tilted 65 degrees from 1 km, the view reaches far beyond 0.09 degrees northward.
  EXPECT_NE(Degrees(at65.lat().hi() - at65.lat().lo()), 0.18);

  S2LatLngRect steep = ViewportFromCamera(MakeCamera(10, 20, 1000, 65.0001f));
  EXPECT_DOUBLE_EQ(Degrees(steep.lat().lo()), 9.91);
  EXPECT_DOUBLE_EQ(Degrees(steep.lat().hi()), 10.09);
  EXPECT_DOUBLE_EQ(Degrees(steep.lng().lo()), 19.85);
  EXPECT_DOUBLE_EQ(Degrees(steep.lng().hi()), 20.15);
}

TEST(ViewportFromCameraTest, HeadingOf720ActsAsZero) {
  S2LatLngRect north = ViewportFromCamera(MakeCamera(30, 40, 5000, 30, 0));
  S2LatLngRect turned = ViewportFromCamera(MakeCamera(30, 40, 5000, 30, 720));
  S2LatLngRect east = ViewportFromCamera(MakeCamera(30, 40, 5000, 30, 90));
  EXPECT_NEAR(north.lat().lo(), turned.lat().lo(), 1e-9);
  EXPECT_NEAR(north.lat().hi(), turned.lat().hi(), 1e-9);
  EXPECT_NEAR(north.lng().lo(), turned.lng().lo(), 1e-9);
  EXPECT_NEAR(north.lng().hi(), turned.lng().hi(), 1e-9);
  EXPECT_GT(std::fabs(north.lat().hi() - east.lat().hi()), 1e-6);
}

TEST(ViewportFromCameraTest, StraightDownOverTheEquatorIsCentredAndSymmetric) {
  S2LatLngRect rect = ViewportFromCamera(MakeCamera(0, 12, 3000));
  ASSERT_FALSE(rect.is_empty());
  EXPECT_NEAR(rect.lat().lo(), -rect.lat().hi(), 1e-12);
  EXPECT_NEAR(rect.lng().GetCenter(), 12 * kDegreesToRadians, 1e-12);
  // A portrait screen: taller than wide.
  EXPECT_GT(rect.lat().hi() - rect.lat().lo(), rect.lng().GetLength());
}

TEST(ViewportFromCameraTest, NearAPoleTheCapIsHalvedBelow89Degrees) {
  // From 300 km above latitude 88 the view reaches over the pole.
  Camera camera = MakeCamera(88, 0, 300000);
  S2LatLngRect rect = ViewportFromCamera(camera);
  ASSERT_FALSE(rect.is_empty());
  EXPECT_LT(Degrees(rect.lat().hi()), 89);
  EXPECT_GT(Degrees(rect.lat().lo()), 87);
  EXPECT_TRUE(rect.Contains(S2LatLng::FromDegrees(88, 0)));

  // Straight above the pole the halving stops only when the cap is under a degree; the bound
  // then still touches the pole.
  S2LatLngRect over_pole = ViewportFromCamera(MakeCamera(90, 0, 300000));
  ASSERT_FALSE(over_pole.is_empty());
  EXPECT_DOUBLE_EQ(over_pole.lat().hi(), M_PI / 2);
  EXPECT_GT(Degrees(over_pole.lat().lo()), 89);
  EXPECT_TRUE(over_pole.lng().is_full());
}

TEST(ViewportFromCameraTest, TopEdgeAboveTheHorizonStaysFinite) {
  Camera camera = MakeCamera(45, 7, 500, 65);
  camera.set_field_of_view(90);
  S2LatLngRect rect = ViewportFromCamera(camera);
  ASSERT_FALSE(rect.is_empty());
  for (double bound : {rect.lat().lo(), rect.lat().hi(), rect.lng().lo(), rect.lng().hi()}) {
    EXPECT_TRUE(std::isfinite(bound));
  }
  // The centre ray meets the ground 500 tan(65) = 1072 m north; the top edge, looking 20
  // degrees above the horizon, falls back to the point below the near plane, not to the
  // horizon 80 km away.
  EXPECT_TRUE(rect.Contains(S2LatLng::FromDegrees(45.0096, 7)));
  EXPECT_LT(Degrees(rect.lat().hi()), 45.1);
}

TEST(ScreenPointToLatLngTest, ARayThatMissesTheSphereTakesItsNearestPoint) {
  // Rows of the inverse map near-plane points to (0, R + 10, 0) and far-plane ones beyond it
  // along +x: a ray passing 10 m above the sphere.
  Eigen::Matrix4d inverse = Eigen::Matrix4d::Identity();
  inverse(1, 3) = kCameraEarthRadius + 10;
  inverse(0, 2) = 1000;
  S2LatLng ll = ScreenPointToLatLng(1, 1, 2, 2, inverse);
  EXPECT_NEAR(ll.lat().radians(), 0, 1e-12);
  EXPECT_NEAR(ll.lng().radians(), M_PI / 2, 1e-12);
}

}  // namespace
}  // namespace zud
