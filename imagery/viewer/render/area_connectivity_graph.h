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
#include "imagery/viewer/render/area_pages.h"

namespace geo_imagery_viewer_lib_render {

class Photo;

// A camera move of more than this many metres makes the centre request again.
inline constexpr double kCentreRequestMoveMeters = 3.0;
// FindRailTarget: a neighbour within 10 degrees of the direction is "near", one within 60
// degrees "aligned".
inline constexpr double kNearRailCosine = 0.9848077538938695;
inline constexpr double kAlignedRailCosine = 0.499999974763217;

// The most pages the graph keeps. It keeps the page around the camera and the pages that rail
// questions ask for, those holding neighbours of the rail set's photos (at most 20 photos):
// the page around the camera and the pages beside it, a handful. Without a bound, hostile
// pages that name each other and list neighbours in each other's areas would all be fetched
// and kept. A page past the bound is not made: a traversal that finds the graph full leaves
// the pages it reaches unmade (later traversals make them once pages are dropped), and the
// page around the camera, which always becomes a page, takes the place of one in flight.
inline constexpr int kMaxAreaPages = 64;
// The most objects (strings and messages of the parsed answers, kMaxAreaObjects at most per
// page) that the answers of the graph's pages may hold together: 4 pages of the most objects,
// or all 64 pages at 65,536 objects each, where a real page of some thousand photos has some
// ten thousand. An answer takes its objects from the budget before it is parsed, and one that
// does not fit is refused (the page fails, as for a failed fetch), so pages are fetched as
// they always were, all at once, and hostile answers cannot hold more than this: with the
// messages of a page about 50 bytes held per object, some 200 MiB, and the page around the
// camera, fetched outside the graph, one page more. Without it 64 answers of the most objects
// each held about 3.4 GiB.
inline constexpr int64_t kMaxAreaGraphObjects = 4 * kMaxAreaObjects;

// Answers of Query.
inline constexpr int32_t kNotInGraph = 0;
inline constexpr int32_t kNotKnownYet = 1;
inline constexpr int32_t kInGraph = 2;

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
  // the next Update or Clear, and marks for the next traversal the pages that a neighbour
  // outside the page listing it needs: every answered page whose bounds contain it, and the
  // first continuation token whose area contains it (answered pages in key order, each
  // page's tokens in order). A neighbour a vertex lists more than once is one rail, and a
  // photo that pages list outside them more than once (when more than one page owns `id`) is
  // looked up and marked once. True when some neighbour was found in no answered page. A few
  // lookups per listed neighbour, whatever the number of pages.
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
  // The objects the answers of the pages hold, taken from the budget kMaxAreaGraphObjects.
  int64_t objects_held() const { return objectBudget_->held(); }

 private:
  // The page `key`, made with `bounds` when new; null when it is new and the graph is full.
  AreaPage* MakePage(const std::string& key, const PageBounds& bounds);
  void Traverse(AreaPage& start, const std::string& startKey, api::NetworkService* network);
  void UpdateCentre(double longitude, double latitude, api::NetworkService* network);

  const api::ServicesConfig* const* config_;
  std::unique_ptr<AreaPageRequest> centreRequest_;
  double lastCentre_[2] = {0, 0};
  // Shared with the requests of the pages, which may answer on Java threads.
  const std::shared_ptr<AreaObjectBudget> objectBudget_ =
      std::make_shared<AreaObjectBudget>(kMaxAreaGraphObjects);
  std::map<std::string, AreaPage> pages_;
  int32_t generation_ = 0;
  std::map<std::string, int32_t> marks_;
  uint64_t serials_ = 0;
  AnsweredPages answered_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_AREA_CONNECTIVITY_GRAPH_H_
