/*
 * Keeps a bounded set of connectivity pages near the camera and answers neighbour questions from
 * them. Questions and frames take turns: GetRails stamps the keys of the pages it needs into
 * marks_ with the current generation_, and the next Update follows those marks along continuation
 * tokens, requests pages not yet fetched and drops those it did not reach. While no answered page
 * contains the camera, a separate centre request is fetched and, once answered, moved into pages_.
 * Answers arrive on other threads, so a request's state can change between two reads.
 */
#include "imagery/viewer/render/area_connectivity_graph.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <numeric>
#include <utility>

#include "imagery/viewer/render/service_urls.h"

namespace geo_imagery_viewer_lib_render {
namespace {

bool IsAnswered(const AreaPageRequest& request) { return request.state == kRequestAnswered; }

template <typename Predicate>
void EraseIf(std::map<std::string, AreaPage>& pages, Predicate predicate) {
  // erase returns the following iterator, so the loop never advances one that was just erased. The
  // predicate names the pages to drop, not those to keep.
  for (auto it = pages.begin(); it != pages.end();) {
    it = predicate(it->second) ? pages.erase(it) : std::next(it);
  }
}

// A vertex that a page lists as a copy of a photo outside it.
struct OutsideCopy {
  int32_t page;  // position among the answered pages
  int32_t vertex;
  const std::string* id;  // its PhotoId's id string
};

// Keeps the first copy of each photo, in their order.
void KeepFirstOfEachPhoto(std::vector<OutsideCopy>* copies) {
  std::vector<uint32_t> order(copies->size());
  std::iota(order.begin(), order.end(), 0u);
  // Sorts indexes, not copies, so that equal ids become adjacent while the original order
  // survives. Stability puts the earliest copy first in its group: for ids B, A, B, A the order is
  // 1, 3, 0, 2, and copies 3 and 2 are marked as repeated.
  std::stable_sort(order.begin(), order.end(), [copies](uint32_t a, uint32_t b) {
    return *(*copies)[a].id < *(*copies)[b].id;
  });
  std::vector<bool> repeated(copies->size());
  for (size_t i = 1; i < order.size(); ++i) {
    repeated[order[i]] = *(*copies)[order[i]].id == *(*copies)[order[i - 1]].id;
  }
  size_t kept = 0;
  for (size_t i = 0; i < copies->size(); ++i) {
    // kept never exceeds i, so compacting in place overwrites no entry that is still to be read.
    if (!repeated[i]) (*copies)[kept++] = (*copies)[i];
  }
  copies->resize(kept);
}

}  // namespace

// GetRails collects pages as bits of a uint64_t, so a larger page limit needs a wider mask as
// well.
static_assert(kMaxAreaPages <= AreaMaskIndex::kMaxAreas, "one bit per answered page");

AreaConnectivityGraph::~AreaConnectivityGraph() = default;

AreaPage* AreaConnectivityGraph::MakePage(const std::string& key, const PageBounds& bounds) {
  const auto it = pages_.find(key);
  // An existing page is returned even when the graph is full, and keeps its own bounds; the ones
  // passed in are used only for a new page.
  if (it != pages_.end()) return &it->second;
  if (pages_.size() >= static_cast<size_t>(kMaxAreaPages)) return nullptr;
  AreaPage& page = pages_[key];
  page.bounds = bounds;
  page.request =
      std::make_unique<AreaPageRequest>(BuildAreaConnectivityUrl(**config_, key), objectBudget_);
  // A page that was dropped and is made again under the same key gets a new serial, so the two can
  // be told apart.
  page.serial = ++serials_;
  return &page;
}

void AreaConnectivityGraph::Update(const ViewCamera& camera, const Photo* photo,
                                   api::NetworkService* network) {
  const Vector3d location = camera.Location();
  // Pages are tried in key order, so where several answered ones contain the camera, the lowest
  // key is the start. Traverse inserts and erases pages, so the loop must not go on after it.
  for (auto& [key, page] : pages_) {
    if (Contains(page.bounds, location.x, location.y) && IsAnswered(*page.request)) {
      Traverse(page, key, network);
      return;
    }
  }
  // Answered pages elsewhere, failed ones and those not yet scheduled go. A page in flight stays,
  // and its answer can make it the start page of a later frame.
  EraseIf(pages_, [](const AreaPage& page) { return page.request->state != kRequestScheduled; });
  UpdateCentre(location.x, location.y, network);
}

void AreaConnectivityGraph::Traverse(AreaPage& start, const std::string& startKey,
                                     api::NetworkService* network) {
  // Marks made since the last traversal carry the current number. With generation_ at 5, GetRails
  // wrote 5; the start page gets 5 too, generation_ becomes 6, and wanted accepts 5 but not an
  // older 4. The mark must come before the increment, or the start page itself would be skipped
  // and erased.
  marks_[startKey] = generation_;
  ++generation_;
  const auto wanted = [this](const std::string& key) {
    const auto mark = marks_.find(key);
    return mark != marks_.end() && mark->second == generation_ - 1;
  };
  // Entries of std::map stay put while pages are inserted, so the stack may hold pointers.
  std::vector<std::pair<const std::string*, AreaPage*>> stack = {{&startKey, &start}};
  while (!stack.empty()) {
    const auto [key, page] = stack.back();
    stack.pop_back();
    // Two pages can name the same token before it is visited, so a page may be on the stack twice;
    // the second time it is skipped here. This also ends cycles of pages that name each other.
    if (page->generation == generation_ || !wanted(*key)) continue;
    page->generation = generation_;
    AreaPageRequest& request = *page->request;
    if (IsAnswered(request)) {
      for (const auto& token : request.response->continuation_tokens()) {
        // A page not asked for is never visited and would be dropped at the end: it is not
        // made, and takes no place under the bound.
        if (!wanted(token.token())) continue;
        AreaPage* next = MakePage(token.token(), BoundsOf(token.area()));
        if (next != nullptr && next->generation != generation_) {
          stack.emplace_back(&pages_.find(token.token())->first, next);
        }
      }
    } else if (request.state == kRequestNone && request.MarkHandedOut()) {
      // A page handed out here is expanded by a later traversal, once answered. Scheduled and
      // failed pages reach neither branch: they are kept because they were visited, and a failed
      // one is not requested again while it stays reached.
      network->PerformRequest(&request);
    }
  }
  // Unlike the erase in Update, this also drops pages in flight that were not reached.
  EraseIf(pages_, [this](const AreaPage& page) { return page.generation != generation_; });
}

void AreaConnectivityGraph::UpdateCentre(double longitude, double latitude,
                                         api::NetworkService* network) {
  // lastCentre_ moves only when a new request is made, so slow drift adds up: two steps of 2 m the
  // same way make 4 m and trigger a request. A request still in flight is then replaced. After
  // adoption or Clear the pointer is null, which forces a new request whatever the distance.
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
    // Only pages in flight are left (Update): when they fill the graph, the page around the
    // camera takes the place of the first. Its answer was taken outside the object budget.
    const std::string& key = centreRequest_->Key();
    // When the key is already present its entry is reused, so nothing has to make room.
    if (pages_.size() >= static_cast<size_t>(kMaxAreaPages) && pages_.count(key) == 0) {
      pages_.erase(pages_.begin());
    }
    const auto [it, made] = pages_.try_emplace(key);
    if (made) it->second.bounds = centreRequest_->Bounds();
    // Replaces the request of a page in flight under the same key with the answered one. The move
    // leaves centreRequest_ null, so Query turns to the pages from here on.
    it->second.request = std::move(centreRequest_);
    it->second.serial = ++serials_;
  }
}

