// Offline search at the size of a country, through the search facade: invented sets of 10^4,
// 10^5 and 10^6 places in regions of 10^4 to 10^5 places (made at the first run under the
// build tree, see country_set.h), every region processed and loaded as the application has
// it, each query asked with a camera over its region. Per set and query kind (exact names,
// suggestions per keystroke of names typed letter by letter, street plus house number, postal
// codes, coordinates, open location codes; each query in the view of its own region, the view
// changing with every query, and for names and addresses also one region's queries after
// another in one view) the counters `places`, `median_us` and `p99_us` of the per-query times; beside them SQLite's FTS5 doing the name and suggestion jobs. Per set
// also the processing time of each region and the resident memory of a fresh process that
// loads every region and answers queries (measured in a child process of this program, so the
// benchmark's own data do not count).
//
// Before timing, a sample of 1,000 queries checks that each answers the place asked for (a
// coordinate or location code: a place at that point); a miss is printed and fails the run.
//
// With --slowest=N each timed kind also prints its N slowest queries (text and microseconds) to
// the standard error, which shows what the 99th percentile is made of. With --dump=FILE the
// whole response of every query of every kind (each keystroke of the suggestions included) is
// written to FILE.<places>, one line per query (kind, camera, text, response bytes in
// hexadecimal), so that two builds can be compared for equal answers.
//
//   search_facade_benchmark [--places=10000,100000,1000000] [--queries=300] [--slowest=N]
//                           [--dump=FILE] [benchmark flags]
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "benchmark/benchmark.h"
#include "benchmarks/search_facade/country_set.h"
#include "benchmarks/search_facade/fts5_places.h"
#include "offline/search/results/feature_formatter.h"

