// Latency of one query through the search facade over the invented place set (every region
// processed, marked and loaded, as the application would have it): name, address (street name
// with a house number) and coordinate queries, each reported as the median and the 99th
// percentile of the per-query times. In the same run the same name lookups go through SQLite's
// FTS5 (an in-memory table of every named place, one phrase query per name, first ten rows).
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "offline/search/offline_search_facade.h"
#include "offline/search/testing/invented_set.h"
#include "offline/search/testing/temp_directory.h"

namespace zud {
namespace {

constexpr size_t kQueriesPerKind = 300;

struct Fixture {
  TempDirectory directory;
  std::unique_ptr<OfflineSearchFacade> facade;
  std::vector<std::string> names;
  std::vector<std::string> addresses;
  std::vector<std::string> coordinates;
  std::vector<std::string> all_names;  // the FTS5 rows
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The set's downloads processed into a facade on roots under `directory`.
bool LoadFacade(const InventedSet& set, Fixture* f) {
  const std::string downloads = f->directory.PathOf("downloads");
  mkdir(downloads.c_str(), 0700);
  if (!WriteInventedDownloads(set, downloads).ok()) return false;
  std::vector<std::string> problems;
  f->facade = OfflineSearchFacade::Create(f->directory.PathOf("secure"),
                                          f->directory.PathOf("bulk"), &problems);
  if (!problems.empty()) return false;
  std::istringstream manifest(ReadFile(downloads + "/manifest"));
  std::string line;
  while (std::getline(manifest, line)) {
    std::istringstream words(line);
    std::string what, region, id;
    words >> what >> region;
    if (what == "resource") {
      words >> id;
      const std::string path = downloads + "/" + id;
      if (!f->facade
               ->ProcessResourceFileWith(id, path, "", ReadFile(path + ".verification"),
                                         OfflineSearchParameters())
               .ok()) {
        return false;
      }
    } else if (what == "region") {
      std::vector<std::string> ids;
      while (words >> id) ids.push_back(id);
      if (!f->facade->OnRegionProcessed(region, ids).ok()) return false;
    }
  }
  return f->facade->OnProcessingFinished().ok();
}

Fixture* GetFixture() {
  static Fixture* fixture = [] {
    auto* f = new Fixture;
    StatusOr<InventedSet> set = ReadInventedSet(ZUD_INVENTED_PLACES);
    if (!set.ok() || !LoadFacade(set.value(), f)) {
      std::fprintf(stderr, "cannot load the invented place set\n");
      std::exit(1);
    }
    for (const InventedSetPlace& place : set.value().places) {
      if (!place.name.empty()) f->all_names.push_back(place.name);
      if ((place.kind == "poi" || place.kind == "city") && f->names.size() < kQueriesPerKind) {
        f->names.push_back(place.name);
      }
      if (place.kind == "house" && f->addresses.size() < kQueriesPerKind) {
        const InventedSetPlace* street = set.value().Find(place.street);
        if (street != nullptr) f->addresses.push_back(place.number + " " + street->name);
      }
      if (f->coordinates.size() < kQueriesPerKind) {
        char text[64];
        std::snprintf(text, sizeof(text), "%.5f, %.5f", place.lat, place.lng);
        f->coordinates.push_back(text);
      }
    }
    return f;
  }();
  return fixture;
}

// Runs `one` over the queries in turn, one query per iteration, and reports the median and
// the 99th percentile of the per-query times in microseconds.
template <typename Query>
void RunQueries(benchmark::State& state, const std::vector<std::string>& queries, Query one) {
  std::vector<double> micros;
  size_t next = 0;
  int64_t hits = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    hits += one(queries[next]);
    const auto end = std::chrono::steady_clock::now();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    next = (next + 1) % queries.size();
  }
  std::sort(micros.begin(), micros.end());
  if (micros.empty()) return;
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters["hits_per_query"] =
      static_cast<double>(hits) / static_cast<double>(micros.size());
}

int64_t FacadeSearch(OfflineSearchFacade* facade, const std::string& query) {
  VelkinSearchRequestProto request;
  request.set_query(query);
  VelkinSearchResponseProto response;
  if (!facade->Search(lumo_zud_offline::common::RequestContext(), request, &response).ok()) {
    return 0;
  }
  return response.places_size();
}

void BM_FacadeNames(benchmark::State& state) {
  Fixture* f = GetFixture();
  RunQueries(state, f->names, [&](const std::string& q) { return FacadeSearch(f->facade.get(), q); });
}

void BM_FacadeAddresses(benchmark::State& state) {
  Fixture* f = GetFixture();
  RunQueries(state, f->addresses,
             [&](const std::string& q) { return FacadeSearch(f->facade.get(), q); });
}

void BM_FacadeCoordinates(benchmark::State& state) {
  Fixture* f = GetFixture();
  RunQueries(state, f->coordinates,
             [&](const std::string& q) { return FacadeSearch(f->facade.get(), q); });
}

void BM_Fts5Names(benchmark::State& state) {
  Fixture* f = GetFixture();
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, "CREATE VIRTUAL TABLE places USING fts5(name)", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO places(name) VALUES(?)", -1, &insert, nullptr);
  for (const std::string& name : f->all_names) {
    sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT rowid FROM places WHERE places MATCH ? LIMIT 10", -1, &query,
                     nullptr);
  RunQueries(state, f->names, [&](const std::string& name) {
    const std::string phrase = "\"" + name + "\"";
    sqlite3_bind_text(query, 1, phrase.data(), static_cast<int>(phrase.size()), SQLITE_TRANSIENT);
    int64_t rows = 0;
    while (sqlite3_step(query) == SQLITE_ROW) ++rows;
    sqlite3_reset(query);
    return rows;
  });
  sqlite3_finalize(query);
  sqlite3_close(db);
}

BENCHMARK(BM_FacadeNames);
BENCHMARK(BM_FacadeAddresses);
BENCHMARK(BM_FacadeCoordinates);
BENCHMARK(BM_Fts5Names);

}  // namespace
}  // namespace zud

BENCHMARK_MAIN();
