// The shard inverted index beside SQLite's FTS5 over the same documents and terms, at 10^4 to
// 10^6 documents: an exact term lookup to its first posting, and the AND of two posting lists
// (our SkipTo leapfrog against an FTS5 MATCH of both terms). Ours alone: prefix lookups with
// and without completion sections, at 10^4 and 10^5 documents.
//
// The corpus: document d (1..N) holds "alpha" in about half of the documents, "beta" in about
// a fifth (independently), and two words of six letters drawn from a vocabulary of N / 8 words.
// The FTS5 table is in memory, detail=none (document lists only, as our lists), one row per
// document with the document number as rowid.
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"
#include "offline/common/io/memory_byte_source.h"
#include "offline/search/index/shard_inverted_index.h"
#include "offline/search/testing/inverted_index_writer.h"
#include "offline/search/testing/posting_intersection.h"

namespace zud {
namespace {

constexpr size_t kCompletionPrefixLength = 3;

struct Corpus {
  std::vector<std::string> words;                  // the vocabulary
  std::vector<std::vector<std::string>> documents;  // document d - 1: its terms
  std::map<std::string, std::vector<uint32_t>> postings;
};

Corpus MakeCorpus(uint32_t documents) {
  Corpus corpus;
  std::mt19937 random(documents);
  std::set<std::string> seen;
  const size_t vocabulary = std::max<size_t>(64, documents / 8);
  std::uniform_int_distribution<int> letter('a', 'z');
  while (corpus.words.size() < vocabulary) {
    std::string word = "w";
    for (int i = 0; i < 5; ++i) word.push_back(static_cast<char>(letter(random)));
    if (seen.insert(word).second) corpus.words.push_back(word);
  }
  std::uniform_int_distribution<size_t> pick(0, vocabulary - 1);
  corpus.documents.resize(documents);
  for (uint32_t d = 1; d <= documents; ++d) {
    std::set<std::string> terms;
    if (random() % 2 == 0) terms.insert("alpha");
    if (random() % 5 == 0) terms.insert("beta");
    terms.insert(corpus.words[pick(random)]);
    terms.insert(corpus.words[pick(random)]);
    for (const std::string& term : terms) {
      corpus.postings[term].push_back(d);
      corpus.documents[d - 1].push_back(term);
    }
  }
  return corpus;
}

MinFixedHitRankCoder::MinFixed HitRank() {
  MinFixedHitRankCoder::MinFixed format;
  format.set_min(0.0f);
  format.set_max(1.0f);
  format.set_bits(4);
  return format;
}

// Without a completion section; with one holding prefixes of up to `prefixLength` bytes (0: an
// empty completion section, so that prefix lookups walk the dictionary).
std::unique_ptr<ShardInvertedIndex> BuildOurs(const Corpus& corpus, bool completions,
                                              size_t prefixLength) {
  IndexWriterInput input;
  input.sections.push_back({"text", std::nullopt, lumo_zud_offline::search::NO_ATTACHMENT});
  if (completions) {
    input.sections.push_back({"text_prefix", "text", lumo_zud_offline::search::NO_ATTACHMENT});
  }
  input.tiles.push_back({PostingListLayout{}, HitRank()});
  for (const auto& [term, documents] : corpus.postings) {
    std::vector<PostingEntry>& entries = input.terms[term][{0, 0}];
    entries.reserve(documents.size());
    for (uint32_t d : documents) entries.push_back({d, 0.0f, {}});
  }
  if (completions) AddCompletions(&input, prefixLength);
  std::string file;
  if (!WriteInvertedIndex(input, &file).ok()) return nullptr;
  auto index = OpenShardInvertedIndex(MemoryByteSource::FromString(std::move(file)), 0);
  return index.ok() ? std::move(index.value()) : nullptr;
}

class Fts5Table {
 public:
  explicit Fts5Table(const Corpus& corpus) {
    sqlite3_open(":memory:", &db_);
    sqlite3_exec(db_, "CREATE VIRTUAL TABLE docs USING fts5(body, detail=none)", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = Prepare("INSERT INTO docs(rowid, body) VALUES(?, ?)");
    for (size_t d = 0; d < corpus.documents.size(); ++d) {
      std::string body;
      for (const std::string& term : corpus.documents[d]) body += term + " ";
      sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(d + 1));
      sqlite3_bind_text(insert, 2, body.data(), static_cast<int>(body.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    // One segment, as a built index would be.
    sqlite3_exec(db_, "INSERT INTO docs(docs) VALUES('optimize')", nullptr, nullptr, nullptr);
  }
  ~Fts5Table() { sqlite3_close(db_); }

  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr);
    return statement;
  }

 private:
  sqlite3* db_ = nullptr;
};

struct Fixture {
  Corpus corpus;
  std::unique_ptr<ShardInvertedIndex> ours;
  std::unique_ptr<ShardInvertedIndex> oursWithCompletions;
  std::unique_ptr<ShardInvertedIndex> oursWithEmptyCompletions;
  std::unique_ptr<Fts5Table> fts5;
  std::vector<std::string> lookups;   // words in a fixed random order
  std::vector<std::string> prefixes;  // "w" and two letters, each the prefix of some word
};

// Built once per size, on first use (outside the timed loops).
Fixture& GetFixture(int64_t documents, bool completions, bool fts5) {
  static std::map<int64_t, std::unique_ptr<Fixture>>* fixtures =
      new std::map<int64_t, std::unique_ptr<Fixture>>;
  std::unique_ptr<Fixture>& fixture = (*fixtures)[documents];
  if (fixture == nullptr) {
    fixture = std::make_unique<Fixture>();
    fixture->corpus = MakeCorpus(static_cast<uint32_t>(documents));
    fixture->ours = BuildOurs(fixture->corpus, false, 0);
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> pick(0, fixture->corpus.words.size() - 1);
    for (int i = 0; i < 1024; ++i) {
      const std::string& word = fixture->corpus.words[pick(random)];
      fixture->lookups.push_back(word);
      fixture->prefixes.push_back(word.substr(0, kCompletionPrefixLength));
    }
  }
  if (completions && fixture->oursWithCompletions == nullptr) {
    fixture->oursWithCompletions = BuildOurs(fixture->corpus, true, kCompletionPrefixLength);
    fixture->oursWithEmptyCompletions = BuildOurs(fixture->corpus, true, 0);
  }
  if (fts5 && fixture->fts5 == nullptr) fixture->fts5 = std::make_unique<Fts5Table>(fixture->corpus);
  return *fixture;
}

void BM_ExactFirstPosting_Ours(benchmark::State& state) {
  Fixture& f = GetFixture(state.range(0), false, false);
  size_t i = 0;
  IndexLookupOutput output;
  for (auto _ : state) {
    output.clear();
    const bool ok = f.ours->LookupExact(f.lookups[i++ % f.lookups.size()], {}, &output);
    if (!ok || output.empty()) state.SkipWithError("lookup failed");
    benchmark::DoNotOptimize(output.front().second->key());
  }
}

void BM_ExactFirstPosting_Fts5(benchmark::State& state) {
  Fixture& f = GetFixture(state.range(0), false, true);
  sqlite3_stmt* query = f.fts5->Prepare("SELECT rowid FROM docs WHERE docs MATCH ? LIMIT 1");
  size_t i = 0;
  for (auto _ : state) {
    const std::string& word = f.lookups[i++ % f.lookups.size()];
    sqlite3_bind_text(query, 1, word.data(), static_cast<int>(word.size()), SQLITE_STATIC);
    if (sqlite3_step(query) != SQLITE_ROW) state.SkipWithError("no row");
    benchmark::DoNotOptimize(sqlite3_column_int64(query, 0));
    sqlite3_reset(query);
  }
  sqlite3_finalize(query);
}

// Postings read per AND: both lists whole.
int64_t AndPostings(const Fixture& f) {
  return static_cast<int64_t>(f.corpus.postings.at("alpha").size() +
                              f.corpus.postings.at("beta").size());
}

void BM_AndOfTwoLists_Ours(benchmark::State& state) {
  Fixture& f = GetFixture(state.range(0), false, false);
  int64_t matches = 0;
  for (auto _ : state) {
    IndexLookupOutput a, b;
    f.ours->LookupExact("alpha", {}, &a);
    f.ours->LookupExact("beta", {}, &b);
    PostingIterator* x = a.front().second.get();
    PostingIterator* y = b.front().second.get();
    matches = static_cast<int64_t>(CountCommonDocuments(x, y));
    benchmark::DoNotOptimize(matches);
  }
  state.counters["matches"] = static_cast<double>(matches);
  state.SetItemsProcessed(state.iterations() * AndPostings(f));
}

void BM_AndOfTwoLists_Fts5(benchmark::State& state) {
  Fixture& f = GetFixture(state.range(0), false, true);
  sqlite3_stmt* query = f.fts5->Prepare("SELECT rowid FROM docs WHERE docs MATCH 'alpha AND beta'");
  int64_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_int64(query, 0));
      ++matches;
    }
    sqlite3_reset(query);
  }
  sqlite3_finalize(query);
  state.counters["matches"] = static_cast<double>(matches);
  state.SetItemsProcessed(state.iterations() * AndPostings(f));
}

