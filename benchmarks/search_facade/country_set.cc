/*
 * Makes or reuses a set's files on disk, draws benchmark queries from the places file, feeds the
 * downloads into a search facade and sends it searches and suggestions. LoadCountry runs these
 * steps in order and returns null when making, reading or processing fails. The ProcessedCountry
 * it returns holds both the facade and the temporary roots the facade was created on, so the two
 * share a lifetime. The query functions build their requests through MakeRequest, so one text and
 * camera mean the same request in all of them.
 */
#include "benchmarks/search_facade/country_set.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>
#include <utility>

#include "offline/search/results/open_location_code.h"
#include "offline/search/testing/invented_set.h"
#include "util/geometry/s2latlng.h"

namespace zud {
namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps a change of the system time during a long step out of the measured
// seconds.
double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string, the
// same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// True for a zero status alone: a tool that cannot be started and one that exits with an error
// both give false.
bool Run(const std::string& command) {
  std::fprintf(stderr, "running %s\n", command.c_str());
  return std::system(command.c_str()) == 0;
}

// Whether `made` is missing or older than the tool `by` that makes it.
bool Stale(const std::string& made, const std::string& by) {
  // The error_code overloads report a missing file here instead of throwing, which lets absence
  // count as stale. If the tool's own time cannot be read, an existing file is kept; equal times
  // also count as fresh.
  std::error_code error;
  const auto made_time = std::filesystem::last_write_time(made, error);
  if (error) return true;
  const auto tool_time = std::filesystem::last_write_time(by, error);
  return !error && tool_time > made_time;
}

// The places file and the downloads of the set, made when absent or older than their tool
// (or, for the downloads, than the places file); each appears under its final name only once
// whole.
bool MakeFiles(const CountrySetTools& tools, size_t places, std::string* dir) {
  *dir = tools.data + "/" + std::to_string(places);
  std::filesystem::create_directories(*dir);
  const std::string tsv = *dir + "/places.tsv";
  if (Stale(tsv, tools.generator)) {
    const auto start = Clock::now();
    if (!Run(tools.python + " " + tools.generator + " --places " + std::to_string(places) +
             " --out " + tsv + ".part")) {
      return false;
    }
    // The rename is within one directory, so an interrupted generator leaves at most a .part file,
    // and the next run finds no places file and starts again.
    std::filesystem::rename(tsv + ".part", tsv);
    std::fprintf(stderr, "generated %zu places in %.1f s\n", places, SecondsSince(start));
  }
  const std::string downloads = *dir + "/downloads";
  // The manifest's time stands for the whole downloads directory. Comparing it with the places
  // file as well makes newly generated places lead to new downloads.
  if (Stale(downloads + "/manifest", tools.writer) || Stale(downloads + "/manifest", tsv)) {
    const auto start = Clock::now();
    // Leftovers of an interrupted run would otherwise be renamed into place together with the new
    // files.
    std::filesystem::remove_all(downloads + ".part");
    std::filesystem::create_directories(downloads + ".part");
    if (!Run(tools.writer + " " + tsv + " " + downloads + ".part")) return false;
    // A directory cannot be renamed over one that has files in it, so the old one goes first. A
    // stop between the two steps leaves no manifest, and the next run writes the downloads again.
    std::filesystem::remove_all(downloads);
    std::filesystem::rename(downloads + ".part", downloads);
    std::fprintf(stderr, "wrote the downloads of %zu places in %.1f s\n", places,
                 SecondsSince(start));
  }
  return true;
}

// Every region's files processed, the region marked processed (which reloads the search),
// each region timed as a whole; then processing finished.
bool Process(const std::string& downloads, ProcessedCountry* c) {
  std::vector<std::string> problems;
  c->facade = OfflineSearchFacade::Create(c->roots.PathOf("secure"), c->roots.PathOf("bulk"),
                                          &problems);
  if (!problems.empty()) return false;
  std::map<std::string, std::vector<std::string>> files;  // region -> its resource ids
  // A vector keeps the manifest's order of regions, which is the order they are processed and
  // timed in.
  std::vector<std::pair<std::string, std::vector<std::string>>> regions;
  std::istringstream manifest(ReadFile(downloads + "/manifest"));
  std::string line;
  // The first two words are the line's type and region, the rest ids: "resource r1 f7" adds f7 to
  // the files of r1, and "region r1 a b" adds r1 with the ids a and b. Reading all lines before
  // processing lets a region's resource lines stand before or after its region line.
  while (std::getline(manifest, line)) {
    std::istringstream words(line);
    std::string what, region, id;
    words >> what >> region;
    std::vector<std::string> ids;
    while (words >> id) ids.push_back(id);
    if (what == "resource") files[region].push_back(ids.at(0));
    if (what == "region") regions.emplace_back(region, ids);
  }
  for (const auto& [region, ids] : regions) {
    const auto start = Clock::now();
    // A region without resource lines gets an empty list here and is still marked processed below.
    for (const std::string& id : files[region]) {
      const std::string path = downloads + "/" + id;
      if (!c->facade
               ->ProcessResourceFileWith(id, path, "", ReadFile(path + ".verification"),
                                         OfflineSearchParameters())
               .ok()) {
        return false;
      }
    }
    if (!c->facade->OnRegionProcessed(region, ids).ok()) return false;
    c->region_seconds.push_back(SecondsSince(start));
  }
  // This time covers reading and processing the cached places as well as OnProcessingFinished.
  const auto start = Clock::now();
  if (!c->facade->ProcessCachedPlacesData(ReadFile(downloads + "/cached_places")).ok() ||
      !c->facade->OnProcessingFinished().ok()) {
    return false;
  }
  c->finish_seconds = SecondsSince(start);
  return true;
}

// Five decimals are steps of about a metre in latitude: 1.5 and -2.25 give "1.50000, -2.25000".
std::string Degrees(double lat, double lng) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.5f, %.5f", lat, lng);
  return text;
}

