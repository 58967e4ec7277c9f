/*
 * Checks the earth, matrix, camera, clipping, panorama, tile grid and photo pose math against
 * values worked out by hand, round trips and finite differences. The tests share no state;
 * MakeCamera builds the camera messages and ExpectNear compares vectors component by component.
 * Several camera tests stand at longitude 0, latitude 0, where the world axes coincide with up,
 * east and north, so the expected vectors can be read off directly.
 */
#include <cmath>

#include "gtest/gtest.h"
#include "imagery/viewer/gl/math/grid_info.h"
#include "imagery/viewer/gl/math/panorama_projection.h"
#include "imagery/viewer/gl/math/photo_pose.h"
#include "imagery/viewer/gl/math/vector_math.h"
#include "imagery/viewer/gl/math/view_camera.h"

namespace geo_imagery_viewer_lib_render {
namespace {

constexpr double kR = kEarthRadiusMeters;

// A tolerance of 0 demands equal components. The checks are non-fatal, so one failure still
// reports the other components.
void ExpectNear(const Vector3d& actual, const Vector3d& expected, double tolerance) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Roll is left unset and reads as 0. The default size and field of view give a usable projection,
// so a test passes them only when it is about them.
lumo_shared::geom::Camera MakeCamera(double lng, double lat, double alt, float heading,
                                     float tilt, int width = 800, int height = 600,
                                     float fov = 60) {
  lumo_shared::geom::Camera camera;
  camera.mutable_location()->set_lng_degrees(lng);
  camera.mutable_location()->set_lat_degrees(lat);
  camera.mutable_location()->set_altitude(alt);
  camera.mutable_rotation()->set_heading(heading);
  camera.mutable_rotation()->set_tilt(tilt);
  camera.mutable_size()->set_width(width);
  camera.mutable_size()->set_height(height);
  camera.set_field_of_view(fov);
  return camera;
}

TEST(EarthTest, LngLatAltToWorldAndBack) {
  struct Case {
    double lng, lat;
    Vector3d world;
  };
  const Case cases[] = {
      {0, 0, {kR, 0, 0}},
      {90, 0, {0, kR, 0}},
      {0, 90, {0, 0, kR}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lng << ", " << c.lat);
    const Vector3d world = LngLatAltToWorld(c.lng, c.lat, 0);
    ExpectNear(world, c.world, 1e-6);
    const Vector3d back = WorldToLngLatAlt(world);
    EXPECT_NEAR(back.y, c.lat, 1e-9);
    // At the pole every longitude names the same point, so the longitude cannot be recovered and
    // is not compared.
    if (c.lat != 90) {
      EXPECT_NEAR(back.x, c.lng, 1e-9);
    }
    EXPECT_NEAR(back.z, 0, 1e-6);
  }
}

TEST(MatrixTest, InvertRefusesExactlySingularAndLeavesOutput) {
  Matrix4d singular = Matrix4d::Identity();
  // A zero on the diagonal of the identity makes the determinant exactly 0, with no rounding
  // involved.
  singular[10] = 0;
  // Holds a known value, so the comparison after the refused call proves that nothing was written.
  Matrix4d out = Translation(1, 2, 3);
  EXPECT_FALSE(Invert(singular, out));
  EXPECT_EQ(out, Translation(1, 2, 3));
  Matrix4d m = Translation(4, 5, 6);
  RotateZ(m, 0.3);
  ASSERT_TRUE(Invert(m, out));
  // A matrix times its inverse should be the identity; the rotation by 0.3 brings in rounding,
  // hence the small tolerance.
  const Matrix4d product = Multiply(m, out);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(product[k], Matrix4d::Identity()[k], 1e-12) << k;
}

TEST(MatrixTest, TransformPointLeavesZeroWUndivided) {
  Matrix4d m = Matrix4d::Identity();
  m[15] = 0;  // w of (p, 1) becomes 0
  ExpectNear(TransformPoint(m, {2, 3, 4}), {2, 3, 4}, 0);
  // With w = 2 the result is divided: (2, 3, 4) becomes (1, 1.5, 2).
  m[15] = 2;
  ExpectNear(TransformPoint(m, {2, 3, 4}), {1, 1.5, 2}, 0);
}

// Covers all three axes: a quarter turn takes x to y about z, z to x about y, and y to z about x.
// The tolerance is needed because the cosine of the double nearest pi / 2 is not exactly 0.
TEST(MatrixTest, RotateZFollowsRightHandRule) {
  Matrix4d m = Matrix4d::Identity();
  RotateZ(m, kHalfPi);
  ExpectNear(TransformAffine(m, {1, 0, 0}), {0, 1, 0}, 1e-15);
  Matrix4d y = Matrix4d::Identity();
  RotateY(y, kHalfPi);
  ExpectNear(TransformAffine(y, {0, 0, 1}), {1, 0, 0}, 1e-15);
  Matrix4d x = Matrix4d::Identity();
  RotateX(x, kHalfPi);
  ExpectNear(TransformAffine(x, {0, 1, 0}), {0, 0, 1}, 1e-15);
}

TEST(ViewCameraTest, ForwardAndUpByTiltAndHeading) {
  // At (0, 0, 0): up is +x (outwards), north is +z, east is +y.
  struct Case {
    float heading, tilt;
    Vector3d forward, up;
  };
  // Tilt 0 looks straight down with the heading at the top of the picture, 90 looks along the
  // heading, and 180 looks straight up with the top of the picture pointing away from the heading.
  const Case cases[] = {
      {0, 0, {-1, 0, 0}, {0, 0, 1}},
      {90, 0, {-1, 0, 0}, {0, 1, 0}},
      {0, 90, {0, 0, 1}, {1, 0, 0}},
      {90, 90, {0, 1, 0}, {1, 0, 0}},
      {0, 180, {1, 0, 0}, {0, 0, -1}},
      {90, 180, {1, 0, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "heading " << c.heading << " tilt " << c.tilt);
    const ViewCamera camera(MakeCamera(0, 0, 0, c.heading, c.tilt));
    ExpectNear(camera.eye, {kR, 0, 0}, 1e-6);
    // Angles pass through single precision in Update, which costs around 1e-7 in the direction, so
    // a tighter tolerance would fail on correct code.
    ExpectNear(camera.forward, c.forward, 1e-6);
    ExpectNear(camera.up, c.up, 1e-6);
  }
}

TEST(ViewCameraTest, TiltDownLooksAtEarthCentreAnywhere) {
  const ViewCamera camera(MakeCamera(37, -12, 50, 123, 0));
  // The world origin is the earth's centre, so the negated eye position points at it. With tilt 0
  // the heading of 123 must not affect the direction.
  const Vector3d towards_centre = Normalize(Scale(camera.eye, -1));
  ExpectNear(camera.forward, towards_centre, 1e-6);
}

TEST(ViewCameraTest, ClampsTiltAndFieldOfView) {
  struct Case {
    float tilt, fov, clamped_tilt, clamped_fov;
  };
  const Case cases[] = {{-10, 0.5f, 0, 1}, {200, 190, 180, 179}, {45, 60, 45, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tilt << " " << c.fov);
    const ViewCamera raw(MakeCamera(1, 2, 3, 30, c.tilt, 640, 480, c.fov));
    const ViewCamera clamped(MakeCamera(1, 2, 3, 30, c.clamped_tilt, 640, 480, c.clamped_fov));
    // Exact equality is fair here: once clamped, both cameras run the same numbers through the
    // same arithmetic.
    EXPECT_EQ(raw.viewProjection, clamped.viewProjection);
    EXPECT_EQ(raw.view, clamped.view);
  }
}

TEST(ViewCameraTest, EmptyViewportGivesZeroProjectionAndFailedInverse) {
  // Width 0 makes the aspect 0, so the projection stays zero and so does its product with the
  // view. That product cannot be inverted, which leaves the inverse at its initial zeros.
  const ViewCamera camera(MakeCamera(0, 0, 0, 0, 90, 0, 600));
  EXPECT_EQ(camera.viewProjection, Matrix4d());
  EXPECT_EQ(camera.inverseViewProjection, Matrix4d());
  lumo_shared::geom::Camera equal_planes = MakeCamera(0, 0, 0, 0, 90);
  // Equal clip planes reach the same zero projection through a depth of 0, with a viewport that is
  // not empty.
  EXPECT_EQ(ViewCamera(equal_planes, 5, 5).viewProjection, Matrix4d());
}

TEST(ViewCameraTest, AbsentSubMessagesReadAsZero) {
  // Braces are needed: with parentheses this line would declare a function. The size is 0 x 0, so
  // the aspect is NaN, which passes the test against 0 and is caught by the isfinite check.
  const ViewCamera camera{lumo_shared::geom::Camera()};
  ExpectNear(camera.eye, {kR, 0, 0}, 1e-6);
  EXPECT_EQ(camera.viewProjection, Matrix4d());  // width 0
}

TEST(ViewCameraTest, PixelToNdcCorners) {
  const ViewCamera camera(MakeCamera(0, 0, 0, 0, 90, 800, 600));
  const Vector2d top_left = camera.PixelToNdc({0, 0});
  // (800, 600) is the outer corner, one past the last pixel (799, 599), so NDC spans the full
  // edges of the viewport rather than pixel centres.
  const Vector2d bottom_right = camera.PixelToNdc({800, 600});
  EXPECT_EQ(top_left.x, -1);
  EXPECT_EQ(top_left.y, 1);
  EXPECT_EQ(bottom_right.x, 1);
  EXPECT_EQ(bottom_right.y, -1);
}

TEST(ViewCameraTest, RayThroughCentreIsForward) {
  const ViewCamera camera(MakeCamera(10, 20, 2, 40, 70));
  const Ray ray = camera.RayThroughNdc({0, 0});
  // The origin is a plain copy of the eye, so it has to match exactly; the direction comes from
  // unprojecting a far point and carries rounding.
  ExpectNear(ray.origin, camera.eye, 0);
  ExpectNear(ray.direction, camera.forward, 1e-6);
}

TEST(ViewCameraTest, SetLocationMovesTheEye) {
  ViewCamera camera(MakeCamera(0, 0, 0, 0, 90));
  camera.SetLocation(90, 0, 10);
  // At longitude 90 the vertical is +y, so altitude 10 shows up as y = R + 10. This fails if
  // SetLocation changes the message without running Update.
  ExpectNear(camera.eye, {0, kR + 10, 0}, 1e-6);
  const Vector3d location = camera.Location();
  EXPECT_EQ(location.x, 90);
  EXPECT_EQ(location.z, 10);
}

TEST(ViewCameraTest, IntersectPlane) {
  // Looking down from 2 m above (0, 0): the ground plane x = R is met 2 m below.
  const ViewCamera down(MakeCamera(0, 0, 2, 0, 0));
  // The eye is at x = R + 2 and the ray runs along -x, so t is 2 and the hit is at x = R.
  ExpectNear(down.IntersectPlane({0, 0}, {1, 0, 0, -kR}), {kR, 0, 0}, 1e-6);
  // Looking at the horizon the ground is parallel to the central ray.
  const ViewCamera level(MakeCamera(0, 0, 2, 0, 90));
  // The tilt of 90 is rounded to float, so the ray need not be exactly level; the slope limit in
  // IntersectPlane is what turns it into a miss.
  ExpectNear(level.IntersectPlane({0, 0}, {1, 0, 0, -kR}), {0, 0, 0}, 0);
  // A plane behind the eye.
  ExpectNear(down.IntersectPlane({0, 0}, {1, 0, 0, -(kR + 10)}), {0, 0, 0}, 0);
}

TEST(ClipSegmentTest, Cases) {
  struct Case {
    Vector4d a, b;
    bool kept;
    Vector4d clipped_a, clipped_b;
  };
  // In the third row x runs from 3 to -1 with w = 1, so the segment crosses x = w halfway along,
  // at x = 1. The fourth row is its mirror image.
  const Case cases[] = {
      // Both ends outside x <= w: unchanged and refused.
      {{2, 0, 0, 1}, {3, 0, 0, 1}, false, {2, 0, 0, 1}, {3, 0, 0, 1}},
      // Both inside.
      {{0, 0, 0, 1}, {0.5, 0, 0, 1}, true, {0, 0, 0, 1}, {0.5, 0, 0, 1}},
      // a outside: moved onto the plane.
      {{3, 0, 0, 1}, {-1, 0, 0, 1}, true, {1, 0, 0, 1}, {-1, 0, 0, 1}},
      // b outside.
      {{-1, 0, 0, 1}, {3, 0, 0, 1}, true, {-1, 0, 0, 1}, {1, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    // ClipSegment changes its arguments in place, so each case works on copies.
    Vector4d a = c.a, b = c.b;
    EXPECT_EQ(ClipSegment(0, 1, a, b), c.kept);
    for (int i = 0; i < 4; ++i) {
      EXPECT_DOUBLE_EQ(a[i], c.clipped_a[i]);
      EXPECT_DOUBLE_EQ(b[i], c.clipped_b[i]);
    }
  }
  // The other sign selects the opposite plane: -3 and -2 are both below -w = -1.
  Vector4d a{-3, 0, 0, 1}, b{-2, 0, 0, 1};
  EXPECT_FALSE(ClipSegment(0, -1, a, b));
}

TEST(PanoramaProjectionTest, IdentityMapsCentreToNorth) {
  const PanoramaProjection identity;
  EXPECT_TRUE(identity.IsIdentity());
  ExpectNear(identity.ToPoint({0.5, 0.5, 1}), {0, 1, 0}, 1e-15);
  ExpectNear(identity.FromPoint({0, 1, 0}), {0.5, 0.5, 1}, 1e-15);
  // The identity test is exact: even an offset of 1e-300 counts as a change.
  EXPECT_FALSE(PanoramaProjection(1, 1, 0, 1e-300).IsIdentity());
  // Indices 0 to 2 stand for u, v and the distance; 7 is none of them and gives the zero vector.
  ExpectNear(identity.Derivative(7, {0.1, 0.2, 3}), {0, 0, 0}, 0);
  // The point grows linearly with the distance, so the derivative by distance is the point at
  // distance 1, whatever the third coordinate is.
  ExpectNear(identity.Derivative(2, {0.1, 0.2, 3}), identity.ToPoint({0.1, 0.2, 1}), 1e-15);
}

TEST(PanoramaProjectionTest, DerivativesMatchDifferences) {
  const PanoramaProjection p(0.5, 0.25, 0.1, 0.3);
  const Vector3d uvw{0.3, 0.6, 2};
  // Step of the central differences. It is small enough for the curvature error and large enough
  // for the rounding error to stay well under the 1e-6 tolerance.
  const double h = 1e-6;
  const Vector3d du = Divide(Subtract(p.ToPoint({uvw.x + h, uvw.y, uvw.z}),
                                      p.ToPoint({uvw.x - h, uvw.y, uvw.z})),
                             2 * h);
  const Vector3d dv = Divide(Subtract(p.ToPoint({uvw.x, uvw.y + h, uvw.z}),
                                      p.ToPoint({uvw.x, uvw.y - h, uvw.z})),
                             2 * h);
  ExpectNear(p.Derivative(0, uvw), du, 1e-6);
  ExpectNear(p.Derivative(1, uvw), dv, 1e-6);
}

TEST(GridInfoTest, TileCountsByZoom) {
  const GridInfo g{13312, 6656, 512, 512, 5};
  struct Case {
    int zoom, columns, rows;
  };
  // Partly filled tiles count. At zoom 3 a tile spans 512 * 4 = 2048 image pixels, so 13312 / 2048
  // = 6.5 gives 7 columns and 6656 / 2048 = 3.25 gives 4 rows.
  const Case cases[] = {{0, 1, 1}, {1, 2, 1}, {3, 7, 4}, {5, 26, 13}};
  for (const Case& c : cases) {
    const auto counts = TileCounts(g, c.zoom);
    EXPECT_EQ(counts[0], c.columns) << c.zoom;
    EXPECT_EQ(counts[1], c.rows) << c.zoom;
  }
}

TEST(GridInfoTest, ShiftIsTakenModulo32NeverNegative) {
  const GridInfo g{1000, 500, 256, 256, 2};
  EXPECT_EQ(PyramidScale(g, 3), static_cast<double>(INT32_MIN));  // (2 - 3) & 31 = 31
  EXPECT_EQ(PyramidScale(g, 34), 1.0);                           // (2 - 34) & 31 = 0
  EXPECT_EQ(PyramidScale(g, 0), 4.0);
  // 2^31 * 256 wraps to 0 as a 32-bit product.
  EXPECT_EQ(TileFraction(g, 3).x, 0.0);
  // An empty grid gives no tiles rather than an undefined conversion.
  const auto counts = TileCounts(GridInfo{}, 0);
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 0);
  // One pixel divided by a tile width of 0 is infinite, and the count saturates at the largest
  // int.
  const auto wide = TileCounts(GridInfo{1, 1, 0, 0, 0}, 0);
  EXPECT_EQ(wide[0], INT32_MAX);
}

TEST(GridInfoTest, LastColumnExtentBelowFraction) {
  const GridInfo g{1000, 500, 256, 256, 0};
  const Vector2d fraction = TileFraction(g, 0);
  // Four columns of 256 cover 1000 pixels, and the last starts at 768 with 232 pixels left: 0.232
  // of the width against 0.256 for a full tile. The second row likewise keeps 244 of 500.
  const Vector2d last = TileExtent(g, {3, 1, 0});
  EXPECT_DOUBLE_EQ(fraction.x, 0.256);
  EXPECT_DOUBLE_EQ(last.x, (1000 - 768) / 1000.0);
  EXPECT_LT(last.x, fraction.x);
  EXPECT_DOUBLE_EQ(last.y, (500 - 256) / 500.0);
  EXPECT_DOUBLE_EQ(TileExtent(g, {0, 0, 0}).x, fraction.x);
}

TEST(GridInfoTest, CroppedLastColumnLandsInsideRightEdge) {
  const GridInfo g{1000, 500, 256, 256, 0};
  const GridTileKey last{3, 0, 0};
  const auto plain = TileTextureTransform(last, false, g);
  const auto cropped = TileTextureTransform(last, true, g);
  // u = 1 goes to the texture position of image pixel 1000 - 1.5.
  const double u_pixel = (1000 - 1.5) / 1000;
  // Entry 0 scales u and entry 2 offsets it. Cropped, u = 1 lands at (998.5 - 768) / 256, about
  // 0.9004; uncropped it lands at 232 / 256 = 0.90625, the very edge of the image data.
  EXPECT_NEAR(1 * cropped[0] + cropped[2], (u_pixel * 1000 - 768) / 256, 1e-5);
  EXPECT_NEAR(plain[0] * 1 + plain[2], (1000 - 768) / 256.0, 1e-6);
  // Entries 1 and 3 belong to v, which the crop leaves alone.
  EXPECT_EQ(plain[1], cropped[1]);
  EXPECT_EQ(plain[3], cropped[3]);
  // Other columns are not cropped.
  const auto first = TileTextureTransform({0, 0, 0}, true, g);
  EXPECT_EQ(first, TileTextureTransform({0, 0, 0}, false, g));
}

TEST(PhotoPoseTest, ConstructorsAndPosition) {
  const PhotoPose unset;
  // An altitude of minus the radius is the earth's centre, so a default pose does not pass for one
  // at ground level.
  EXPECT_EQ(unset.altitude, -kR);
  EXPECT_EQ(unset.tilt, 0);
  const PhotoPose level(90, 0, 5);
  EXPECT_EQ(level.tilt, 90);
  ExpectNear(level.position, {0, kR + 5, 0}, 1e-6);
  // Level: the local z axis is the vertical.
  ExpectNear(level.upPoint, {0, kR + 6, 0}, 1e-6);
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
