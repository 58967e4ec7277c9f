#include "imagery/viewer/render/area_connectivity_graph.h"

#include <limits>
#include <utility>

#include "imagery/viewer/render/service_urls.h"

namespace geo_imagery_viewer_lib_render {
namespace {

bool IsAnswered(const AreaPageRequest& request) { return request.state == kRequestAnswered; }

template <typename Predicate>
void EraseIf(std::map<std::string, AreaPage>& pages, Predicate predicate) {
  for (auto it = pages.begin(); it != pages.end();) {
    it = predicate(it->second) ? pages.erase(it) : std::next(it);
  }
}

}  // namespace

AreaConnectivityGraph::~AreaConnectivityGraph() = default;

AreaPage& AreaConnectivityGraph::MakePage(const std::string& key, const PageBounds& bounds) {
  const auto it = pages_.find(key);
  if (it != pages_.end()) return it->second;
  AreaPage& page = pages_[key];
  page.bounds = bounds;
  page.request = std::make_unique<AreaPageRequest>(BuildAreaConnectivityUrl(**config_, key));
  return page;
}

void AreaConnectivityGraph::Update(const ViewCamera& camera, const Photo* photo,
                                   api::NetworkService* network) {
  const Vector3d location = camera.Location();
  for (auto& [key, page] : pages_) {
    if (Contains(page.bounds, location.x, location.y) && IsAnswered(*page.request)) {
      Traverse(page, key, network);
      return;
    }
  }
  EraseIf(pages_, [](const AreaPage& page) { return page.request->state != kRequestScheduled; });
  UpdateCentre(location.x, location.y, network);
}

void AreaConnectivityGraph::Traverse(AreaPage& start, const std::string& startKey,
                                     api::NetworkService* network) {
  marks_[startKey] = generation_;
  ++generation_;
  // Entries of std::map stay put while pages are inserted, so the stack may hold pointers.
  std::vector<std::pair<const std::string*, AreaPage*>> stack = {{&startKey, &start}};
  while (!stack.empty()) {
    const auto [key, page] = stack.back();
    stack.pop_back();
    if (page->generation == generation_) continue;
    const auto mark = marks_.find(*key);
    if (mark == marks_.end() || mark->second != generation_ - 1) continue;
    page->generation = generation_;
    AreaPageRequest& request = *page->request;
    if (IsAnswered(request)) {
      for (const auto& token : request.response->continuation_tokens()) {
        AreaPage& next = MakePage(token.token(), BoundsOf(token.area()));
        if (next.generation != generation_) {
          stack.emplace_back(&pages_.find(token.token())->first, &next);
        }
      }
    } else if (request.state == kRequestNone && request.MarkHandedOut()) {
      network->PerformRequest(&request);
    }
  }
  EraseIf(pages_, [this](const AreaPage& page) { return page.generation != generation_; });
}

void AreaConnectivityGraph::UpdateCentre(double longitude, double latitude,
                                         api::NetworkService* network) {
  if (centreRequest_ == nullptr ||
      Distance({lastCentre_[0], lastCentre_[1], 0}, {longitude, latitude, 0}) >
          kCentreRequestMoveMeters) {
    lastCentre_[0] = longitude;
    lastCentre_[1] = latitude;
    centreRequest_ = std::make_unique<AreaPageRequest>(
        BuildAreaConnectivityUrl(**config_, longitude, latitude));
  }
  if (centreRequest_->state == kRequestNone) {
    // Handed out once: the state leaves 0 only when the service reports it scheduled.
    if (centreRequest_->MarkHandedOut()) network->PerformRequest(centreRequest_.get());
  } else if (IsAnswered(*centreRequest_)) {
    AreaPage& page = MakePage(centreRequest_->Key(), centreRequest_->Bounds());
    page.request = std::move(centreRequest_);
  }
}

bool AreaConnectivityGraph::GetRails(const api::PhotoId& id, std::vector<RailVertex>* out) {
  std::vector<RailVertex> outside;
  for (const auto& [key, page] : pages_) {
    const AreaPageRequest& request = *page.request;
    if (!IsAnswered(request)) continue;
    const int32_t k = request.FindOwnVertex(id);
    if (k < 0) continue;
    const int32_t own = request.OwnVertexCount();
    for (const int32_t m : request.Neighbors(k)) {
      (m < own ? *out : outside).push_back({&request, m});
    }
  }
  bool incomplete = false;
  for (const RailVertex& copy : outside) {
    // The neighbour as its first page lists it: one copy of its id for every page's lookup.
    const PhotoTarget target = copy.Target();
    bool found = false;
    for (const auto& [key, page] : pages_) {
      const AreaPageRequest& request = *page.request;
      if (!IsAnswered(request)) continue;
      if (Contains(page.bounds, target.longitude, target.latitude)) {
        marks_[request.Key()] = generation_;
      } else if (const std::string* token =
                     request.TokenContaining(target.longitude, target.latitude)) {
        marks_[*token] = generation_;
      }
      const int32_t k = request.FindOwnVertex(target.id);
      if (k >= 0) {
        found = true;
        out->push_back({&request, k});
      }
    }
    if (!found) incomplete = true;
  }
  return incomplete;
}

PhotoTarget AreaConnectivityGraph::FindRailTarget(const PhotoTarget& from,
                                                  const Vector3d& direction) {
  const Vector3d dir = Normalize(direction);
  const Vector3d origin = LngLatAltToWorld(from.longitude, from.latitude, from.altitude);
  std::vector<RailVertex> rails;
  GetRails(from.id, &rails);
  const RailVertex* near = nullptr;
  double nearDistance = std::numeric_limits<double>::infinity();
  const RailVertex* aligned = nullptr;
  double alignedCosine = kAlignedRailCosine;
  for (const RailVertex& rail : rails) {
    const Vector3d at = rail.Position();
    const Vector3d d = Subtract(LngLatAltToWorld(at.x, at.y, from.altitude), origin);
    const double length = Norm(d);
    // A neighbour at the same point gives NaN, which passes neither test.
    const double cosine = Dot(dir, d) / length;
    if (cosine > kNearRailCosine && length < nearDistance) {
      near = &rail;
      nearDistance = length;
    }
    if (cosine > alignedCosine) {
      aligned = &rail;
      alignedCosine = cosine;
    }
  }
  for (const RailVertex* chosen : {near, aligned}) {
    if (chosen == nullptr) continue;
    PhotoTarget target = chosen->Target();
    if (!target.id.IsEmpty()) return target;
  }
  return PhotoTarget();
}

int32_t AreaConnectivityGraph::Query(const PhotoTarget& target) const {
  if (centreRequest_ != nullptr) {
    const int32_t state = centreRequest_->state;
    if (state == kRequestNone || state == kRequestScheduled) return kNotKnownYet;
    if (state == kRequestAnswered &&
        Contains(centreRequest_->Bounds(), target.longitude, target.latitude)) {
      return centreRequest_->FindOwnVertex(target.id) >= 0 ? kInGraph : kNotInGraph;
    }
  }
  if (pages_.empty()) return kNotKnownYet;
  int32_t pending = kNotInGraph;
  bool inAnsweredPage = false;
  for (const auto& [key, page] : pages_) {
    const AreaPageRequest& request = *page.request;
    const bool contains = Contains(page.bounds, target.longitude, target.latitude);
    switch (request.state.load()) {
      case kRequestAnswered:
        if (request.FindOwnVertex(target.id) >= 0) return kInGraph;
        inAnsweredPage = inAnsweredPage || contains;
        break;
      case kRequestNone:
      case kRequestScheduled:
        if (contains) pending = kNotKnownYet;
        break;
      default:
        break;
    }
  }
  return inAnsweredPage ? kNotInGraph : pending;
}

void AreaConnectivityGraph::Clear() {
  pages_.clear();
  centreRequest_.reset();
}

}  // namespace geo_imagery_viewer_lib_render