// The UTF-8 prefixes of `text`, one character longer each.
std::vector<std::string> Keystrokes(const std::string& text) {
  std::vector<std::string> prefixes;
  for (size_t i = 1; i <= text.size(); ++i) {
    // A prefix may end at i only where the next byte is not a UTF-8 continuation byte (10xxxxxx).
    // For the bytes C3 A9 61, i = 1 is skipped, i = 2 gives the two-byte character and i = 3 the
    // whole text.
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      prefixes.push_back(text.substr(0, i));
    }
  }
  return prefixes;
}

void DrawQueries(const InventedSet& set, size_t per_kind, ProcessedCountry* c) {
  // Names are counted over places of all kinds, so a poi that shares its name with a street is not
  // unique.
  std::map<std::string, int> name_count;
  for (const InventedSetPlace& p : set.places) {
    if (!p.name.empty()) ++name_count[p.name];
  }
  std::map<std::string, const InventedSetRegion*> regions;
  for (const InventedSetRegion& r : set.regions) regions[r.id] = &r;
  // Places in a seeded random order, so that every kind samples every region. The names and
  // addresses of the one-view runs come after the others of their kind, so that those stay as
  // they were drawn before and no place is asked by both.
  std::vector<size_t> order(set.places.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The fixed seed repeats the same order for the same set, so runs with the same library ask the
  // same queries.
  std::mt19937_64 rng(113);
  std::shuffle(order.begin(), order.end(), rng);
  CountryQueries& q = c->queries;
  // One typed name for twelve queries, rounded down but at least one: 100 gives 8, and 5 gives 1.
  const size_t typed_names = std::max<size_t>(1, per_kind / 12);
  // Each (text, camera) is drawn once, searches and suggestions apart: a query asked again
  // would find what its first asking left in the caches. A typed name keeps the keystrokes
  // that no name typed before it in its view shares.
  std::set<std::tuple<std::string, double, double>> searches;
  std::set<std::tuple<std::string, double, double>> suggestions;
  // False when the triple was already drawn. The camera is part of the key, so the same text over
  // another region's centre is new.
  auto fresh = [](std::set<std::tuple<std::string, double, double>>* drawn,
                  const std::string& text, double camera_lat, double camera_lng) {
    return drawn->emplace(text, camera_lat, camera_lng).second;
  };
  // All search kinds share one set. A repeat is dropped, and its slot stays open for a later
  // place.
  auto add = [&](const CountryQuery& query, std::vector<CountryQuery>* kind) {
    if (fresh(&searches, query.text, query.camera_lat, query.camera_lng)) kind->push_back(query);
  };
  for (size_t i : order) {
    const InventedSetPlace& p = set.places[i];
    const InventedSetRegion& r = *regions.at(p.region);
    CountryQuery query{"", p.fingerprint, p.lat, p.lng, r.lat, r.lng};
    const bool named = p.kind == "poi" || p.kind == "city" || p.kind == "district";
    if (named && name_count[p.name] == 1) {
      query.text = p.name;
      // The lists fill one after another, so a place's name goes to one of them at most. With
      // per_kind 24 and no repeats, the first 24 unique names go to names, the next 2 to typed and
      // the next 24 to view_names.
      if (q.names.size() < per_kind) {
        add(query, &q.names);
      } else if (q.typed.size() < typed_names) {
        TypedName typed{{}, p.fingerprint, r.lat, r.lng};
        // After "Arda", the name "Arle" in the same view keeps just "Arl" and "Arle". The set
        // stores its own copy of the text, so k can be moved afterwards.
        for (std::string& k : Keystrokes(p.name)) {
          if (fresh(&suggestions, k, r.lat, r.lng)) typed.keystrokes.push_back(std::move(k));
        }
        if (!typed.keystrokes.empty()) q.typed.push_back(std::move(typed));
      } else if (q.view_names.size() < per_kind) {
        add(query, &q.view_names);
      }
    } else if (p.kind == "house" && q.addresses.size() < per_kind) {
      const InventedSetPlace* street = set.Find(p.street);
      // This also passes over the coordinate and location code step below for the house.
      if (street == nullptr) continue;
      query.text = p.number + " " + street->name;
      add(query, &q.addresses);
    } else if (p.kind == "house" && q.view_addresses.size() < per_kind) {
      if (const InventedSetPlace* street = set.Find(p.street)) {
        query.text = p.number + " " + street->name;
        add(query, &q.view_addresses);
      }
    } else if (p.kind == "postal" && q.postal_codes.size() < per_kind) {
      query.text = p.name;
      add(query, &q.postal_codes);
    }
    // Separate from the chain above, so one place can give both a name and a coordinate query. The
    // lists hold copies, which leaves query free to be overwritten.
    if (q.coordinates.size() < per_kind) {
      query.text = Degrees(p.lat, p.lng);
      query.expected = 0;
      add(query, &q.coordinates);
    } else if (q.location_codes.size() < per_kind) {
      query.text = OpenLocationCode::Encode(S2LatLng::FromDegrees(p.lat, p.lng), 10);
      query.expected = 0;
      add(query, &q.location_codes);
    }
  }
}

void FillAnswer(const VelkinPlaceProto& place, Answer* answer) {
  // The first id marks the first place, whose point is kept. In CountrySuggest, an id added
  // earlier from a details request leaves the point at zero.
  if (answer->ids.empty()) {
    answer->lat = place.location().lat_degrees();
    answer->lng = place.location().lng_degrees();
  }
  answer->ids.push_back(place.feature_id());
}

// Everything but the position is constant, so requests of one type differ only in text and camera
// point.
void SetCamera(double lat, double lng, lumo_shared::geom::Camera* camera) {
  camera->mutable_location()->set_lat_degrees(lat);
  camera->mutable_location()->set_lng_degrees(lng);
  camera->mutable_location()->set_altitude(20000);
  camera->mutable_size()->set_width(1080);
  camera->mutable_size()->set_height(1920);
  camera->set_field_of_view(30);
}

// A search or suggest request for `text` with the camera over (lat, lng).
template <typename Request>
Request MakeRequest(const std::string& text, double lat, double lng) {
  Request request;
  request.set_query(text);
  SetCamera(lat, lng, request.mutable_camera());
  return request;
}

}  // namespace

