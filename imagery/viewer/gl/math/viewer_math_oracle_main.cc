// Prints random cases of the viewer math, one per line ("kind inputs... outputs..."), for the
// numpy oracle viewer_math_oracle_test.py to recompute. Test-only.
#include <cstdio>
#include <random>

#include "imagery/viewer/gl/math/grid_info.h"
#include "imagery/viewer/gl/math/panorama_projection.h"
#include "imagery/viewer/gl/math/vector_math.h"
#include "imagery/viewer/gl/math/view_camera.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// Seventeen significant digits are enough to read back exactly the same double. The leading space
// separates the value from the kind or the field before it.
void Print(double value) { std::printf(" %.17g", value); }
void Print(const Matrix4d& m) {
  for (int k = 0; k < 16; ++k) Print(m[k]);
}
void Print(const Vector3d& v) {
  Print(v.x);
  Print(v.y);
  Print(v.z);
}

// All cases draw from one generator with a fixed seed, so adding, removing or reordering a draw
// changes every case printed after it.
int Run() {
  std::mt19937_64 rng(20261227);
  std::uniform_real_distribution<double> unit(-1, 1);
  // The range is half open, [lo, hi), which the integer casts below rely on.
  auto uniform = [&rng](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng);
  };
  for (int i = 0; i < 200; ++i) {
    Matrix4d m;
    for (int k = 0; k < 16; ++k) m[k] = unit(rng) * 10;
    // Starts as zeros, and those zeros are what gets printed if Invert refuses the matrix.
    Matrix4d out;
    const bool ok = Invert(m, out);
    std::printf("invert %d", ok ? 1 : 0);
    Print(m);
    Print(out);
    std::printf("\n");
  }
  {
    // Columns 0 and 1 equal: exactly singular.
    Matrix4d m = Matrix4d::Identity();
    m[1] = 1;
    m[4] = 1;
    // Filled with a recognisable translation, so the printed output shows whether a refused
    // inversion left it alone.
    Matrix4d out = Translation(7, 8, 9);
    const bool ok = Invert(m, out);
    std::printf("singular %d", ok ? 1 : 0);
    Print(m);
    Print(out);
    std::printf("\n");
  }
  for (int i = 0; i < 200; ++i) {
    // Radians, running slightly past pi and pi / 2. The tilt also leaves [0, pi], since the clamp
    // is in ViewCamera and not in ViewMatrixFromPose.
    const double lng = uniform(-3.2, 3.2), lat = uniform(-1.6, 1.6), alt = uniform(-100, 1000);
    const double heading = uniform(-7, 7), tilt = uniform(-1, 4), roll = uniform(-1, 1);
    Matrix4d out;
    ViewMatrixFromPose(out, lng, lat, alt, heading, tilt, roll);
    std::printf("pose");
    for (double v : {lng, lat, alt, heading, tilt, roll}) Print(v);
    Print(out);
    std::printf("\n");
  }
  for (int i = 0; i < 200; ++i) {
    lumo_shared::geom::Camera message;
    message.mutable_location()->set_lng_degrees(uniform(-180, 180));
    message.mutable_location()->set_lat_degrees(uniform(-89, 89));
    message.mutable_location()->set_altitude(uniform(0, 50));
    message.mutable_rotation()->set_heading(static_cast<float>(uniform(-360, 720)));
    // Tilt and field of view are drawn from beyond both ends of the ranges that Update clamps to,
    // so the clamped paths are covered too.
    message.mutable_rotation()->set_tilt(static_cast<float>(uniform(-20, 200)));
    message.mutable_rotation()->set_roll(static_cast<float>(uniform(-30, 30)));
    // Truncating [1, 3000) gives 1 to 2999, so the viewport is never empty and the projection is
    // always filled in.
    message.mutable_size()->set_width(static_cast<int>(uniform(1, 3000)));
    message.mutable_size()->set_height(static_cast<int>(uniform(1, 3000)));
    message.set_field_of_view(static_cast<float>(uniform(-5, 200)));
    const bool default_planes = i % 2 == 0;
    const double near_plane = default_planes ? 0.001 : uniform(1, 2);
    // The near plane stays below 2 and the far plane starts at 20, so the depth range cannot be
    // zero.
    const double far_plane = default_planes ? 1000.0 : uniform(20, 100);
    const ViewCamera camera(message, near_plane, far_plane);
    const Vector2d ndc{unit(rng), unit(rng)};
    const Ray ray = camera.RayThroughNdc(ndc);
    std::printf("camera");
    const auto& l = message.location();
    const auto& r = message.rotation();
    // These are the raw message values, before any clamping, so a reader of the line has to clamp
    // them itself. Braces widen the floats without loss; the int sizes need parentheses because
    // int to double counts as narrowing inside braces.
    for (double v : {l.lng_degrees(), l.lat_degrees(), l.altitude(), double{r.heading()},
                     double{r.tilt()}, double{r.roll()}, double(message.size().width()),
                     double(message.size().height()), double{message.field_of_view()},
                     near_plane, far_plane, ndc.x, ndc.y}) {
      Print(v);
    }
    Print(camera.viewProjection);
    Print(ray.origin);
    Print(ray.direction);
    std::printf("\n");
  }
  for (int i = 0; i < 200; ++i) {
    const double sx = uniform(0.1, 1), sy = uniform(0.1, 1);
    // Each offset is drawn below 1 - scale, so offset plus scale stays within 1.
    const double ox = uniform(0, 1 - sx), oy = uniform(0, 1 - sy);
    const PanoramaProjection projection(sx, sy, ox, oy);
    const Vector3d uvw{uniform(0.01, 0.99), uniform(0.01, 0.99), uniform(0.5, 100)};
    std::printf("panorama");
    for (double v : {sx, sy, ox, oy, uvw.x, uvw.y, uvw.z}) Print(v);
    const Vector3d point = projection.ToPoint(uvw);
    Print(point);
    // Takes the point just computed, so the line also records the round trip back to uvw.
    Print(projection.FromPoint(point));
    std::printf("\n");
  }
  for (int i = 0; i < 300; ++i) {
    GridInfo g;
    g.tileWidth = static_cast<int32_t>(uniform(64, 1025));
    g.tileHeight = static_cast<int32_t>(uniform(64, 1025));
    g.maxZoom = static_cast<int32_t>(uniform(0, 6));
    // The image is at least one tile wide and high, so the counts below are at least 1 and the key
    // draws have a range to pick from.
    g.width = static_cast<int32_t>(uniform(g.tileWidth, 20000));
    g.height = static_cast<int32_t>(uniform(g.tileHeight, 10000));
    GridTileKey key;
    // Truncating [0, maxZoom + 1) makes maxZoom itself a possible value.
    key.zoom = static_cast<int32_t>(uniform(0, g.maxZoom + 1));
    const auto counts = TileCounts(g, key.zoom);
    key.x = static_cast<int32_t>(uniform(0, counts[0]));
    // Half the cases on the last column, where the crop applies.
    if (i % 2 == 0) key.x = counts[0] - 1;
    key.y = static_cast<int32_t>(uniform(0, counts[1]));
    // Together with the parity test above, i % 4 covers the four pairings: 0 is last column
    // cropped, 1 random column cropped, 2 last column uncropped, 3 random column uncropped.
    const bool crop = i % 4 < 2;
    const auto t = TileTextureTransformInDouble(key, crop, g);
    std::printf("texture %d %d %d %d %d %d %d %d %d %d %d", g.width, g.height, g.tileWidth,
                g.tileHeight, g.maxZoom, key.x, key.y, key.zoom, crop ? 1 : 0, counts[0],
                counts[1]);
    for (double v : t) Print(v);
    std::printf("\n");
  }
  return 0;
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render

int main() { return geo_imagery_viewer_lib_render::Run(); }