bool AreaConnectivityGraph::GetRails(const api::PhotoId& id, std::vector<RailVertex>* out) {
  answered_.Refresh(pages_);
  std::vector<OutsideCopy> outside;
  for (const AnsweredPages::Owner& owner : answered_.OwnersOf(id.GetId())) {
    const AreaPageRequest& request = answered_.request(owner.page);
    const int32_t own = request.OwnVertexCount();
    for (const int32_t m : request.Neighbors(owner.vertex)) {
      // A page numbers its own vertices first; an index from own upward is a copy of a photo that
      // lies outside it and has to be looked up in other pages.
      if (m < own) {
        out->push_back({&request, m});
      } else {
        outside.push_back({owner.page, m, &request.VertexPhotoId(m)});
      }
    }
  }
  // Each photo once, as the first page that lists it has it.
  KeepFirstOfEachPhoto(&outside);
  uint64_t marked = 0;  // the answered pages marked by this call
  bool incomplete = false;
  for (const OutsideCopy& copy : outside) {
    const AreaPageRequest& lister = answered_.request(copy.page);
    const Vector3d at = lister.VertexPosition(copy.vertex);
    const uint64_t around = answered_.Containing(at.x, at.y);
    // Visits only pages not yet marked in this call: with around 1011 and marked 0010, fresh is
    // 1001, giving positions 0 and 3. Each step clears the lowest set bit.
    for (uint64_t fresh = around & ~marked; fresh != 0; fresh &= fresh - 1) {
      marks_[answered_.request(std::countr_zero(fresh)).Key()] = generation_;
    }
    marked |= around;
    if (const std::string* token = answered_.TokenContaining(at.x, at.y)) {
      marks_[*token] = generation_;
    }
    const std::span<const AnsweredPages::Owner> owners = answered_.OwnersOf(*copy.id);
    // A photo owned by several answered pages yields one rail for each of them.
    for (const AnsweredPages::Owner& owner : owners) {
      out->push_back({&answered_.request(owner.page), owner.vertex});
    }
    if (owners.empty()) incomplete = true;
  }
  return incomplete;
}

