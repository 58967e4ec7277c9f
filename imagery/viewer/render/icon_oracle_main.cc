// Draws single icons with the icon renderer on an offscreen surface and prints, per case, the
// camera, the icon and the box of pixels it covered:
//   icon lng lat alt heading tilt roll fov width height  latI lngI altI  imgW imgH scale
//        x0 y0 x1 y1
// (y from the bottom, bounds inclusive) for icon_oracle_test.py to check against numpy.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "imagery/viewer/render/icon_renderer_impl.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"

namespace geo_imagery_viewer_lib_render {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

// The camera fields put longitude first and the icon fields latitude first. All are plain doubles,
// so a swapped pair in the table still compiles.
struct Case {
  double lng, lat, alt, heading, tilt, roll, fov;
  double iconLat, iconLng, iconAlt;
  int imageWidth, imageHeight;
  float scale;
};

int Run() {
  std::string error;
  // The context must exist before any GL call. It outlives the loop, so each renderer, destroyed
  // at the end of its pass, still has a context in which to free its GL objects.
  auto gl = testing::OffscreenGlContext::Create(kWidth, kHeight, &error);
  if (gl == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The second case repeats the first at scale 2, so only the icon's size differs between them.
  // The others vary heading, tilt on both sides of 90, roll of either sign, field of view and
  // image shape.
  const Case cases[] = {
      {11.5, 48.1, 520, 30, 80, 0, 60, 48.1003, 11.5004, 515, 4, 2, 1},
      {11.5, 48.1, 520, 30, 80, 0, 60, 48.1003, 11.5004, 515, 4, 2, 2},
      {-73.98, 40.75, 10, 200, 95, 3, 75, 40.7496, -73.9803, 25, 6, 3, 1},
      {139.7, 35.68, 40, 350, 70, -5, 45, 35.6805, 139.6999, 20, 5, 5, 1.5f},
  };
  int n = 0;
  for (const Case& c : cases) {
    testing::FakeImageService images;
    const std::string url = "http://icon/" + std::to_string(n++);
    // Every byte is 255, so each texel is opaque and coverage can be read from alpha alone.
    images.AddImage(url, 1, {c.imageWidth, c.imageHeight,
                             std::vector<uint8_t>(4 * c.imageWidth * c.imageHeight, 255)});
    IconRendererImpl renderer(&images);
    renderer.OnSurfaceCreated();
    const api::IconHandle icon = renderer.AddIcon(url, c.iconLat, c.iconLng, c.iconAlt);
    api::IconOptions options;
    options.SetScale(c.scale);
    // Only the scale is merged; the location and URL given to AddIcon stay.
    renderer.UpdateIcon(icon, options);

    lumo_shared::geom::Camera camera;
    camera.mutable_location()->set_lng_degrees(c.lng);
    camera.mutable_location()->set_lat_degrees(c.lat);
    camera.mutable_location()->set_altitude(c.alt);
    camera.mutable_rotation()->set_heading(static_cast<float>(c.heading));
    camera.mutable_rotation()->set_tilt(static_cast<float>(c.tilt));
    camera.mutable_rotation()->set_roll(static_cast<float>(c.roll));
    camera.mutable_size()->set_width(kWidth);
    camera.mutable_size()->set_height(kHeight);
    camera.set_field_of_view(static_cast<float>(c.fov));
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer.OnDrawFrame(camera);

    int box[4] = {-1, -1, -1, -1};
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (gl->PixelAt(x, y)[3] == 0) continue;
        // The first covered pixel sets both corners. Without this, the minimum with -1 would hold
        // x0 and y0 at -1 for good. A box still at -1 afterwards means that nothing was drawn.
        if (box[0] < 0) {
          box[0] = box[2] = x;
          box[1] = box[3] = y;
        }
        box[0] = std::min(box[0], x);
        box[1] = std::min(box[1], y);
        box[2] = std::max(box[2], x);
        box[3] = std::max(box[3], y);
      }
    }
    // 17 significant digits restore a double exactly and 9 a float, so the checker computes from
    // the same values.
    std::printf("icon %.17g %.17g %.17g %.17g %.17g %.17g %.17g %d %d %.17g %.17g %.17g %d %d %.9g "
                "%d %d %d %d\n",
                c.lng, c.lat, c.alt, c.heading, c.tilt, c.roll, c.fov, kWidth, kHeight, c.iconLat,
                c.iconLng, c.iconAlt, c.imageWidth, c.imageHeight, c.scale, box[0], box[1], box[2],
                box[3]);
  }
  return 0;
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render

int main() { return geo_imagery_viewer_lib_render::Run(); }
