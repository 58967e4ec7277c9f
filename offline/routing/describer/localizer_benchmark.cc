// The cost of loading each built-in catalog (inflated and indexed, as SetLocale does for a
// locale change) beside a bare InflateBuffer of the same stored bytes, a locale change through
// SetLocale, and one GetMessage lookup.
#include <benchmark/benchmark.h>

#include <string>

#include "offline/common/io/zlib_util.h"
#include "offline/routing/describer/localizer.h"

namespace zud {
namespace {

// The benchmarks take an index into this array as their argument, and the same entry gives both
// the resource name and the label in the output.
constexpr const char* kLocales[] = {"en_GB", "de_ALL",    "es_ALL",    "fr_ALL", "it_ALL",
                                    "ja_ALL", "nl_ALL",   "pl_ALL",    "pt-BR_ALL",
                                    "pt-PT_ALL", "zh-CN_ALL", "zh-TW_ALL"};

// Index 1, for example, gives "offline/routing/localization/de_ALL/messages.offline_catalog". The
// index must be below the length of kLocales, as nothing here checks it.
std::string CatalogName(int index) {
  return std::string("offline/routing/localization/") + kLocales[index] +
         "/messages.offline_catalog";
}

// Scans the table linearly for the exact name. The benchmarks call it before their timed loops, so
// the search is not part of the measured time.
const EmbeddedResource& Resource(int index) {
  const std::string name = CatalogName(index);
  for (const EmbeddedResource& resource : BuiltInResources()) {
    if (name == resource.name) return resource;
  }
  return BuiltInResources().front();
}

// Reads the last four bytes of a gzip member, which hold the inflated length, lowest byte first:
// 81 84 1e 00 gives 2,000,001. The entry must have at least four bytes. The top byte is widened
// before its shift because a value of 0x80 or more would not fit an int.
size_t InflatedSize(const EmbeddedResource& entry) {
  const unsigned char* tail = entry.data + entry.size - 4;
  return tail[0] | tail[1] << 8 | tail[2] << 16 | static_cast<size_t>(tail[3]) << 24;
}

void BM_LoadCatalog(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const EmbeddedResource& entry = Resource(index);
  const std::string name = CatalogName(index);
  EmbeddedResourceReader reader;
  MessageCatalog catalog;
  // One catalog serves all iterations, since each load clears it first. After the loop it still
  // holds the last load, from which the message count is taken.
  for (auto _ : state) {
    benchmark::DoNotOptimize(LoadMessageCatalog(name, reader, &catalog).ok());
  }
  state.SetLabel(kLocales[index]);
  state.counters["stored_bytes"] = static_cast<double>(entry.size);
  state.counters["inflated_bytes"] = static_cast<double>(InflatedSize(entry));
  state.counters["messages"] = static_cast<double>(catalog.size());
}

void BM_BareInflate(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  const EmbeddedResource& entry = Resource(index);
  const size_t size = InflatedSize(entry);
  // The output is allocated once, outside the timed loop, so its allocation does not count towards
  // the bare inflation.
  std::string out(size, '\0');
  for (auto _ : state) {
    InflateBuffer(entry.data, entry.size, size, reinterpret_cast<uint8_t*>(out.data()));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(kLocales[index]);
  state.counters["stored_bytes"] = static_cast<double>(entry.size);
  state.counters["inflated_bytes"] = static_cast<double>(size);
}

// Alternates between German and Japanese, so each call loads one catalog.
void BM_SetLocale(benchmark::State& state) {
  Localizer localizer;
  bool japanese = false;
  for (auto _ : state) {
    // The flip makes every call a real change, because SetLocale does nothing when given the
    // current codes again.
    japanese = !japanese;
    localizer.SetLocale(japanese ? "ja" : "de", "ALL");
    benchmark::DoNotOptimize(localizer.GetMessage(kMessageHeadingNorth));
  }
}

void BM_GetMessage(benchmark::State& state) {
  Localizer localizer;
  localizer.SetLocale("de", "ALL");
  int i = 0;
  for (auto _ : state) {
    // Walks through the English messages in order and wraps round at the end, so the time is
    // spread over many ids instead of one repeated lookup.
    const MessageWording& message = kEnglishMessages[i++ % std::size(kEnglishMessages)];
    benchmark::DoNotOptimize(localizer.GetMessage(message));
  }
}

// An id that no built-in catalog holds misses both tables.
void BM_GetMessageEnglishFallback(benchmark::State& state) {
  Localizer localizer;
  localizer.SetLocale("de", "AT");
  for (auto _ : state) {
    benchmark::DoNotOptimize(localizer.GetMessage(kMessageDistanceYardsOnRoad));
  }
}

// DenseRange includes both ends, hence the last index is the array length minus one.
BENCHMARK(BM_LoadCatalog)->DenseRange(0, std::size(kLocales) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareInflate)->DenseRange(0, std::size(kLocales) - 1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetLocale)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetMessage);
BENCHMARK(BM_GetMessageEnglishFallback);

}  // namespace
}  // namespace zud
