// Prints the throws SwipeImpl::DragEnded prepares from the first photo of a drawn rail (c, with
// b north of it) for a table of start speeds, for swipe_oracle_test.py to recompute with
// Python's math:
//   edge <c lng> <c lat> <b lng> <b lat> <altitude>
//   throw <speed> <throwSpeed> <throwDecay> <throwDuration> <throwEases> <final id>
#include <cstdio>
#include <memory>

#include "imagery/viewer/render/renderer_impl.h"
#include "imagery/viewer/render/swipe_impl.h"
#include "imagery/viewer/testing/area_map_builder.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/panorama_fixture.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// Hands back one borrowed photo for any options, so every drag is on c without a renderer. The
// photo must outlive this source.
class FixedPhotoSource : public DominantPhotoSource {
 public:
  explicit FixedPhotoSource(Photo* photo) : DominantPhotoSource(nullptr), photo_(photo) {}
  Photo* GetDominantPhoto(const api::RenderOptions& options) override { return photo_; }

 private:
  Photo* photo_;
};

int Run() {
  testing::AreaMapOptions options;
  options.altitude = 2.5;
  const testing::AreaMapBuilder map("a\n|\nb\n|\nc", options);
  const PhotoTarget& c = map.Photo('c');
  const PhotoTarget& b = map.Photo('b');
  const api::ServicesConfig config = testing::TestServicesConfig();
  // The graph and the photo keep working through this pointer's address, so config and holder are
  // declared before them and destroyed after them.
  const api::ServicesConfig* holder = &config;
  testing::FakeNetworkService network;
  map.ServeCentre(&network, config, c.longitude, c.latitude, map.PageOf('c'));
  AreaConnectivityGraph graph(&holder);
  lumo_shared::geom::Camera camera;
  camera.mutable_location()->set_lng_degrees(c.longitude);
  camera.mutable_location()->set_lat_degrees(c.latitude);
  camera.mutable_location()->set_altitude(c.altitude);
  camera.mutable_rotation()->set_tilt(90);
  camera.mutable_size()->set_width(100);
  camera.mutable_size()->set_height(100);
  camera.set_field_of_view(60);
  for (int i = 0; i < 2; ++i) graph.Update(ViewCamera(camera), nullptr, &network);
  auto metadata = std::make_unique<geo_photo_service::PhotoMetadata>(
      testing::MakePanoramaMetadata("c", c.latitude, c.longitude, 0));
  metadata->mutable_image_key()->CopyFrom(c.id.GetImageKey());
  TileRequestCache tiles;
  Photo photo(c.id, std::move(metadata), &holder, &tiles, true);
  photo.swipeGroundDistance = 2.5;
  FixedPhotoSource source(&photo);
  // The clock is never advanced, so the lines printed differ only through the start speed.
  FakeMonotonicClock clock(1'000'000'000);
  SwipeImpl swipe(nullptr, &source, &graph);
  swipe.SetClock(&clock);
  const Vector3d north = Normalize(Subtract(LngLatAltToWorld(b.longitude, b.latitude, b.altitude),
                                            LngLatAltToWorld(c.longitude, c.latitude, c.altitude)));
  // 17 significant digits let the reader recover exactly the doubles used here.
  std::printf("edge %.17g %.17g %.17g %.17g %.17g\n", c.longitude, c.latitude, b.longitude,
              b.latitude, c.altitude);
  // 0, 0.1 and 0.825 lie below kMinThrowSpeed and are thrown at it; 0.825 misses it only in the
  // last digit. An undisturbed throw covers (speed - 0.55) / 3 metres: 2.55 gives 0.67 m and 4.55
  // gives 1.33 m, about 3 % and 6 % of the 22.2 m edge, on either side of the choice between
  // returning to c and going on to b. 60.5 gives about 20 m, 90 % of the edge.
  for (const double speed : {0.0, 0.1, 0.825, 1.5, 2.55, 4.55, 20.0, 45.0, 60.5}) {
    // Without resume the drag begins again on c with no target, so a throw does not depend on
    // where the last one ended. The velocity is then written directly, in place of pointer moves,
    // before DragEnded turns it into a throw.
    swipe.DragStarted(false, api::RenderOptions(), camera, 50, 50);
    swipe.state.velocity = Scale(north, speed);
    const api::PhotoTransition end = swipe.DragEnded(api::RenderOptions(), camera);
    std::printf("throw %.17g %.17g %.17g %.17g %d %s\n", speed, swipe.state.throwSpeed,
                swipe.state.throwDecay, swipe.state.throwDuration, swipe.state.throwEases ? 1 : 0,
                end.GetAnimationFinalPhoto().GetId().c_str());
  }
  return 0;
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render

int main() { return geo_imagery_viewer_lib_render::Run(); }
