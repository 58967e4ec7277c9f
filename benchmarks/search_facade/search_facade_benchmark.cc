// Offline search at the size of a country, through the search facade: invented sets of 10^4,
// 10^5 and 10^6 places in regions of 10^4 to 10^5 places (made at the first run under the
// build tree, see country_set.h), every region processed and loaded as the application has
// it, each query asked with a camera over its region. Per set and query kind (exact names,
// suggestions per keystroke of names typed letter by letter, street plus house number, postal
// codes, coordinates, open location codes; each query in the view of its own region, the view
// changing with every query, and for names and addresses also one region's queries after
// another in one view) the counters `places`, `median_us` and `p99_us` of the per-query times;
// beside them SQLite's FTS5 doing the name and suggestion jobs. Per set also the processing
// time of each region and the resident memory of a fresh process that loads every region and
// answers queries (measured in a child process of this program, so the benchmark's own data
// do not count).
//
// Warm (BM_Facade): the process that processed the set asks each timed query once, kind after
// kind, and no timed query was asked before it in that process: the one-view kinds ask names
// and addresses of their own, and the correctness sample runs after all timing. Earlier kinds
// and processing leave the block and segment caches full of what they read, as a running
// application's are.
//
// Cold (BM_Cold): per kind, a fresh process (this program again, in its cold mode) that only
// creates the facade over the processed roots, which loads every region's index as the
// application does at start, and then times the first queries it ever asks: those of the kind
// that warm times, in the same order. Its caches start empty; the files themselves are in the
// system's page cache (nothing drops it), so cold here is the process's own state, not the
// disk. `first_us` is the very first query, `load_ms` the facade's creation.
//
// After all timing of a set, a sample of 1,000 of its timed queries checks that each answers
// the place asked for (a coordinate or location code: a place at that point); a miss is
// printed and fails the run.
//
// With --slowest=N each timed kind also prints its N slowest queries (text and microseconds) to
// the standard error, which shows what the 99th percentile is made of.
//
// With --dump=PATH nothing is timed: for each set, PATH.<places> receives the whole answer of
// every query of every kind (kind, text and the hexadecimal bytes of the status and response,
// one query a line), so that two builds can be compared with cmp.
//
//   search_facade_benchmark [--places=10000,100000,1000000] [--queries=300] [--slowest=N]
//                           [--dump=PATH] [benchmark flags]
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
constexpr char kColdFlag[] = "--cold_probe=";

size_t g_queries_per_kind = 300;
size_t g_slowest = 0;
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
  bool checked = false;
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

// The correctness sample: a share of each kind, 1,000 queries in all, asked once the set's
// timing is done (at most once per set).
void CheckSample(Current* c) {
  if (c->checked) return;
  c->checked = true;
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

// Writes the queries for a child process: camera latitude, longitude and text per line.
void WriteQueries(const std::vector<CountryQuery>& queries, const std::string& path) {
  std::ofstream out(path);
  out.precision(17);
  for (const CountryQuery& q : queries) {
    out << q.camera_lat << "\t" << q.camera_lng << "\t" << q.text << "\n";
  }
}

std::vector<CountryQuery> ReadQueries(const std::string& path) {
  std::vector<CountryQuery> queries;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    CountryQuery q;
    fields >> q.camera_lat >> q.camera_lng;
    std::getline(fields >> std::ws, q.text);
    queries.push_back(q);
  }
  return queries;
}

