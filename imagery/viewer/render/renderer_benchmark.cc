// Milliseconds per frame of a fixed scene on Mesa's llvmpipe (CPU only, no device GPU): two
// photos cross-fading (B at half opacity over A) with a road label, beside a bare GL loop that
// draws the same sphere patches with the same textures. Run with EGL_PLATFORM=surfaceless
// LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=llvmpipe.
#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "imagery/viewer/render/renderer_impl.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/offscreen_gl_context.h"
#include "imagery/viewer/testing/panorama_fixture.h"
#include "imagery/viewer/testing/photo_writers.h"

namespace geo_imagery_viewer_lib_render {
namespace {

constexpr int kSize = 256;

// Fixture for both benchmarks: it serves two panoramas from fakes, prepares them and runs frames
// until the set-up loop ends. When no GL context can be made the constructor returns early and
// `renderer` stays null, so a user must test `context` before touching anything else.
struct Scene {
  Scene() {
    std::string error;
    context = testing::OffscreenGlContext::Create(kSize, kSize, &error);
    if (context == nullptr) return;
    platform.SetNetworkService(&network);
    platform.SetImageService(&images);
    platform.SetSchedulingService(&scheduler);
    platform.SetTextService(&text);
    // Both panoramas get the same position, which is also where the camera stands, and are served
    // before PreparePhoto asks for them.
    for (const char* name : {"a", "b"}) {
      geo_photo_service::PhotoMetadata metadata = testing::MakePanoramaMetadata(name, 10, 20, 0);
      testing::AddRouteAnnotation(metadata.mutable_navigation_channel(0), {"Main Street"}, {90});
      testing::ServePanorama(config, metadata, &network, &images, 3);
    }
    // The text must equal the annotation's "Main Street" for the label to find its image; the
    // pixels are 64 x 16 with four bytes each, 4096 bytes.
    text.AddText("Main Street", 9000, {64, 16, std::vector<uint8_t>(64 * 16 * 4, 200)});
    renderer.reset(static_cast<RendererImpl*>(
        api::Renderer::createRenderer(config, &platform, false, 8)));
    renderer->SetClock(&clock);
    renderer->OnSurfaceCreated();
    camera.mutable_location()->set_lng_degrees(20);
    camera.mutable_location()->set_lat_degrees(10);
    camera.mutable_location()->set_altitude(2.5);
    camera.mutable_rotation()->set_heading(80);
    camera.mutable_rotation()->set_tilt(95);
    camera.mutable_size()->set_width(kSize);
    camera.mutable_size()->set_height(kSize);
    camera.set_field_of_view(40);
    options.photoAOpacity = 1;
    options.photoBOpacity = 0.5f;
    options.roadLabelOpacity = 1;
    for (const char* name : {"a", "b"}) renderer->PreparePhoto(testing::PanoramaId(name), nullptr);
    // Loading takes several rounds of a frame followed by the tasks it scheduled. SetPhotos is
    // repeated because an id that is not ready yet is not shown. The fake clock moves 8 x 500 ms,
    // four seconds in all, without any real waiting.
    for (int i = 0; i < 8; ++i) {
      renderer->OnDrawFrame(camera, options);
      scheduler.RunAll();
      renderer->SetPhotos(testing::PanoramaId("a"), testing::PanoramaId("b"));
      clock.AdvanceMilliseconds(500);
    }
  }

  api::ServicesConfig config = testing::TestServicesConfig();
  // Members are destroyed in reverse order, so the renderer goes first, while the clock, the
  // platform, its borrowed services and the GL context still exist. Keep `renderer` declared after
  // them.
  std::unique_ptr<testing::OffscreenGlContext> context;
  testing::FakeNetworkService network;
  testing::FakeImageService images;
  testing::FakeSchedulingService scheduler;
  testing::FakeTextService text;
  PlatformContextImpl platform;
  FakeMonotonicClock clock{1'000'000'000};
  std::unique_ptr<RendererImpl> renderer;
  lumo_shared::geom::Camera camera;
  api::RenderOptions options;
};

void BM_RendererFrame(benchmark::State& state) {
  Scene scene;
  if (scene.context == nullptr) {
    state.SkipWithError("no EGL context");
    return;
  }
  for (auto _ : state) {
    scene.renderer->OnDrawFrame(scene.camera, scene.options);
    // GL may queue commands and return at once; waiting here puts the rasterising inside the
    // measured iteration.
    glFinish();
  }
}
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond);

// The same patches and textures drawn straight with the photo program.
void BM_BareGlLoop(benchmark::State& state) {
  // The same set-up as the renderer benchmark, outside the timed loop, so tiles, textures and
  // meshes are already in place.
  Scene scene;
  if (scene.context == nullptr) {
    state.SkipWithError("no EGL context");
    return;
  }
  PhotoSphereProgram& program = *scene.renderer->photo_program();
  std::vector<std::pair<Photo*, float>> photos;
  for (const auto& [name, opacity] : {std::pair{"a", 1.0f}, std::pair{"b", 0.5f}}) {
    // Needs both photos in the cache, which the set-up provides. The pointers are borrowed from
    // the scene and listed in drawing order, a under b.
    photos.emplace_back(scene.renderer->photo_cache().Find(testing::PanoramaId(name))->get(),
                        opacity);
  }
  const ViewCamera view(scene.camera);
  for (auto _ : state) {
    for (const auto& [photo, opacity] : photos) {
      const FrameContext frame(view, photo->GetPose());
      program.Use();
      program.k.SetFloat(opacity);
      // Both spheres cover the same view, so depth left by the first photo could reject patches of
      // the second. Colour is kept, as b blends over a.
      glClear(GL_DEPTH_BUFFER_BIT);
      program.g.SetMatrix4(frame.photoToClipFloats.data());
      program.j.SetFloat(1);
      for (TileSlot* slot : photo->visibleSlots) {
        if (slot->current != nullptr && slot->current->texture != nullptr) {
          glActiveTexture(GL_TEXTURE1);
          glBindTexture(GL_TEXTURE_2D, slot->current->texture->name());
          program.h.SetInt(1);
        }
        if (slot->mesh != nullptr) slot->mesh->Draw(program);
      }
    }
    glFinish();
  }
}
BENCHMARK(BM_BareGlLoop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace geo_imagery_viewer_lib_render