Answer CountrySearch(OfflineSearchFacade* facade, const std::string& text, double camera_lat,
                     double camera_lng) {
  const auto request = MakeRequest<VelkinSearchRequestProto>(text, camera_lat, camera_lng);
  VelkinSearchResponseProto response;
  Answer answer;
  answer.ok = facade->Search(lumo_zud_offline::common::RequestContext(), request, &response).ok();
  for (const VelkinPlaceProto& place : response.places()) FillAnswer(place, &answer);
  return answer;
}

Answer CountrySuggest(OfflineSearchFacade* facade, const std::string& text, double camera_lat,
                      double camera_lng) {
  const auto request = MakeRequest<VelkinSuggestRequestProto>(text, camera_lat, camera_lng);
  VelkinSuggestResponseProto response;
  Answer answer;
  answer.ok =
      facade->Suggest(lumo_zud_offline::common::RequestContext(), request, &response).ok();
  // An entry can contribute a details request's id, the places of an embedded search response, or
  // both, in that order.
  for (const auto& entry : response.suggestion_contents().suggestion_entry()) {
    if (entry.has_velkin_place_details_request()) {
      answer.ids.push_back(entry.velkin_place_details_request().place_id());
    }
    for (const VelkinPlaceProto& place : entry.velkin_search_response().places()) {
      FillAnswer(place, &answer);
    }
  }
  return answer;
}

