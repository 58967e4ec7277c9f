// Parse-and-intern of the 200 most common tag texts, on a fresh registry (nothing warmed) and on
// a warm one.
#include <memory>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "i18n/identifiers/language_info.h"
#include "i18n/identifiers/language_tables_internal.h"

namespace zud {
namespace {

// Takes the front of the warm-up list, so the result depends on that list keeping its most common
// tags first.
std::vector<std::string> CommonTags() {
  std::vector<std::string> tags;
  std::string list = language_tables::kWarmUpTags;
  size_t start = 0;
  while (start < list.size() && tags.size() < 200) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    tags.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return tags;
}

void BM_ParseAndInternFresh(benchmark::State& state) {
  const std::vector<std::string> tags = CommonTags();
  for (auto _ : state) {
    // Building the registry fills the built-in tables and destroying it frees every record; both
    // stay outside the measured time.
    state.PauseTiming();
    auto info = std::make_unique<LanguageInfo>("");
    state.ResumeTiming();
    for (const std::string& tag : tags) benchmark::DoNotOptimize(info->FromOther(tag));
    state.PauseTiming();
    info.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * tags.size());
}
BENCHMARK(BM_ParseAndInternFresh);

void BM_LookupInterned(benchmark::State& state) {
  const std::vector<std::string> tags = CommonTags();
  // The empty warm-up list leaves only "" and "und" in the warm tables. The pass below interns the
  // tags, so the timed lookups search folded_ under the mutex.
  LanguageInfo info("");
  for (const std::string& tag : tags) info.FromOther(tag);
  for (auto _ : state) {
    for (const std::string& tag : tags) benchmark::DoNotOptimize(info.FromOther(tag));
  }
  state.SetItemsProcessed(state.iterations() * tags.size());
}
BENCHMARK(BM_LookupInterned);

void BM_LookupWarm(benchmark::State& state) {
  const std::vector<std::string> tags = CommonTags();
  LanguageInfo* info = LanguageInfo::GetInstance();
  // This registry was warmed with the list the tags come from, so each text hits strict_warm_
  // exactly as written and takes no lock.
  for (auto _ : state) {
    for (const std::string& tag : tags) benchmark::DoNotOptimize(info->FromOther(tag));
  }
  state.SetItemsProcessed(state.iterations() * tags.size());
}
BENCHMARK(BM_LookupWarm);

}  // namespace
}  // namespace zud
