// AreaPage, one page that the area connectivity graph keeps, and AnsweredPages, what the
// graph's rail questions read of its answered pages: the pages in key order, one index of
// their bounds, one of their continuation tokens' areas and one list of their own vertices by
// photo id, so that a rail neighbour is looked up once, not in every page. GL thread only, as
// the graph.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_AREA_PAGES_H_
#define ZUD_IMAGERY_VIEWER_RENDER_AREA_PAGES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "imagery/viewer/render/area_mask_index.h"
#include "imagery/viewer/render/area_page_request.h"
#include "imagery/viewer/render/first_area_index.h"

namespace geo_imagery_viewer_lib_render {

struct AreaPage {
  PageBounds bounds{};
  std::unique_ptr<AreaPageRequest> request;
  // The traversal that last reached the page; -1 when made.
  int32_t generation = -1;
  // Names `request` among all the graph has made (a new request gets a new number), so that
  // AnsweredPages can tell a page it was built from from one made later at the same address.
  uint64_t serial = 0;
};

class AnsweredPages {
 public:
  // A photo's first vertex in a page where it is one of the page's own (FindOwnVertex).
  struct Owner {
    const std::string* id;
    int32_t page;  // position among the answered pages
    int32_t vertex;
  };

  // Rebuilds from the answered pages of `pages` (at most AreaMaskIndex::kMaxAreas), unless
  // they are the ones it was built from: O(p) for p pages when they are; when not, O(v log v
  // + t log^2 t) for v own vertices and t distinct token areas. What the lookups return points
  // into the pages: once pages are dropped, nothing may be read before the next Refresh.
  void Refresh(const std::map<std::string, AreaPage>& pages);

  const AreaPageRequest& request(int32_t page) const { return *pages_[page].request; }
  // Bit i set when answered page i's bounds (those of its AreaPage) contain the point.
  uint64_t Containing(double longitude, double latitude) const {
    return bounds_.Containing(longitude, latitude);
  }
  // The owners of the photo whose PhotoId has the id string `id`, in page order: one lookup.
  std::span<const Owner> OwnersOf(const std::string& id) const;
  // The key of the first continuation token whose area contains the point, the pages taken in
  // key order and each page's tokens in order, or null: O(log^2 t), not a scan of the tokens.
  const std::string* TokenContaining(double longitude, double latitude) const;

 private:
  struct Page {
    uint64_t serial;
    const AreaPageRequest* request;
  };
  std::vector<Page> pages_;
  AreaMaskIndex bounds_;
  // The key of the first token of each distinct area, and the index of those areas.
  std::vector<const std::string*> tokenKeys_;
  FirstAreaIndex tokenIndex_;
  // Sorted by id, then page.
  std::vector<Owner> owners_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_AREA_PAGES_H_
