// Draws one frame of the panorama fixture, its tiles painted by image quadrant at every zoom,
// and prints what renderer_oracle_test.py needs to predict every pixel with numpy:
//   camera <lng> <lat> <alt> <heading> <tilt> <roll> <width> <height> <fov>
//   pose <lng> <lat> <alt> <heading> <tilt> <roll>
//   projection <scaleX> <scaleY> <offsetX> <offsetY>
//   pixel <x> <y> <r> <g> <b> <a>          (y from the bottom row)
#include <cstdio>
#include <memory>
#include <string>

#include "imagery/viewer/render/renderer_impl.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"
#include "imagery/viewer/testing/panorama_fixture.h"

namespace geo_imagery_viewer_lib_render {
namespace {

constexpr int kSize = 32;

// Red, green, blue and yellow for the quadrants (left/right half, top/bottom half).
std::array<uint8_t, 4> QuadrantColour(double u, double v) {
  const bool right = u >= 0.5, bottom = v >= 0.5;
  if (!right && !bottom) return {255, 0, 0, 255};
  if (right && !bottom) return {0, 255, 0, 255};
  if (!right) return {0, 0, 255, 255};
  return {255, 255, 0, 255};
}

int Run() {
  std::string error;
  const auto context = testing::OffscreenGlContext::Create(kSize, kSize, &error);
  if (context == nullptr) {
    std::fprintf(stderr, "no GL context: %s\n", error.c_str());
    return 1;
  }
  const api::ServicesConfig config = testing::TestServicesConfig();
  testing::FakeNetworkService network;
  testing::FakeImageService images;
  testing::FakeSchedulingService scheduler;
  PlatformContextImpl platform;
  platform.SetNetworkService(&network);
  platform.SetImageService(&images);
  platform.SetSchedulingService(&scheduler);

  const geo_photo_service::PhotoMetadata metadata =
      testing::MakePanoramaMetadata("quadrants", 48.1, 11.5, 20);
  const GridInfo grid = GridFromRenderInfo(metadata.render_info());
  testing::ServePanoramaPixels(
      // Zooms up to 2 (more tiles than the photo has there, keyed alike); the frame shows
      // the root tile on this small surface.
      config, metadata, &network, &images, 2,
      [&grid](const TileKey& key, int px, int py, int pixels) {
        const GridTileKey tile{key.x, key.y, key.zoom};
        const Vector2d origin = TileOrigin(grid, tile);
        const Vector2d fraction = TileFraction(grid, key.zoom);
        return QuadrantColour(origin.x + (px + 0.5) / pixels * fraction.x,
                              origin.y + (py + 0.5) / pixels * fraction.y);
      },
      128);

  FakeMonotonicClock clock(1'000'000'000);
  std::unique_ptr<api::Renderer> renderer(
      api::Renderer::createRenderer(config, &platform, false, 8));
  static_cast<RendererImpl*>(renderer.get())->SetClock(&clock);
  renderer->OnSurfaceCreated();
  const api::PhotoId id = testing::PanoramaId("quadrants");
  renderer->PreparePhoto(id, nullptr);
  lumo_shared::geom::Camera camera;
  camera.mutable_location()->set_lng_degrees(11.5);
  camera.mutable_location()->set_lat_degrees(48.1);
  camera.mutable_location()->set_altitude(2.5);
  camera.mutable_rotation()->set_heading(55);
  camera.mutable_rotation()->set_tilt(100);
  camera.mutable_rotation()->set_roll(0);
  camera.mutable_size()->set_width(kSize);
  camera.mutable_size()->set_height(kSize);
  camera.set_field_of_view(90);
  api::RenderOptions options;
  options.photoAOpacity = 1;
  for (int frame = 0; frame < 8; ++frame) {
    renderer->OnDrawFrame(camera, options);
    scheduler.RunAll();
    renderer->SetPhotos(id);
    clock.AdvanceMilliseconds(500);
  }
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  renderer->OnDrawFrame(camera, options);
  Photo* photo = static_cast<RendererImpl*>(renderer.get())->GetDominantPhoto(options);
  if (photo == nullptr || !photo->IsReady()) {
    std::fprintf(stderr, "the photo was not shown\n");
    return 1;
  }
  const PhotoPose& pose = photo->GetPose();
  std::printf("camera %.17g %.17g %.17g %.9g %.9g %.9g %d %d %.9g\n", 11.5, 48.1, 2.5, 55.0,
              100.0, 0.0, kSize, kSize, 90.0);
  std::printf("pose %.17g %.17g %.17g %.17g %.17g %.17g\n", pose.longitude, pose.latitude,
              pose.altitude, pose.heading, pose.tilt, pose.roll);
  const std::array<double, 4> p = photo->geometry->projection().Parameters();
  std::printf("projection %.17g %.17g %.17g %.17g\n", p[0], p[1], p[2], p[3]);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const testing::Rgba c = context->PixelAt(x, y);
      std::printf("pixel %d %d %d %d %d %d\n", x, y, c[0], c[1], c[2], c[3]);
    }
  }
  return 0;
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render

int main() { return geo_imagery_viewer_lib_render::Run(); }