namespace zud {
namespace {

constexpr size_t kSample = 1000;
constexpr char kProbeFlag[] = "--memory_probe=";

size_t g_queries_per_kind = 300;
size_t g_slowest = 0;
std::string g_dump;
bool g_missed = false;
std::string g_self;

CountrySetTools Tools() {
  return {ZUD_PYTHON3, ZUD_INVENTED_PLACES_TOOL, ZUD_INVENTED_SET_WRITER, ZUD_COUNTRY_DATA};
}

struct Memory {
  double rss_mb = 0;
  double peak_mb = 0;
};

// The set loaded, with what was measured once for it.
struct Current {
  size_t places = 0;
  std::unique_ptr<ProcessedCountry> country;
  std::unique_ptr<Fts5Places> fts5;
  Memory memory;
  size_t sample = 0;
  size_t missed = 0;
};

Current* g_current = nullptr;

// A place at (lat, lng) within `degrees`.
bool Near(const Answer& a, const CountryQuery& q, double degrees) {
  return !a.ids.empty() && std::fabs(a.lat - q.lat) < degrees &&
         std::fabs(a.lng - q.lng) < degrees;
}

bool Has(const Answer& a, uint64_t fingerprint) {
  return std::find(a.ids.begin(), a.ids.end(), FeatureIdText(fingerprint)) != a.ids.end();
}

void Miss(const char* kind, const CountryQuery& q, Current* c) {
  ++c->missed;
  std::fprintf(stderr, "missed (%zu places) %s \"%s\": expected %s\n", c->places, kind,
               q.text.c_str(), q.expected ? FeatureIdText(q.expected).c_str() : "the point");
}

// The correctness sample: a share of each kind, 1,000 queries in all.
void CheckSample(Current* c) {
  const CountryQueries& q = c->country->queries;
  OfflineSearchFacade* facade = c->country->facade.get();
  // `point`: the answer is a place within that many degrees of the query's point (coordinates
  // are written to 1e-5 degrees, a 10-character location code names a cell of 1/8000 degree
  // whose centre is answered); 0: the place asked for is among the answers.
  auto take = [&](const std::vector<CountryQuery>& queries, size_t n, const char* kind,
                  double point, bool suggest) {
    for (size_t i = 0; i < std::min(n, queries.size()); ++i) {
      const CountryQuery& query = queries[i];
      const Answer a = suggest ? CountrySuggest(facade, query.text, query.camera_lat,
                                                query.camera_lng)
                               : CountrySearch(facade, query.text, query.camera_lat,
                                               query.camera_lng);
      ++c->sample;
      if (!a.ok || (point > 0 ? !Near(a, query, point) : !Has(a, query.expected))) {
        Miss(kind, query, c);
      }
    }
  };
  take(q.names, 250, "name", 0, false);
  take(q.addresses, 250, "address", 0, false);
  take(q.postal_codes, 150, "postal code", 0, false);
  take(q.names, 150, "suggestion of the whole name", 0, true);
  take(q.coordinates, 100, "coordinates", 1e-5, false);
  take(q.location_codes, kSample - c->sample, "location code", 1.0 / 16000 + 1e-6, false);
  if (c->missed > 0) g_missed = true;
}

// Resident memory of a fresh process over the processed roots: this program again, in its
// probe mode, which loads the search and answers the name and address queries.
Memory MeasureMemory(Current* c) {
  const std::string queries = c->country->roots.PathOf("probe_queries");
  {
    std::ofstream out(queries);
    for (const auto* list : {&c->country->queries.names, &c->country->queries.addresses}) {
      for (const CountryQuery& q : *list) {
        out << q.camera_lat << "\t" << q.camera_lng << "\t" << q.text << "\n";
      }
    }
  }
  const std::string command = g_self + " " + kProbeFlag + c->country->roots.PathOf("") + " " +
                              queries;
  Memory memory;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr || std::fscanf(pipe, "%lf %lf", &memory.rss_mb, &memory.peak_mb) != 2) {
    std::fprintf(stderr, "the memory probe failed\n");
  }
  if (pipe != nullptr) pclose(pipe);
  return memory;
}

std::vector<CountryQuery> Keystrokes(const std::vector<TypedName>& typed);

// Every query's whole response, written to g_dump.<places>.
void DumpResponses(Current* c) {
  const CountryQueries& q = c->country->queries;
  OfflineSearchFacade* facade = c->country->facade.get();
  std::ofstream out(g_dump + "." + std::to_string(c->places));
  const std::vector<CountryQuery> keystrokes = Keystrokes(q.typed);
  const std::pair<const char*, const std::vector<CountryQuery>*> kinds[] = {
      {"name", &q.names},
      {"suggest", &keystrokes},
      {"address", &q.addresses},
      {"postal", &q.postal_codes},
      {"coordinates", &q.coordinates},
      {"location_code", &q.location_codes}};
  static const char kHex[] = "0123456789abcdef";
  for (const auto& [kind, queries] : kinds) {
    const bool suggest = std::strcmp(kind, "suggest") == 0;
    for (const CountryQuery& query : *queries) {
      std::string bytes;
      if (suggest) {
        CountrySuggest(facade, query.text, query.camera_lat, query.camera_lng, &bytes);
      } else {
        CountrySearch(facade, query.text, query.camera_lat, query.camera_lng, &bytes);
      }
      std::string hex;
      for (unsigned char b : bytes) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
      }
      out << kind << "\t" << query.camera_lat << "," << query.camera_lng << "\t" << query.text
          << "\t" << hex << "\n";
    }
  }
}

Current* Load(size_t places) {
  if (g_current != nullptr && g_current->places == places) return g_current;
  delete g_current;
  g_current = nullptr;
  malloc_trim(0);
  auto* c = new Current;
  c->places = places;
  c->country = LoadCountry(Tools(), places, g_queries_per_kind);
  if (c->country == nullptr) std::exit(1);
  CheckSample(c);
  if (!g_dump.empty()) DumpResponses(c);
  c->memory = MeasureMemory(c);
  g_current = c;
  return c;
}

double ThreadMicros() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double Percentile(std::vector<double> values, size_t percent) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, values.size() * percent / 100)];
}

// Reports the median and the 99th percentile of the per-query times of `one` over `texts`:
// `median_us` and `p99_us` in the thread's processor time (the machine is shared, and other
// work there stretches the clock on the wall), `median_wall_us` and `p99_wall_us` on the wall.
template <typename Query>
void TimeQueries(benchmark::State& state, size_t places, const std::vector<std::string>& texts,
                 Query one) {
  std::vector<double> cpu;
  std::vector<double> wall;
  for (auto _ : state) {
    for (size_t i = 0; i < texts.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      const double start_cpu = ThreadMicros();
      benchmark::DoNotOptimize(one(i));
      cpu.push_back(ThreadMicros() - start_cpu);
      wall.push_back(std::chrono::duration<double, std::micro>(
                         std::chrono::steady_clock::now() - start)
                         .count());
    }
  }
  if (cpu.empty()) return;
  if (g_slowest > 0) {
    std::vector<std::pair<double, size_t>> slow;
    for (size_t i = 0; i < cpu.size(); ++i) slow.emplace_back(cpu[i], i % texts.size());
    std::sort(slow.rbegin(), slow.rend());
    for (size_t i = 0; i < std::min(g_slowest, slow.size()); ++i) {
      std::fprintf(stderr, "slowest %zu: %.0f us \"%s\"\n", i + 1,
                   slow[i].first, texts[slow[i].second].c_str());
    }
  }
  state.counters["places"] = static_cast<double>(places);
  state.counters["queries"] = static_cast<double>(cpu.size());
  state.counters["median_us"] = Percentile(cpu, 50);
  state.counters["p99_us"] = Percentile(cpu, 99);
  state.counters["median_wall_us"] = Percentile(wall, 50);
  state.counters["p99_wall_us"] = Percentile(wall, 99);
}

