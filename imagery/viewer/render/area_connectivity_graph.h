// AreaConnectivityGraph: the pages of the area connectivity service around the camera. It
// fetches the page around the camera and the pages that rail queries asked for, forgets pages
// that a traversal no longer reaches, and answers which photos are rail neighbours of a photo,
// whether a photo is known to be connected, and which neighbour lies in a direction.
// GL thread only; the page requests are answered on Java threads (area_page_request.h).
#ifndef ZUD_IMAGERY_VIEWER_RENDER_AREA_CONNECTIVITY_GRAPH_H_
#define ZUD_IMAGERY_VIEWER_RENDER_AREA_CONNECTIVITY_GRAPH_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/api/services_config.h"
#include "imagery/viewer/gl/math/vector_math.h"
#include "imagery/viewer/gl/math/view_camera.h"
#include "imagery/viewer/render/area_page_request.h"

namespace geo_imagery_viewer_lib_render {

class Photo;

// A camera move of more than this many metres makes the centre request again.
inline constexpr double kCentreRequestMoveMeters = 3.0;
// FindRailTarget: a neighbour within 10 degrees of the direction is "near", one within 60
// degrees "aligned".
inline constexpr double kNearRailCosine = 0.9848077538938695;
inline constexpr double kAlignedRailCosine = 0.499999974763217;

// Answers of Query.
inline constexpr int32_t kNotInGraph = 0;
inline constexpr int32_t kNotKnownYet = 1;
inline constexpr int32_t kInGraph = 2;

struct AreaPage {
  PageBounds bounds{};
  std::unique_ptr<AreaPageRequest> request;
  // The traversal that last reached the page; -1 when made.
  int32_t generation = -1;
};

class AreaConnectivityGraph {
 public:
  // `config` points at the renderer's configuration holder and outlives the graph.
  explicit AreaConnectivityGraph(const api::ServicesConfig* const* config) : config_(config) {}
  AreaConnectivityGraph(const AreaConnectivityGraph&) = delete;
  AreaConnectivityGraph& operator=(const AreaConnectivityGraph&) = delete;
  virtual ~AreaConnectivityGraph();

  // Once per frame while rails are drawn. From the answered page around the camera, visits the
  // pages marked since the previous call (making and fetching them), and forgets the pages not
  // visited; with no such page, forgets every page not in flight and makes, fetches or adopts
  // the centre request (made again after a move of more than 3 m). `photo` takes no part.
  virtual void Update(const ViewCamera& camera, const Photo* photo, api::NetworkService* network);
  // Appends the rail neighbours of `id` to `out`, as references to page vertices valid until
  // the next Update or Clear, and marks the pages that hold neighbours outside their first
  // page for the next traversal. A neighbour a vertex lists more than once is one rail. True
  // when some neighbour was found in no answered page. Copies no target but one per neighbour
  // outside its first page, for the time of the call.
  virtual bool GetRails(const api::PhotoId& id, std::vector<RailVertex>* out);
  // The rail neighbour of `from` in `direction`: the nearest within 10 degrees, else the best
  // aligned within 60 degrees, else an empty target.
  virtual PhotoTarget FindRailTarget(const PhotoTarget& from, const Vector3d& direction);
  // kInGraph, kNotKnownYet or kNotInGraph.
  virtual int32_t Query(const PhotoTarget& target) const;
  // Forgets every page and the centre request; the generation, marks and last centre stay.
  virtual void Clear();

  const std::map<std::string, AreaPage>& pages() const { return pages_; }
  const AreaPageRequest* centre_request() const { return centreRequest_.get(); }
  int32_t generation() const { return generation_; }

 private:
  AreaPage& MakePage(const std::string& key, const PageBounds& bounds);
  void Traverse(AreaPage& start, const std::string& startKey, api::NetworkService* network);
  void UpdateCentre(double longitude, double latitude, api::NetworkService* network);

  const api::ServicesConfig* const* config_;
  std::unique_ptr<AreaPageRequest> centreRequest_;
  double lastCentre_[2] = {0, 0};
  std::map<std::string, AreaPage> pages_;
  int32_t generation_ = 0;
  std::map<std::string, int32_t> marks_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_AREA_CONNECTIVITY_GRAPH_H_
