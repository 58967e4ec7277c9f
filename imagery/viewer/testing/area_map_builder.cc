/*
 * Parses a text drawing once, in the constructor, into numbered photos and links, then derives
 * every connectivity page from those tables on demand. A photo's number is its place in reading
 * order and indexes photos_, cells_ and neighbours_ alike; numbers_ leads from a character to that
 * number. Page membership comes from the character cell, not from the coordinates, so keys and
 * bounds stay put when a photo is moved. Serving a page stores its serialised bytes in the network
 * fake, so a photo moved afterwards shows up only once the page is served again.
 */
#include "imagery/viewer/testing/area_map_builder.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <set>
#include <sstream>

#include "imagery/viewer/render/service_urls.h"
#include "imagery/viewer/testing/photo_writers.h"

namespace geo_imagery_viewer_lib_render {
namespace testing {
namespace {

constexpr int kFrontend = 3;

// The cast matters where char is signed: std::isalnum is undefined for negative values other than
// EOF, which bytes above 127 would give.
bool IsPhoto(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

}  // namespace

void SetRectangle(geo_photo_service::LatLngRectangle* area, const PageBounds& bounds) {
  // PageBounds runs west, south, east, north, so the low corner is the south-west one.
  area->mutable_low_corner()->set_longitude(bounds[0]);
  area->mutable_low_corner()->set_latitude(bounds[1]);
  area->mutable_high_corner()->set_longitude(bounds[2]);
  area->mutable_high_corner()->set_latitude(bounds[3]);
}

// The neighbours are indices into this page's own vertices, in the order they were added. They are
// stored unchecked, so a vertex may name one that is added later or never. The owned vertex count
// is left to the caller.
void AddPageVertex(geo_photo_service::AreaConnectivityResponse* page, const std::string& id,
                   double longitude, double latitude, const std::vector<uint32_t>& neighbours) {
  auto* vertex = page->mutable_graph()->add_vertices();
  auto* target = vertex->mutable_target();
  target->mutable_image_key()->CopyFrom(MakeKey(kFrontend, id));
  target->mutable_location()->mutable_lat_lng()->set_longitude(longitude);
  target->mutable_location()->mutable_lat_lng()->set_latitude(latitude);
  for (const uint32_t m : neighbours) vertex->add_neighbor_indices(m);
}

void AddPageToken(geo_photo_service::AreaConnectivityResponse* page, const std::string& key,
                  const PageBounds& area) {
  auto* token = page->add_continuation_tokens();
  token->set_token(key);
  SetRectangle(token->mutable_area(), area);
}

AreaMapBuilder::AreaMapBuilder(const std::string& map, const AreaMapOptions& options)
    : options_(options) {
  std::vector<std::string> rows;
  std::istringstream lines(map);
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // Rows may differ in length, so a cell beyond the drawing reads as blank. The run scans below
  // rely on this to stop at an edge.
  const auto at = [&rows](int r, int c) -> char {
    if (r < 0 || r >= static_cast<int>(rows.size())) return ' ';
    if (c < 0 || c >= static_cast<int>(rows[r].size())) return ' ';
    return rows[r][c];
  };
  // Keyed by (row, column). Links are resolved through cells rather than characters, so they join
  // the photos actually drawn there even if a character occurs twice.
  std::map<std::pair<int, int>, int> byCell;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < static_cast<int>(rows[r].size()); ++c) {
      if (!IsPhoto(rows[r][c])) continue;
      const int number = static_cast<int>(photos_.size());
      PhotoTarget photo;
      double dlng = 0, dlat = 0;
      if (options.jitter) {
        // The fraction lies between 0 and 16/17, so the shift stays within 0.15 of a step either
        // way, inside the half-step margin of Bounds. Photo 0 moves by 0.3 * (3/17 - 0.5), about
        // -0.097 of a step. It depends on the photo number alone, so the same drawing gives the
        // same positions on each run.
        dlng = options.step * 0.3 * (((number * 7 + 3) % 17) / 17.0 - 0.5);
        dlat = options.step * 0.3 * (((number * 11 + 5) % 19) / 19.0 - 0.5);
      }
      photo.longitude = options.origin_longitude + c * options.step + dlng;
      photo.latitude = options.origin_latitude - r * options.step + dlat;
      photo.altitude = options.altitude + number * options.altitude_step;
      photo.id = Id(rows[r][c]);
      photos_.push_back(photo);
      cells_.push_back({c, r});
      // A character drawn twice makes two photos with equal ids, and lookups by name then find the
      // later one.
      numbers_[rows[r][c]] = number;
      byCell[{r, c}] = number;
    }
  }
  // Sized only now that the number of photos is known, because link() indexes it by photo number.
  neighbours_.resize(photos_.size());
  const auto link = [this](int a, int b) {
    links_.emplace_back(a, b);
    neighbours_[a].push_back(b);
    neighbours_[b].push_back(a);
  };
  // Looks only right and down, so each link is found once, from its left or upper end. In "a-b"
  // the scan from column 0 starts at k = 1, passes the dash and stops at 2, where b is linked. In
  // "ab" k stays at 1, so photos that merely touch are not linked.
  for (const auto& [cell, number] : byCell) {
    const auto [r, c] = cell;
    int k = c + 1;
    while (at(r, k) == '-') ++k;
    // A run that ends on anything but a photo makes no link. The lookup cannot throw, since every
    // photo cell was entered in the first pass.
    if (k > c + 1 && IsPhoto(at(r, k))) link(number, byCell.at({r, k}));
    k = r + 1;
    while (at(k, c) == '|') ++k;
    if (k > r + 1 && IsPhoto(at(k, c))) link(number, byCell.at({k, c}));
  }
}

// Throws std::out_of_range for a character that is not in the drawing, as do Place and PageOf.
const PhotoTarget& AreaMapBuilder::Photo(char name) const { return photos_[numbers_.at(name)]; }

// Changes the coordinates only; links, altitude and cell stay as drawn.
void AreaMapBuilder::Place(char name, double longitude, double latitude) {
  PhotoTarget& photo = photos_[numbers_.at(name)];
  photo.longitude = longitude;
  photo.latitude = latitude;
}

// Uses the same frontend as AddPageVertex, so a hand-made vertex with id "a" gets its key from the
// same arguments as the drawn photo a.
api::PhotoId AreaMapBuilder::Id(char name) {
  return api::PhotoId::FromImageKey(MakeKey(kFrontend, std::string(1, name)));
}

std::string AreaMapBuilder::KeyOfCell(int pageColumn, int pageRow) const {
  return "page." + std::to_string(pageColumn) + "." + std::to_string(pageRow);
}

std::pair<int, int> AreaMapBuilder::PageCell(int photo) const {
  // Integer division groups the cells: with 4 page columns, column 5 falls in page column 1, which
  // spans columns 4 to 7. Both page sizes must be above zero.
  return {cells_[photo].column / options_.page_columns, cells_[photo].row / options_.page_rows};
}

// The set drops repeats and sorts the keys as text, so "page.10.0" comes before "page.2.0". Page()
// needs that order for its binary search. Pages without a photo are absent.
std::vector<std::string> AreaMapBuilder::PageKeys() const {
  std::set<std::string> keys;
  for (size_t i = 0; i < photos_.size(); ++i) {
    const auto [pc, pr] = PageCell(static_cast<int>(i));
    keys.insert(KeyOfCell(pc, pr));
  }
  return {keys.begin(), keys.end()};
}

std::string AreaMapBuilder::PageOf(char name) const {
  const auto [pc, pr] = PageCell(numbers_.at(name));
  return KeyOfCell(pc, pr);
}

PageBounds AreaMapBuilder::Bounds(const std::string& key) const {
  int pc = 0, pr = 0;
  std::sscanf(key.c_str(), "page.%d.%d", &pc, &pr);
  // Half a step of margin on every side: a page holds exactly its own characters.
  const double step = options_.step;
  // With 4 columns a page, page column 1 runs from origin + 3.5 steps to origin + 7.5 steps,
  // around columns 4 to 7. Neighbouring pages therefore share an edge that no undisplaced photo
  // lies on.
  const double west = options_.origin_longitude + (pc * options_.page_columns - 0.5) * step;
  const double east = west + options_.page_columns * step;
  const double north = options_.origin_latitude - (pr * options_.page_rows - 0.5) * step;
  const double south = north - options_.page_rows * step;
  return {west, south, east, north};
}

// Numbers the vertices first and writes them second, as neighbour indices may point forward. For
// "a-b" with 2 page columns, page.0.0 lists a as vertex 0 and a copy of b as vertex 1, with an
// owned count of 1; page.1.0 lists b first and a as the copy.
geo_photo_service::AreaConnectivityResponse AreaMapBuilder::Page(const std::string& key) const {
  geo_photo_service::AreaConnectivityResponse page;
  std::vector<int> listed;
  std::map<int, int> vertexOf;
  for (size_t i = 0; i < photos_.size(); ++i) {
    const auto [pc, pr] = PageCell(static_cast<int>(i));
    if (KeyOfCell(pc, pr) == key) {
      vertexOf[static_cast<int>(i)] = static_cast<int>(listed.size());
      listed.push_back(static_cast<int>(i));
    }
  }
  // Fixed before the list grows, so the next loop pulls in the neighbours of own photos but not
  // the neighbours of the copies.
  const size_t own = listed.size();
  for (size_t v = 0; v < own; ++v) {
    for (const int m : neighbours_[listed[v]]) {
      if (vertexOf.count(m) == 0) {
        vertexOf[m] = static_cast<int>(listed.size());
        listed.push_back(m);
      }
    }
  }
  auto* graph = page.mutable_graph();
  for (size_t v = 0; v < listed.size(); ++v) {
    const PhotoTarget& photo = photos_[listed[v]];
    auto* vertex = graph->add_vertices();
    auto* target = vertex->mutable_target();
    target->mutable_image_key()->CopyFrom(photo.id.GetImageKey());
    target->mutable_location()->mutable_lat_lng()->set_latitude(photo.latitude);
    target->mutable_location()->mutable_lat_lng()->set_longitude(photo.longitude);
    target->mutable_location()->mutable_elevation()->set_altitude(
        static_cast<float>(photo.altitude));
    // Copies carry no neighbour list; theirs is given in full by the page that owns them. For own
    // photos every neighbour is in vertexOf by now, so at() cannot throw.
    if (v >= own) continue;
    for (const int m : neighbours_[listed[v]]) {
      for (int r = 0; r < options_.neighbour_repeats; ++r) {
        vertex->add_neighbor_indices(static_cast<uint32_t>(vertexOf.at(m)));
      }
    }
  }
  page.set_owned_vertex_count(static_cast<int32_t>(own));
  page.set_token(key);
  SetRectangle(page.mutable_area(), Bounds(key));
  int pc = 0, pr = 0;
  std::sscanf(key.c_str(), "page.%d.%d", &pc, &pr);
  const std::vector<std::string> keys = PageKeys();
  // Tokens reach one page in each direction. A link whose run of dashes crosses a whole page leads
  // to a copy whose own page has no token here.
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      const std::string other = KeyOfCell(pc + dc, pr + dr);
      // Cells left of or above the drawing give keys such as "page.-1.0", which the search rejects
      // because no photo lies there.
      if (other == key || !std::binary_search(keys.begin(), keys.end(), other)) continue;
      auto* token = page.add_continuation_tokens();
      token->set_token(other);
      SetRectangle(token->mutable_area(), Bounds(other));
    }
  }
  return page;
}

void AreaMapBuilder::ServePages(FakeNetworkService* network,
                                const api::ServicesConfig& config) const {
  for (const std::string& key : PageKeys()) {
    network->SetResponse(BuildAreaConnectivityUrl(config, key), PageBytes(key));
  }
}

// The position only forms the URL; the caller picks the page, and nothing checks that the position
// lies inside it.
void AreaMapBuilder::ServeCentre(FakeNetworkService* network, const api::ServicesConfig& config,
                                 double longitude, double latitude,
                                 const std::string& key) const {
  network->SetResponse(BuildAreaConnectivityUrl(config, longitude, latitude), PageBytes(key));
}

}  // namespace testing
}  // namespace geo_imagery_viewer_lib_render