std::vector<std::string> Texts(const std::vector<CountryQuery>& queries) {
  std::vector<std::string> texts;
  for (const CountryQuery& q : queries) texts.push_back(q.text);
  return texts;
}

// Every keystroke of every typed name, with the camera of its name.
std::vector<CountryQuery> Keystrokes(const std::vector<TypedName>& typed) {
  std::vector<CountryQuery> queries;
  for (const TypedName& t : typed) {
    for (const std::string& k : t.keystrokes) {
      queries.push_back({k, t.expected, 0, 0, t.camera_lat, t.camera_lng});
    }
  }
  return queries;
}

enum class Kind {
  kNames,
  kSuggest,
  kAddresses,
  kPostalCodes,
  kCoordinates,
  kLocationCodes,
  kNamesOneView,      // the names, those of one region after another
  kAddressesOneView,  // the addresses likewise
};

// The queries ordered by region (stably), so that consecutive ones share their camera, as a
// user's searches in one map view do; the other kinds change the view with every query.
std::vector<CountryQuery> ByView(const std::vector<CountryQuery>& queries) {
  std::vector<CountryQuery> sorted = queries;
  std::stable_sort(sorted.begin(), sorted.end(), [](const CountryQuery& a, const CountryQuery& b) {
    return std::make_pair(a.camera_lat, a.camera_lng) < std::make_pair(b.camera_lat, b.camera_lng);
  });
  return sorted;
}

const std::vector<CountryQuery>& QueriesOf(Kind kind, Current* c,
                                           std::vector<CountryQuery>* derived) {
  const CountryQueries& q = c->country->queries;
  switch (kind) {
    case Kind::kNames: return q.names;
    case Kind::kSuggest: *derived = Keystrokes(q.typed); return *derived;
    case Kind::kAddresses: return q.addresses;
    case Kind::kPostalCodes: return q.postal_codes;
    case Kind::kCoordinates: return q.coordinates;
    case Kind::kLocationCodes: return q.location_codes;
    case Kind::kNamesOneView: *derived = ByView(q.names); return *derived;
    case Kind::kAddressesOneView: *derived = ByView(q.addresses); return *derived;
  }
  return q.names;
}

void BM_Facade(benchmark::State& state, size_t places, Kind kind) {
  Current* c = Load(places);
  std::vector<CountryQuery> keystrokes;
  const std::vector<CountryQuery>& queries = QueriesOf(kind, c, &keystrokes);
  OfflineSearchFacade* facade = c->country->facade.get();
  TimeQueries(state, c->places, Texts(queries), [&](size_t i) {
    const CountryQuery& q = queries[i];
    return kind == Kind::kSuggest
               ? CountrySuggest(facade, q.text, q.camera_lat, q.camera_lng).ids.size()
               : CountrySearch(facade, q.text, q.camera_lat, q.camera_lng).ids.size();
  });
}

void BM_Fts5(benchmark::State& state, size_t places, Kind kind) {
  Current* c = Load(places);
  if (c->fts5 == nullptr) c->fts5 = std::make_unique<Fts5Places>(c->country->rows);
  std::vector<CountryQuery> keystrokes;
  const std::vector<CountryQuery>& queries = QueriesOf(kind, c, &keystrokes);
  size_t missed = 0;
  TimeQueries(state, c->places, Texts(queries), [&](size_t i) {
    if (kind == Kind::kSuggest) return c->fts5->Suggest(queries[i].text);
    bool found = false;
    const int rows = c->fts5->Name(queries[i].text, &found);
    missed += found ? 0 : 1;
    return rows;
  });
  if (kind == Kind::kNames) state.counters["missed"] = static_cast<double>(missed);
}

