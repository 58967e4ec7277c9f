/*
 * Checks BuildCamera against altitudes that the helpers below recompute from the zoom a case
 * should end at, since the camera carries no zoom field to compare. Square produces result
 * viewports of a chosen size, which decides between the small-extent and large-extent paths, and
 * RequestCamera supplies the screen and the zoom that may be borrowed. The remaining cases pin
 * down field presence, zero sizes, the antimeridian and the Mercator and screen-size functions.
 */
#include "offline/search/viewport/response_camera_builder.h"

#include <cmath>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/viewport/viewport_from_camera.h"

namespace zud {
namespace {

using lumo_shared::geom::Camera;

// A rectangle of about `metres` square centred on (lat, lng).
S2LatLngRect Square(double lat, double lng, double metres) {
  double half_lat = metres / 2 / kCameraEarthRadius;
  // Meridians converge away from the equator, so the angle grows by 1 / cos(lat) to keep the width
  // in metres.
  double half_lng = half_lat / std::cos(lat * kDegreesToRadians);
  S2LatLng centre = S2LatLng::FromDegrees(lat, lng);
  return S2LatLngRect(centre, centre).Expanded(S2LatLng::FromRadians(half_lat, half_lng));
}

// Expects the cotangent of the small path. Using the one from LargeAltitude would shift a 2.7 km
// altitude by about 0.08 mm, far outside the 1e-9 tolerance.
double SmallAltitude(double zoom, int height, double lat_degrees) {
  return (2 * M_PI / (256 * std::pow(2.0, zoom))) * 8.709307656780231 * height * 0.5 *
         6371010 * std::cos(lat_degrees * kDegreesToRadians);
}

// The result excludes the screen-size factor, so callers multiply it in for screens above 1024 x
// 768.
double LargeAltitude(int zoom, int height, double lat_degrees) {
  return (2 * M_PI / (256 * std::pow(2.0, zoom))) * 8.709307400943535 * height * 0.5 *
         6371010 * std::cos(lat_degrees * kDegreesToRadians);
}

Camera RequestCamera(double lat, double lng, double altitude, int width, int height) {
  Camera camera;
  camera.mutable_location()->set_lat_degrees(lat);
  camera.mutable_location()->set_lng_degrees(lng);
  camera.mutable_location()->set_altitude(altitude);
  camera.mutable_size()->set_width(width);
  camera.mutable_size()->set_height(height);
  // Unlike the 13.1 degrees of the response, so computing the request zoom with the response's
  // field of view would be noticed.
  camera.set_field_of_view(30);
  return camera;
}

// The zoom at which a camera of `fov` degrees shows its screen from `altitude` metres.
double ZoomOf(double altitude, int height, double fov, double lat_degrees) {
  return std::log2((2 * M_PI * (height / 2.0) / std::tan(fov * kDegreesToRadians / 2)) /
                   (256 * altitude / (6371010 * std::cos(lat_degrees * kDegreesToRadians))));
}

const ResponseCameraBuilder kBuilder;

TEST(ResponseCameraBuilderTest, NoViewportsGiveAnEmptyCamera) {
  // Zero bytes means that no field is set at all; a field explicitly set to 0 would still be
  // serialized.
  EXPECT_EQ(kBuilder.BuildCamera({}, nullptr).ByteSizeLong(), 0u);
  // One viewport passes the count check, so this reaches the test for an empty latitude range.
  EXPECT_EQ(kBuilder.BuildCamera({S2LatLngRect::Empty()}, nullptr).ByteSizeLong(), 0u);
}

TEST(ResponseCameraBuilderTest, SmallExtentWithoutRequestCameraIsZoom17On1024By768) {
  // The 100 m square spans about 1.6e-5 radians of latitude and 2.4e-5 of longitude, both below
  // the 4.7e-5 limit.
  Camera camera = kBuilder.BuildCamera({Square(48.2, 16.37, 100)}, nullptr);
  EXPECT_FALSE(camera.has_rotation());
  EXPECT_EQ(camera.size().width(), 1024);
  EXPECT_EQ(camera.size().height(), 768);
  EXPECT_EQ(camera.field_of_view(), 13.1f);
  EXPECT_NEAR(camera.location().lat_degrees(), 48.2, 1e-9);
  EXPECT_NEAR(camera.location().lng_degrees(), 16.37, 1e-9);
  EXPECT_NEAR(camera.location().altitude(), SmallAltitude(17, 768, 48.2), 1e-9);
}

TEST(ResponseCameraBuilderTest, OnlyTheFirstTenViewportsCount) {
  std::vector<S2LatLngRect> viewports(10, Square(1, 2, 100));
  Camera ten = kBuilder.BuildCamera(viewports, nullptr);
  // If counted, this distant eleventh viewport would switch the camera to the large-extent path.
  viewports.push_back(Square(40, 50, 100));
  Camera eleven = kBuilder.BuildCamera(viewports, nullptr);
  EXPECT_EQ(ten.SerializeAsString(), eleven.SerializeAsString());
}

TEST(ResponseCameraBuilderTest, SmallExtentTakesTheRequestZoomBetween17And19) {
  const S2LatLngRect results = Square(52.52, 13.40, 50);
  struct Case {
    double altitude;
    double zoom;
  };
  // From 300 m the request camera is zoomed in beyond 19; from 3000 m it sits between; from
  // 20 km it is zoomed out below 17 (and still shows the results).
  const double between = ZoomOf(1200, 1600, 30, 52.52);
  // About 17.85. Strictly inside the range, it shows that the request zoom is passed on unclamped
  // and not rounded to a whole level.
  ASSERT_GT(between, 17);
  ASSERT_LT(between, 19);
  // The raw request zooms are about 19.85, 17.85 and 13.79, so the outer two are clamped.
  for (const Case& c : {Case{300, 19}, Case{1200, between}, Case{20000, 17}}) {
    Camera request = RequestCamera(52.52, 13.40, c.altitude, 900, 1600);
    // Without this check the 20 km case could pass for the wrong reason, as a camera that does not
    // contain the results also gives 17.
    ASSERT_TRUE(ViewportFromCamera(request).Contains(results)) << c.altitude;
    Camera camera = kBuilder.BuildCamera({results}, &request);
    EXPECT_EQ(camera.size().width(), 900);
    EXPECT_NEAR(camera.location().altitude(), SmallAltitude(c.zoom, 1600, 52.52), 1e-9)
        << c.altitude;
  }
  // A request camera elsewhere does not lend its zoom.
  Camera away = RequestCamera(10, 10, 300, 900, 1600);
  // Zoom falls back to 17, yet the screen height of 1600 still comes from the request.
  EXPECT_NEAR(kBuilder.BuildCamera({results}, &away).location().altitude(),
              SmallAltitude(17, 1600, 52.52), 1e-9);
}

TEST(ResponseCameraBuilderTest, RequestCameraWithoutSizeGivesZeroSizeAndAltitude) {
  Camera request = RequestCamera(52.52, 13.40, 300, 900, 1600);
  request.clear_size();
  Camera camera = kBuilder.BuildCamera({Square(52.52, 13.40, 50)}, &request);
  // The size is written even though both values are 0.
  EXPECT_TRUE(camera.size().has_width());
  EXPECT_EQ(camera.size().width(), 0);
  EXPECT_EQ(camera.size().height(), 0);
  // The height is a factor of the altitude, so 0 results whatever zoom was chosen.
  EXPECT_EQ(camera.location().altitude(), 0);
  // The wide case keeps the zero size and ends at altitude 0 without undefined conversions.
  Camera wide = kBuilder.BuildCamera({Square(52.52, 13.40, 5000)}, &request);
  // With width 0 the fitted zoom is minus infinity, which WholeZoom limits to -2000 before the
  // cast to int.
  EXPECT_EQ(wide.size().width(), 0);
}

TEST(ResponseCameraBuilderTest, UnionAcrossTheAntimeridianSpansTwoDegrees) {
  S2LatLngRect east(S2LatLng::FromDegrees(0, 179), S2LatLng::FromDegrees(0.001, 179));
  S2LatLngRect west(S2LatLng::FromDegrees(0, -179), S2LatLng::FromDegrees(0.001, -179));
  // The height, 0.001 degrees, would allow zoom 20, so the width decides. The default screen adds
  // no factor.
  Camera camera = kBuilder.BuildCamera({east, west}, nullptr);
  // dx = 2 / 360 * 256 pixels: zoom floor(log2(1024 / 1.4222) + 0.01) = 9, not 2.
  EXPECT_NEAR(camera.location().altitude(), LargeAltitude(9, 768, 0.0005), 1e-6);
  // The centre lies on the antimeridian, where 180 and -180 are the same longitude.
  EXPECT_NEAR(std::fabs(camera.location().lng_degrees()), 180, 1e-9);
  EXPECT_EQ(camera.rotation().heading(), 0);
  // Presence is checked because an unset tilt would also read as 0.
  EXPECT_TRUE(camera.rotation().has_tilt());
  EXPECT_TRUE(camera.rotation().has_roll());
}

TEST(ResponseCameraBuilderTest, LargeScreensRaiseTheAltitudeUpTo1Point7) {
  // 20 km square: about 0.156 pixels each way at zoom 0. On 1024 x 768 the height limits the
  // zoom to floor(log2(768 / 0.156) + 0.01) = 12; on 2560 x 1600 to 13, with the factor 1.7.
  const S2LatLngRect results = Square(35, 139, 20000);
  // Only the screen size of these requests matters here; the large path ignores their altitude and
  // field of view.
  Camera small_request = RequestCamera(35, 139, 1000, 1024, 768);
  Camera big_request = RequestCamera(35, 139, 1000, 2560, 1600);
  Camera small = kBuilder.BuildCamera({results}, &small_request);
  Camera big = kBuilder.BuildCamera({results}, &big_request);
  ASSERT_TRUE(small.has_rotation());
  EXPECT_NEAR(small.location().altitude(), LargeAltitude(12, 768, 35), 1e-6);
  EXPECT_NEAR(big.location().altitude(), 1.7 * LargeAltitude(13, 1600, 35), 1e-6);
  EXPECT_EQ(big.size().width(), 2560);
  EXPECT_DOUBLE_EQ(ScreenSizeFactor(1024, 2560, 2560), 1.7);
  EXPECT_DOUBLE_EQ(ScreenSizeFactor(1024, 2560, 1024), 1);
  // 1184 is the midpoint of 768 and 1600, where the step has risen by half of 0.7.
  EXPECT_DOUBLE_EQ(ScreenSizeFactor(768, 1600, 1184), 1.35);
}

TEST(ResponseCameraBuilderTest, MercatorAndDefaultSize) {
  EXPECT_DOUBLE_EQ(LatitudeToMercatorPixelY(0), 128);
  EXPECT_NEAR(LatitudeToMercatorPixelY(85.0511), 256, 1e-3);
  // Both latitudes lie beyond the limit and clamp to the same value, hence the exact comparison.
  EXPECT_DOUBLE_EQ(LatitudeToMercatorPixelY(89), LatitudeToMercatorPixelY(86));
  // North and south mirror each other around the equator at 128.
  EXPECT_NEAR(LatitudeToMercatorPixelY(-89), 256 - LatitudeToMercatorPixelY(89), 1e-9);
  lumo_shared::geom::Size size = SizeOrDefault(nullptr);
  EXPECT_EQ(size.width(), 1024);
  EXPECT_EQ(size.height(), 768);
}

}  // namespace
}  // namespace zud
