// Prints a drawn map of 30 photos and the order in which RailSet::Collect gathers it from "a",
// for rail_set_oracle_test.py to check against a shortest-path search:
//   photo <id> <longitude> <latitude> <altitude>   (one per photo)
//   link <id> <id>                                 (one per link)
//   start <id>
//   collected <id> ...
#include <cstdio>

#include "imagery/viewer/render/rail_set.h"
#include "imagery/viewer/testing/area_map_builder.h"
#include "imagery/viewer/testing/fake_services.h"
#include "imagery/viewer/testing/panorama_fixture.h"

namespace geo_imagery_viewer_lib_render {
namespace {

constexpr char kMap[] =
    "a-b-c-d-e-f\n"
    "| |   |   |\n"
    "g-h-i-j-k-l\n"
    "|   | | |\n"
    "m-n-o-p-q-r\n"
    "| |     | |\n"
    "s-t-u-v-w-x\n"
    "  | | |   |\n"
    "y-z-0-1-2-3\n";

int Run() {
  testing::AreaMapOptions options;
  options.jitter = true;
  options.altitude = 500;
  options.altitude_step = 0.75;
  const testing::AreaMapBuilder map(kMap, options);
  const api::ServicesConfig config = testing::TestServicesConfig();
  const api::ServicesConfig* holder = &config;
  testing::FakeNetworkService network;
  const PhotoTarget& start = map.Photo('a');
  map.ServeCentre(&network, config, start.longitude, start.latitude, map.PageOf('a'));
  AreaConnectivityGraph graph(&holder);
  lumo_shared::geom::Camera camera;
  camera.mutable_location()->set_lng_degrees(start.longitude);
  camera.mutable_location()->set_lat_degrees(start.latitude);
  for (int i = 0; i < 2; ++i) graph.Update(ViewCamera(camera), nullptr, &network);
  RailSet rails(&graph);
  rails.Collect(start);

  for (const PhotoTarget& photo : map.photos()) {
    std::printf("photo %s %.17g %.17g %.17g\n", photo.id.GetId().c_str(), photo.longitude,
                photo.latitude, photo.altitude);
  }
  for (const auto& [a, b] : map.links()) {
    std::printf("link %s %s\n", map.photos()[a].id.GetId().c_str(),
                map.photos()[b].id.GetId().c_str());
  }
  std::printf("start %s\ncollected", start.id.GetId().c_str());
  for (const PhotoTarget& vertex : rails.vertices) std::printf(" %s", vertex.id.GetId().c_str());
  std::printf("\n");
  return rails.complete ? 0 : 1;
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render

int main() { return geo_imagery_viewer_lib_render::Run(); }