// A three-letter prefix lookup, its postings read to the end: from the completion section's
// list stored under the prefix, or by walking the dictionary's terms under the prefix (the
// completion section holds nothing).
void PrefixLookup(benchmark::State& state, bool stored) {
  Fixture& f = GetFixture(state.range(0), true, false);
  const ShardInvertedIndex& index = stored ? *f.oursWithCompletions : *f.oursWithEmptyCompletions;
  size_t i = 0;
  int64_t postings = 0;
  for (auto _ : state) {
    IndexLookupOutput output;
    if (!index.LookupPrefix(f.prefixes[i++ % f.prefixes.size()], {"text"}, &output)) {
      state.SkipWithError("lookup failed");
    }
    if (output.empty()) state.SkipWithError("no postings");
    for (auto& [name, it] : output) {
      for (; !it->done(); it->Next()) ++postings;
    }
  }
  state.counters["postings_per_lookup"] =
      static_cast<double>(postings) / static_cast<double>(state.iterations());
  state.SetItemsProcessed(postings);
}

void BM_PrefixLookup_Ours_DictionaryWalk(benchmark::State& state) { PrefixLookup(state, false); }
void BM_PrefixLookup_Ours_CompletionSection(benchmark::State& state) { PrefixLookup(state, true); }

BENCHMARK(BM_ExactFirstPosting_Ours)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_ExactFirstPosting_Fts5)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_AndOfTwoLists_Ours)->Arg(10000)->Arg(100000)->Arg(1000000);
BENCHMARK(BM_AndOfTwoLists_Fts5)->Arg(10000)->Arg(100000)->Arg(1000000);
// Building the completion sections for 10^6 documents takes the test-side writer minutes.
BENCHMARK(BM_PrefixLookup_Ours_DictionaryWalk)->Arg(10000)->Arg(100000);
BENCHMARK(BM_PrefixLookup_Ours_CompletionSection)->Arg(10000)->Arg(100000);

}  // namespace
}  // namespace zud
