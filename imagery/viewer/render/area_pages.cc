#include "imagery/viewer/render/area_pages.h"

#include <algorithm>
#include <set>

#include "imagery/viewer/render/area_lookup_counter.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// Orders owners by the bytes of their id, and ids against owners.
struct ById {
  using Owner = AnsweredPages::Owner;
  bool operator()(const Owner& a, const Owner& b) const { return *a.id < *b.id; }
  bool operator()(const Owner& a, const std::string& b) const { return *a.id < b; }
  bool operator()(const std::string& a, const Owner& b) const { return a < *b.id; }
};

}  // namespace

void AnsweredPages::Refresh(const std::map<std::string, AreaPage>& pages) {
  size_t answered = 0;
  bool same = true;
  for (const auto& [key, page] : pages) {
    if (page.request->state != kRequestAnswered) continue;
    same = same && answered < pages_.size() && pages_[answered].serial == page.serial;
    ++answered;
  }
  if (same && answered == pages_.size()) return;
  // A page answered since the first look is taken too: the lists below are what was built.
  pages_.clear();
  std::vector<AreaMaskIndex::Area> bounds;
  for (const auto& [key, page] : pages) {
    if (page.request->state != kRequestAnswered) continue;
    pages_.push_back({page.serial, page.request.get()});
    bounds.push_back(page.bounds);
  }
  bounds_ = AreaMaskIndex(bounds);
  // A later token of an area already listed is never the first to contain a point.
  std::vector<FirstAreaIndex::Area> areas;
  std::set<PageBounds> seen;
  tokenKeys_.clear();
  for (const Page& page : pages_) {
    for (const auto& [area, key] : page.request->tokenAreas) {
      if (!seen.insert(area).second) continue;
      areas.push_back(area);
      tokenKeys_.push_back(key);
    }
  }
  tokenIndex_ = FirstAreaIndex(areas);
  owners_.clear();
  for (size_t p = 0; p < pages_.size(); ++p) {
    const AreaPageRequest& request = *pages_[p].request;
    const int32_t own = request.OwnVertexCount();
    // The index lists each id's vertices from the smallest number: the first is the one
    // FindVertex gives, and it counts only when it is one of the page's own.
    const std::string* previous = nullptr;
    for (const auto& [id, k] : request.vertexIndex) {
      if (previous != nullptr && *previous == *id) continue;
      previous = id;
      if (k < own) owners_.push_back({id, static_cast<int32_t>(p), k});
    }
  }
  std::stable_sort(owners_.begin(), owners_.end(), ById());
}

std::span<const AnsweredPages::Owner> AnsweredPages::OwnersOf(const std::string& id) const {
  ++AreaLookupCounter();
  const auto [first, last] = std::equal_range(owners_.begin(), owners_.end(), id, ById());
  return {first, last};
}

const std::string* AnsweredPages::TokenContaining(double longitude, double latitude) const {
  const int32_t first = tokenIndex_.First(longitude, latitude);
  return first < 0 ? nullptr : tokenKeys_[static_cast<size_t>(first)];
}

}  // namespace geo_imagery_viewer_lib_render