// What was measured once for the set: processing, memory and the correctness sample.
void BM_Set(benchmark::State& state, size_t places) {
  Current* c = Load(places);
  for (auto _ : state) {
  }
  std::vector<double> seconds = c->country->region_seconds;
  std::sort(seconds.begin(), seconds.end());
  double total = c->country->finish_seconds;
  for (double s : seconds) total += s;
  state.counters["places"] = static_cast<double>(c->places);
  state.counters["regions"] = static_cast<double>(seconds.size());
  state.counters["region_median_ms"] = seconds.empty() ? 0 : 1e3 * seconds[seconds.size() / 2];
  state.counters["region_max_ms"] = seconds.empty() ? 0 : 1e3 * seconds.back();
  state.counters["processing_s"] = total;
  state.counters["rss_mb"] = c->memory.rss_mb;
  state.counters["peak_rss_mb"] = c->memory.peak_mb;
  state.counters["sample"] = static_cast<double>(c->sample);
  state.counters["missed"] = static_cast<double>(c->missed);
}

void Register(size_t places) {
  const std::string suffix = "/places:" + std::to_string(places);
  const std::pair<const char*, Kind> kinds[] = {
      {"names", Kind::kNames},
      {"suggest", Kind::kSuggest},
      {"addresses", Kind::kAddresses},
      {"postal_codes", Kind::kPostalCodes},
      {"coordinates", Kind::kCoordinates},
      {"location_codes", Kind::kLocationCodes},
      {"names_one_view", Kind::kNamesOneView},
      {"addresses_one_view", Kind::kAddressesOneView}};
  benchmark::RegisterBenchmark(("BM_Set" + suffix).c_str(), BM_Set, places)->Iterations(1);
  for (const auto& [name, kind] : kinds) {
    benchmark::RegisterBenchmark((std::string("BM_Facade/") + name + suffix).c_str(), BM_Facade,
                                 places, kind)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  for (Kind kind : {Kind::kNames, Kind::kSuggest}) {
    benchmark::RegisterBenchmark(
        (std::string("BM_Fts5/") + (kind == Kind::kNames ? "names" : "suggest") + suffix)
            .c_str(),
        BM_Fts5, places, kind)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
}

std::string StatusField(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(field, 0) == 0) return line.substr(std::strlen(field));
  }
  return "0";
}

// Probe mode: load the search over "<roots>secure" and "<roots>bulk", answer the queries of
// the file (camera latitude, longitude and text per line), print the resident and the peak
// resident memory in MB.
int Probe(const std::string& roots, const std::string& queries) {
  std::vector<std::string> problems;
  auto facade = OfflineSearchFacade::Create(roots + "secure", roots + "bulk", &problems);
  std::ifstream in(queries);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double lat = 0, lng = 0;
    std::string text;
    fields >> lat >> lng;
    std::getline(fields >> std::ws, text);
    CountrySearch(facade.get(), text, lat, lng);
  }
  std::printf("%.1f %.1f\n", std::atof(StatusField("VmRSS:").c_str()) / 1024,
              std::atof(StatusField("VmHWM:").c_str()) / 1024);
  return problems.empty() ? 0 : 1;
}

}  // namespace
}  // namespace zud

int main(int argc, char** argv) {
  zud::g_self = argv[0];
  if (argc == 3 && std::strncmp(argv[1], zud::kProbeFlag, std::strlen(zud::kProbeFlag)) == 0) {
    return zud::Probe(argv[1] + std::strlen(zud::kProbeFlag), argv[2]);
  }
  std::string sizes = "10000,100000,1000000";
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--places=", 9) == 0) {
      sizes = argv[i] + 9;
    } else if (std::strncmp(argv[i], "--queries=", 10) == 0) {
      zud::g_queries_per_kind = std::strtoul(argv[i] + 10, nullptr, 10);
    } else if (std::strncmp(argv[i], "--dump=", 7) == 0) {
      zud::g_dump = argv[i] + 7;
    } else if (std::strncmp(argv[i], "--slowest=", 10) == 0) {
      zud::g_slowest = std::strtoul(argv[i] + 10, nullptr, 10);
    } else {
      rest.push_back(argv[i]);
    }
  }
  std::istringstream list(sizes);
  std::string size;
  while (std::getline(list, size, ',')) zud::Register(std::strtoul(size.c_str(), nullptr, 10));
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete zud::g_current;
  if (zud::g_missed) {
    std::fprintf(stderr, "FAILED: the sample missed places (see above)\n");
    return 1;
  }
  return 0;
}
