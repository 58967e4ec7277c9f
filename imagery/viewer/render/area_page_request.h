// PhotoTarget, a photo's position with its id, and AreaPageRequest, the fetch of one page of
// the area connectivity graph with the reading rules of an answered page (vertex lookup by
// photo id, vertices as targets, neighbour lists, bounds, continuation tokens). The callbacks
// run on a Java thread under the request's shared mutex; the GL thread reads the page only
// after it has seen state 3.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_AREA_PAGE_REQUEST_H_
#define ZUD_IMAGERY_VIEWER_RENDER_AREA_PAGE_REQUEST_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/requests.h"
#include "imagery/viewer/gl/math/vector_math.h"
#include "imagery/viewer/render/area_object_budget.h"
#include "imagery/viewer/render/photo_metadata_request.h"
#include "proto/photo/metadataservice.pb.h"

namespace geo_imagery_viewer_lib_render {

struct PhotoTarget {
  double longitude = 0;
  double latitude = 0;
  // Metres; -6371010 marks the position as unset.
  double altitude = -kEarthRadiusMeters;
  api::PhotoId id;

  // The id is not empty and the position is set.
  bool IsValid() const { return !id.IsEmpty() && altitude > -kEarthRadiusMeters; }
};

// (minimum longitude, minimum latitude, maximum longitude, maximum latitude), degrees.
using PageBounds = std::array<double, 4>;

// The length of the difference of the earth-centred points of two (longitude, latitude,
// altitude) positions.
double Distance(const Vector3d& a, const Vector3d& b);
// Bounds included.
bool Contains(const PageBounds& bounds, double longitude, double latitude);
PageBounds BoundsOf(const geo_photo_service::LatLngRectangle& area);

// Limits of ours on one page's answer, checked on its bytes before anything is built; an
// answer over one is unusable (state 2). What a page holds grows with its entries, not its
// bytes: an empty vertex or token is 2 bytes of answer and 50 to 100 bytes held for as long
// as the page lives (a 63 MB answer of empty vertices held 2.65 GiB). A real page lists the
// photos of its area, each with a few neighbours, and names the pages beside it: thousands of
// vertices and some hundred kilobytes at most. The limits stay far above that: 8 MiB of
// answer, 65,536 vertices, 16 neighbour numbers per vertex on average, 4,096 continuation
// tokens, and one localized text per vertex in the vertices' descriptions (which the viewer
// never reads).
inline constexpr int64_t kMaxAreaAnswerBytes = int64_t{8} << 20;
inline constexpr int64_t kMaxAreaVertices = 65536;
inline constexpr int64_t kMaxAreaNeighbourNumbers = 16 * kMaxAreaVertices;
inline constexpr int64_t kMaxAreaTokens = 4096;
inline constexpr int64_t kMaxAreaTargetTexts = kMaxAreaVertices;
// The counts above bound what the viewer reads of a page, not what its parse builds: a vertex's
// target may carry any of its optional sub-messages, each empty one 2 bytes of answer and a
// message held. So the objects of an answer (its strings and messages, as CountMessageObjects
// counts them) are bounded too: 16 per vertex at the most vertices, where a real vertex has
// about ten (its target, key, id, location, position, elevation, neighbour list). The limit
// bounds a page's objects to about 50 MiB; a 3.5 MB answer of the most vertices, each target
// of 25 empty sub-messages and strings, held 86 MiB.
inline constexpr int64_t kMaxAreaObjects = 16 * kMaxAreaVertices;

class AreaPageRequest : public api::NetworkRequest {
 public:
  // An answer takes its objects from `budget`, when there is one, before it is parsed, and
  // gives them back when the request is destroyed; an answer that does not fit is refused.
  explicit AreaPageRequest(const std::string& url,
                           std::shared_ptr<AreaObjectBudget> budget = nullptr)
      : api::NetworkRequest(url), budget_(std::move(budget)) {}
  ~AreaPageRequest() override;

  // The vertex number of the photo `id` in this page (its first one), or -1.
  int32_t FindVertex(const api::PhotoId& id) const;
  // The number of vertices of the graph.
  int32_t VertexCount() const;
  // The page's own vertex count, clamped to [0, VertexCount()].
  int32_t OwnVertexCount() const;
  // FindVertex(id) when it names one of the page's own vertices, else -1.
  int32_t FindOwnVertex(const api::PhotoId& id) const;
  // Vertex k as a target; an empty target for a number that names no vertex.
  PhotoTarget VertexTarget(int64_t k) const;
  // The position (longitude, latitude, altitude) of VertexTarget(k), without copying its id.
  Vector3d VertexPosition(int64_t k) const;
  // The id string of VertexTarget(k).id (the key FindVertex looks for), without a copy.
  const std::string& VertexPhotoId(int64_t k) const;
  // The neighbour numbers of vertex k that name a vertex of the page, in the order first
  // listed, each once: a vertex may list a neighbour many times, and its answer is no bigger
  // for it. O(d log d) for d listed numbers.
  std::vector<int32_t> Neighbors(int32_t k) const;
  PageBounds Bounds() const { return BoundsOf(response->area()); }
  const std::string& Key() const { return response->token(); }

  std::atomic<int32_t> state{kRequestNone};
  std::unique_ptr<geo_photo_service::AreaConnectivityResponse> response;
  // (vertex id string, vertex number), sorted by string bytes, then number.
  std::vector<std::pair<const std::string*, int32_t>> vertexIndex;
  // The continuation tokens by area, built with the answer: (area, token key) of the first
  // token of each distinct area, in token order (a later token of an area already listed is
  // never the first to contain a point). The graph looks them up through one index of all
  // its pages' token areas (AnsweredPages).
  std::vector<std::pair<PageBounds, const std::string*>> tokenAreas;
  // The objects of the answer (at most kMaxAreaObjects), counted before it was parsed and
  // taken from the budget.
  int64_t objects = 0;

 protected:
  void OnRequestScheduled() override { MoveIfPending(state, kRequestScheduled); }
  // Accepts an AreaConnectivityResponse with a graph within the limits above whose objects fit
  // the budget (state 3, the vertex index built first); anything else is state 2, and an
  // answer over a limit or the budget is refused from a walk of its bytes, before anything is
  // allocated. Answers to a page already
  // answered or failed are ignored: the GL thread may be reading the first one.
  void OnSuccess(const char* data, int64_t length) override;
  void OnFailure(int code) override { MoveIfPending(state, kRequestFailed); }

 private:
  // Reads an answer into the page; the state it reaches (see OnSuccess).
  int32_t TakeAnswer(const char* data, int64_t length);

  const std::shared_ptr<AreaObjectBudget> budget_;
};

// A vertex of an answered page, by reference: what the rail questions of the graph and the rail
// set hand around instead of copies of targets, whose ids may be long. Valid while the page's
// request lives (for the graph's pages, until its next Update or Clear).
struct RailVertex {
  const AreaPageRequest* page = nullptr;
  int32_t vertex = -1;

  // The vertex as a target, with a copy of its id.
  PhotoTarget Target() const { return page->VertexTarget(vertex); }
  Vector3d Position() const { return page->VertexPosition(vertex); }

  friend bool operator<(const RailVertex& a, const RailVertex& b) {
    if (a.page != b.page) return std::less<const AreaPageRequest*>()(a.page, b.page);
    return a.vertex < b.vertex;
  }
  friend bool operator==(const RailVertex& a, const RailVertex& b) {
    return a.page == b.page && a.vertex == b.vertex;
  }
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_AREA_PAGE_REQUEST_H_