// The response is serialized whatever the status, so a difference in a failed answer's contents
// shows too.
std::string CountryResponseBytes(OfflineSearchFacade* facade, const std::string& text,
                                 double camera_lat, double camera_lng, bool suggest) {
  const lumo_zud_offline::common::RequestContext context;
  Status status;
  std::string bytes;
  if (suggest) {
    VelkinSuggestResponseProto response;
    status = facade->Suggest(
        context, MakeRequest<VelkinSuggestRequestProto>(text, camera_lat, camera_lng), &response);
    bytes = response.SerializeAsString();
  } else {
    VelkinSearchResponseProto response;
    status = facade->Search(
        context, MakeRequest<VelkinSearchRequestProto>(text, camera_lat, camera_lng), &response);
    bytes = response.SerializeAsString();
  }
  return status.ToString() + "\n" + bytes;
}

std::unique_ptr<ProcessedCountry> LoadCountry(const CountrySetTools& tools, size_t places,
                                              size_t per_kind) {
  std::string dir;
  if (!MakeFiles(tools, places, &dir)) {
    std::fprintf(stderr, "cannot make the set of %zu places\n", places);
    return nullptr;
  }
  auto c = std::make_unique<ProcessedCountry>();
  {
    // The scope frees the parsed set before the timed processing; the queries and rows keep copies
    // of what they need.
    StatusOr<InventedSet> set = ReadInventedSet(dir + "/places.tsv");
    if (!set.ok()) {
      std::fprintf(stderr, "cannot read %s/places.tsv\n", dir.c_str());
      return nullptr;
    }
    c->places = set.value().places.size();
    DrawQueries(set.value(), per_kind, c.get());
    // Unnamed places get no row, so rows can be shorter than the places count.
    for (const InventedSetPlace& p : set.value().places) {
      if (!p.name.empty()) c->rows.push_back({p.name, p.kind, p.region, p.lat, p.lng});
    }
  }
  mkdir(c->roots.PathOf("secure").c_str(), 0700);
  mkdir(c->roots.PathOf("bulk").c_str(), 0700);
  if (!Process(dir + "/downloads", c.get())) {
    std::fprintf(stderr, "cannot process the set of %zu places\n", places);
    return nullptr;
  }
  return c;
}

}  // namespace zud
