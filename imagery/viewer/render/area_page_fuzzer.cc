// Serves arbitrary bytes as every page answer of the area connectivity graph (the centre page
// and the pages its tokens name), then asks the graph and a rail set every question on them;
// checks that the count of objects before parsing refuses no answer the parser takes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imagery/viewer/api/request_containers.h"
#include "imagery/viewer/render/area_connectivity_graph.h"
#include "imagery/viewer/render/rail_set.h"
#include "imagery/viewer/render/wire_walk.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// Answers every request at once with the same bytes.
class BytesNetwork : public api::NetworkService {
 public:
  BytesNetwork(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  void PerformRequest(api::NetworkRequest* request) override {
    request->ReportScheduled();
    request->ReportSuccess(reinterpret_cast<const char*>(data_), static_cast<int64_t>(size_));
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

// At most this many vertices are asked about, so that one input stays quick.
constexpr int kMaxQuestions = 64;

void Run(const uint8_t* data, size_t size) {
  int64_t objects = 0;
  geo_photo_service::AreaConnectivityResponse parsed;
  if (parsed.ParseFromArray(data, static_cast<int>(size)) &&
      !CountMessageObjects(std::string_view(reinterpret_cast<const char*>(data), size), &objects)) {
    __builtin_trap();
  }
  AreaPageRequest page("");
  api::NetworkRequestContainer(&page).OnSuccess(reinterpret_cast<const char*>(data),
                                                static_cast<int64_t>(size));
  double longitude = 0, latitude = 0;
  if (page.state == kRequestAnswered) {
    const PageBounds bounds = page.Bounds();
    longitude = bounds[0];
    latitude = bounds[1];
  }
  api::ServicesConfig config;
  const api::ServicesConfig* holder = &config;
  AreaConnectivityGraph graph(&holder);
  BytesNetwork network(data, size);
  lumo_shared::geom::Camera message;
  message.mutable_location()->set_lng_degrees(longitude);
  message.mutable_location()->set_lat_degrees(latitude);
  const ViewCamera camera(message);
  RailSet rails(&graph);
  for (int round = 0; round < 4; ++round) {
    graph.Update(camera, nullptr, &network);
    const int count = std::min(page.VertexCount(), kMaxQuestions);
    for (int k = -1; k <= count; ++k) {
      const PhotoTarget target = page.VertexTarget(k);
      std::vector<RailVertex> out;
      graph.GetRails(target.id, &out);
      graph.Query(target);
      graph.FindRailTarget(target, {1, 0, 0});
    }
    rails.SetAnchor(page.VertexTarget(0));
    rails.CoversTarget(page.VertexTarget(1));
    rails.ContainsPhoto(page.VertexTarget(1));
  }
}

}  // namespace
}  // namespace geo_imagery_viewer_lib_render

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  geo_imagery_viewer_lib_render::Run(data, size);
  return 0;
}