PhotoTarget AreaConnectivityGraph::FindRailTarget(const PhotoTarget& from,
                                                  const Vector3d& direction) {
  const Vector3d dir = Normalize(direction);
  const Vector3d origin = LngLatAltToWorld(from.longitude, from.latitude, from.altitude);
  std::vector<RailVertex> rails;
  // Also marks pages for the next traversal. The result is ignored, so the choice is made among
  // the neighbours known so far.
  GetRails(from.id, &rails);
  const RailVertex* near = nullptr;
  double nearDistance = std::numeric_limits<double>::infinity();
  const RailVertex* aligned = nullptr;
  double alignedCosine = kAlignedRailCosine;
  for (const RailVertex& rail : rails) {
    const Vector3d at = rail.Position();
    // Both points are taken at the altitude of from, so a height difference between the photos
    // does not affect the angle or the distance.
    const Vector3d d = Subtract(LngLatAltToWorld(at.x, at.y, from.altitude), origin);
    const double length = Norm(d);
    // A neighbour at the same point gives NaN, which passes neither test.
    const double cosine = Dot(dir, d) / length;
    // With neighbours at 5 degrees and 12 m, and at 8 degrees and 7 m, near is the second and
    // aligned the first, and near is tried first below. With only 20 and 40 degrees, near stays
    // null and 20 wins.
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
    // Read once into a local, since another thread may change the state between the tests.
    const int32_t state = centreRequest_->state;
    // An unfinished centre request decides the answer alone, even if a page already holds the
    // photo.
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
        // Owning the photo settles it whatever the page's bounds say, so this return can overrule
        // what earlier pages suggested.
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
  // An answered page that covers the target without owning it outweighs an unfinished page that
  // covers it too. A target that no page covers gives kNotInGraph.
  return inAnsweredPage ? kNotInGraph : pending;
}

void AreaConnectivityGraph::Clear() {
  // answered_ is not reset here: GetRails, its only reader, refreshes it from pages_ before use.
  pages_.clear();
  centreRequest_.reset();
}

}  // namespace geo_imagery_viewer_lib_render