// Resident memory of a fresh process over the processed roots: this program again, in its
// probe mode, which loads the search and answers the name and address queries.
Memory MeasureMemory(Current* c) {
  const std::string queries = c->country->roots.PathOf("probe_queries");
  std::vector<CountryQuery> asked = c->country->queries.names;
  asked.insert(asked.end(), c->country->queries.addresses.begin(),
               c->country->queries.addresses.end());
  WriteQueries(asked, queries);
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

// Ends the set in use: its sample checked (when no BM_Sample did) and its memory freed.
void Unload() {
  if (g_current == nullptr) return;
  CheckSample(g_current);
  delete g_current;
  g_current = nullptr;
}

Current* Load(size_t places) {
  if (g_current != nullptr && g_current->places == places) return g_current;
  Unload();
  malloc_trim(0);
  auto* c = new Current;
  c->places = places;
  c->country = LoadCountry(Tools(), places, g_queries_per_kind);
  if (c->country == nullptr) std::exit(1);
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

// Per-query times in microseconds: the thread's processor time and the wall clock's.
struct Times {
  std::vector<double> cpu;
  std::vector<double> wall;
};

// Times one call of `one`, appending to `times`.
template <typename Call>
void TimeOne(Call one, Times* times) {
  const auto start = std::chrono::steady_clock::now();
  const double start_cpu = ThreadMicros();
  benchmark::DoNotOptimize(one());
  times->cpu.push_back(ThreadMicros() - start_cpu);
  times->wall.push_back(
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
          .count());
}

// Reports the median and the 99th percentile of the per-query times of `texts` (query i of
// the times is text i % size): `median_us` and `p99_us` in the thread's processor time (the
// machine is shared, and other work there stretches the clock on the wall), `median_wall_us`
// and `p99_wall_us` on the wall.
void Report(benchmark::State& state, size_t places, const std::vector<std::string>& texts,
            const Times& times) {
  const std::vector<double>& cpu = times.cpu;
  const std::vector<double>& wall = times.wall;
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

template <typename Query>
void TimeQueries(benchmark::State& state, size_t places, const std::vector<std::string>& texts,
                 Query one) {
  Times times;
  for (auto _ : state) {
    for (size_t i = 0; i < texts.size(); ++i) TimeOne([&] { return one(i); }, &times);
  }
  Report(state, places, texts, times);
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
    case Kind::kNamesOneView: *derived = ByView(q.view_names); return *derived;
    case Kind::kAddressesOneView: *derived = ByView(q.view_addresses); return *derived;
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

// The queries of `kind` in a fresh process (see the file comment), with the first query's
// times and the facade's creation beside the percentiles.
void BM_Cold(benchmark::State& state, size_t places, Kind kind) {
  Current* c = Load(places);
  std::vector<CountryQuery> derived;
  const std::vector<CountryQuery>& queries = QueriesOf(kind, c, &derived);
  const std::string path = c->country->roots.PathOf("cold_queries");
  WriteQueries(queries, path);
  const std::string command = g_self + " " + kColdFlag + c->country->roots.PathOf("") + " " +
                              path + (kind == Kind::kSuggest ? " suggest" : " search");
  Times load;
  Times times;
  bool ok = true;
  for (auto _ : state) {
    FILE* pipe = popen(command.c_str(), "r");
    double cpu = 0, wall = 0;
    ok = pipe != nullptr && std::fscanf(pipe, "%lf %lf", &cpu, &wall) == 2;
    if (ok) {
      load.cpu.push_back(cpu);
      load.wall.push_back(wall);
      while (std::fscanf(pipe, "%lf %lf", &cpu, &wall) == 2) {
        times.cpu.push_back(cpu);
        times.wall.push_back(wall);
      }
    }
    if (pipe != nullptr) ok = pclose(pipe) == 0 && ok;
  }
  if (!ok || times.cpu.size() != queries.size() * load.cpu.size()) {
    state.SkipWithError("the cold process failed");
    return;
  }
  Report(state, c->places, Texts(queries), times);
  state.counters["first_us"] = times.cpu[0];
  state.counters["first_wall_us"] = times.wall[0];
  state.counters["load_ms"] = load.wall[0] / 1e3;
  state.counters["load_cpu_ms"] = load.cpu[0] / 1e3;
}

// The correctness sample, asked after the set's timing.
void BM_Sample(benchmark::State& state, size_t places) {
  Current* c = Load(places);
  for (auto _ : state) CheckSample(c);
  state.counters["places"] = static_cast<double>(c->places);
  state.counters["sample"] = static_cast<double>(c->sample);
  state.counters["missed"] = static_cast<double>(c->missed);
}

// What was measured once for the set: processing and memory.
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
}

// Every kind with its name; the one-view kinds last.
constexpr std::pair<const char*, Kind> kKinds[] = {
    {"names", Kind::kNames},
    {"suggest", Kind::kSuggest},
    {"addresses", Kind::kAddresses},
    {"postal_codes", Kind::kPostalCodes},
    {"coordinates", Kind::kCoordinates},
    {"location_codes", Kind::kLocationCodes},
    {"names_one_view", Kind::kNamesOneView},
    {"addresses_one_view", Kind::kAddressesOneView}};
constexpr size_t kColdKinds = 6;  // the kinds before the one-view ones
static_assert(kKinds[kColdKinds].second == Kind::kNamesOneView);

// Per set: its processing and memory, the warm kinds, FTS5, the cold kinds, then the sample.
void Register(size_t places) {
  const std::string suffix = "/places:" + std::to_string(places);
  benchmark::RegisterBenchmark(("BM_Set" + suffix).c_str(), BM_Set, places)->Iterations(1);
  for (const auto& [name, kind] : kKinds) {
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
  for (size_t i = 0; i < kColdKinds; ++i) {
    benchmark::RegisterBenchmark((std::string("BM_Cold/") + kKinds[i].first + suffix).c_str(),
                                 BM_Cold, places, kKinds[i].second)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark(("BM_Sample" + suffix).c_str(), BM_Sample, places)
      ->Iterations(1);
}

// Writes every query's whole answer to `path`, kinds in the order of Register.
bool Dump(size_t places, const std::string& path) {
  Current* c = Load(places);
  std::ofstream out(path);
  for (const auto& [name, kind] : kKinds) {
    std::vector<CountryQuery> derived;
    for (const CountryQuery& q : QueriesOf(kind, c, &derived)) {
      const std::string bytes = CountryResponseBytes(c->country->facade.get(), q.text,
                                                     q.camera_lat, q.camera_lng,
                                                     kind == Kind::kSuggest);
      out << name << "\t" << q.text << "\t";
      static const char kHex[] = "0123456789abcdef";
      for (unsigned char b : bytes) out << kHex[b >> 4] << kHex[b & 15];
      out << "\n";
    }
  }
  return static_cast<bool>(out);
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
// the file (WriteQueries), print the resident and the peak resident memory in MB.
int Probe(const std::string& roots, const std::string& queries) {
  std::vector<std::string> problems;
  auto facade = OfflineSearchFacade::Create(roots + "secure", roots + "bulk", &problems);
  for (const CountryQuery& q : ReadQueries(queries)) {
    CountrySearch(facade.get(), q.text, q.camera_lat, q.camera_lng);
  }
  std::printf("%.1f %.1f\n", std::atof(StatusField("VmRSS:").c_str()) / 1024,
              std::atof(StatusField("VmHWM:").c_str()) / 1024);
  return problems.empty() ? 0 : 1;
}

// Cold mode: create the facade over "<roots>secure" and "<roots>bulk", which loads every
// processed region, then ask the queries of the file (WriteQueries), searches or suggestions,
// each once. Prints the creation's processor and wall microseconds, then those of each query,
// one pair a line.
int Cold(const std::string& roots, const std::string& path, bool suggest) {
  const std::vector<CountryQuery> queries = ReadQueries(path);
  std::vector<std::string> problems;
  std::unique_ptr<OfflineSearchFacade> facade;
  Times load;
  TimeOne(
      [&] {
        facade = OfflineSearchFacade::Create(roots + "secure", roots + "bulk", &problems);
        return facade.get();
      },
      &load);
  Times times;
  for (const CountryQuery& q : queries) {
    TimeOne(
        [&] {
          return (suggest ? CountrySuggest : CountrySearch)(facade.get(), q.text, q.camera_lat,
                                                            q.camera_lng)
              .ids.size();
        },
        &times);
  }
  std::printf("%.3f %.3f\n", load.cpu[0], load.wall[0]);
  for (size_t i = 0; i < times.cpu.size(); ++i) {
    std::printf("%.3f %.3f\n", times.cpu[i], times.wall[i]);
  }
  return problems.empty() ? 0 : 1;
}

}  // namespace
}  // namespace zud

int main(int argc, char** argv) {
  zud::g_self = argv[0];
  if (argc == 3 && std::strncmp(argv[1], zud::kProbeFlag, std::strlen(zud::kProbeFlag)) == 0) {
    return zud::Probe(argv[1] + std::strlen(zud::kProbeFlag), argv[2]);
  }
  if (argc == 4 && std::strncmp(argv[1], zud::kColdFlag, std::strlen(zud::kColdFlag)) == 0) {
    return zud::Cold(argv[1] + std::strlen(zud::kColdFlag), argv[2],
                     std::strcmp(argv[3], "suggest") == 0);
  }
  std::string sizes = "10000,100000,1000000";
  std::string dump;
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--places=", 9) == 0) {
      sizes = argv[i] + 9;
    } else if (std::strncmp(argv[i], "--queries=", 10) == 0) {
      zud::g_queries_per_kind = std::strtoul(argv[i] + 10, nullptr, 10);
    } else if (std::strncmp(argv[i], "--dump=", 7) == 0) {
      dump = argv[i] + 7;
    } else if (std::strncmp(argv[i], "--slowest=", 10) == 0) {
      zud::g_slowest = std::strtoul(argv[i] + 10, nullptr, 10);
    } else {
      rest.push_back(argv[i]);
    }
  }
  std::istringstream list(sizes);
  std::string size;
  if (!dump.empty()) {
    bool written = true;
    while (std::getline(list, size, ',')) {
      written = zud::Dump(std::strtoul(size.c_str(), nullptr, 10), dump + "." + size) && written;
    }
    zud::Unload();
    if (!written) std::fprintf(stderr, "cannot write %s\n", dump.c_str());
    return written && !zud::g_missed ? 0 : 1;
  }
  while (std::getline(list, size, ',')) zud::Register(std::strtoul(size.c_str(), nullptr, 10));
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  zud::Unload();
  if (zud::g_missed) {
    std::fprintf(stderr, "FAILED: the sample missed places (see above)\n");
    return 1;
  }
  return 0;
}
