// A small map of photos and links drawn as text, cut into pages of the area connectivity
// service and served by the network fake. Letters and digits are photos (their id is the
// character), '-' links the photos left and right of a run of dashes, '|' those above and
// below a run of bars; anything else is empty ground:
//
//   a-b-c
//   |   |
//   d   e-f
//
// Column c, row r lies at (origin longitude + c step, origin latitude - r step). The map is cut
// into pages of `page_columns` x `page_rows` characters, keyed "page.<column>.<row>"; each page
// lists its own photos first, then copies of the photos outside it that they link to, and a
// continuation token for every page beside it (diagonals included) that holds a photo.
// Test-only.
#ifndef ZUD_IMAGERY_VIEWER_TESTING_AREA_MAP_BUILDER_H_
#define ZUD_IMAGERY_VIEWER_TESTING_AREA_MAP_BUILDER_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/services_config.h"
#include "imagery/viewer/render/area_page_request.h"
#include "imagery/viewer/testing/fake_services.h"
#include "proto/photo/metadataservice.pb.h"

namespace geo_imagery_viewer_lib_render {
namespace testing {

struct AreaMapOptions {
  double origin_longitude = 11.5;
  double origin_latitude = 48.1;
  // Degrees per character.
  double step = 1e-4;
  int page_columns = 1000;
  int page_rows = 1000;
  // Moves every photo by a fixed pseudo-random amount below a third of a step, so that path
  // lengths differ.
  bool jitter = false;
  // Altitudes in metres; photo i is at altitude + i * altitude_step.
  double altitude = 0;
  double altitude_step = 0;
  // Each own vertex lists each of its neighbours this many times in a row, as a hostile answer
  // may.
  int neighbour_repeats = 1;
};

class AreaMapBuilder {
 public:
  AreaMapBuilder(const std::string& map, const AreaMapOptions& options = AreaMapOptions());

  // Photos in reading order.
  const std::vector<PhotoTarget>& photos() const { return photos_; }
  // Links as pairs of photo numbers, each once.
  const std::vector<std::pair<int, int>>& links() const { return links_; }
  const PhotoTarget& Photo(char name) const;
  // Moves photo `name` (its page stays the one of its character).
  void Place(char name, double longitude, double latitude);
  static api::PhotoId Id(char name);

  std::vector<std::string> PageKeys() const;
  // The page key holding photo `name`.
  std::string PageOf(char name) const;
  PageBounds Bounds(const std::string& key) const;
  geo_photo_service::AreaConnectivityResponse Page(const std::string& key) const;
  std::string PageBytes(const std::string& key) const { return Page(key).SerializeAsString(); }

  // Serves every page at its token URL.
  void ServePages(FakeNetworkService* network, const api::ServicesConfig& config) const;
  // Serves page `key` at the centre URL of (longitude, latitude).
  void ServeCentre(FakeNetworkService* network, const api::ServicesConfig& config,
                   double longitude, double latitude, const std::string& key) const;

 private:
  struct Cell {
    int column;
    int row;
  };
  std::string KeyOfCell(int pageColumn, int pageRow) const;
  std::pair<int, int> PageCell(int photo) const;

  AreaMapOptions options_;
  std::vector<PhotoTarget> photos_;
  std::vector<Cell> cells_;
  std::map<char, int> numbers_;
  std::vector<std::pair<int, int>> links_;
  std::vector<std::vector<int>> neighbours_;
};

// Pieces of hand-made pages, for answers that no drawn map gives (such as hostile ones).
void SetRectangle(geo_photo_service::LatLngRectangle* area, const PageBounds& bounds);
// Appends a vertex for the photo with id `id` (the builder's frontend) at the position,
// listing `neighbours`.
void AddPageVertex(geo_photo_service::AreaConnectivityResponse* page, const std::string& id,
                   double longitude, double latitude, const std::vector<uint32_t>& neighbours);
void AddPageToken(geo_photo_service::AreaConnectivityResponse* page, const std::string& key,
                  const PageBounds& area);

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_TESTING_AREA_MAP_BUILDER_H_
