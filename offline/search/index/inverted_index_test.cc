/*
 * Builds small index files in memory, opens them as shards and compares lookups, rebuilt documents
 * and statistics with the postings that went in. SmallInput and Generate make the writer's input,
 * Open and OpenCounted turn it into an index, and Drain and Walk reduce the returned iterators to
 * plain values. Generated indexes are checked against the postings as they were before completion
 * lists were added. Counting wrappers around a shard or its dictionary show which calls were
 * really made, so narrowing, summaries and deferred lists are tested for equal answers and for the
 * work they save. Draining uses an iterator up, so an output is compared once.
 */
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/memory_byte_source.h"
#include "offline/search/index/multi_shard_index.h"
#include "offline/search/index/seq_matcher.h"
#include "offline/search/index/shard_inverted_index.h"
#include "offline/search/index/term_dictionary_opener.h"
#include "offline/search/index/term_summary.h"
#include "offline/search/index/trailing_descriptor.h"
#include "offline/search/index/value_directory.h"
#include "offline/search/testing/inverted_index_writer.h"
#include "offline/search/testing/term_dictionary_writer.h"

namespace zud {
namespace {

using lumo_zud_offline::search::DocumentProto;
using lumo_zud_offline::search::InvertedIndexStatsProto;
using lumo_zud_offline::search::NAME_ATTACHMENT;
using lumo_zud_offline::search::NO_ATTACHMENT;
using lumo_zud_offline::search::REL_ATTACHMENT;

using Keys = std::vector<uint64_t>;
using SectionKeys = std::map<std::string, Keys>;

// Four bits tell 16 levels apart over [0, 1], as many as the scores k / 15 that Generate draws.
MinFixedHitRankCoder::MinFixed HitRank() {
  MinFixedHitRankCoder::MinFixed format;
  format.set_min(0.0f);
  format.set_max(1.0f);
  format.set_bits(4);
  return format;
}

// Writes the index to a string and opens it from memory under the given shard number. EXPECT does
// not end the test, so a failed open is reported here and then returns null.
std::unique_ptr<ShardInvertedIndex> Open(const IndexWriterInput& input, uint16_t shard) {
  std::string file;
  EXPECT_TRUE(WriteInvertedIndex(input, &file).ok());
  auto index = OpenShardInvertedIndex(MemoryByteSource::FromString(file), shard);
  EXPECT_TRUE(index.ok());
  return index.ok() ? std::move(index.value()) : nullptr;
}

// Leaves the iterator at its end. The keys are kept in the order they came, so a comparison checks
// the order as well.
Keys Drain(PostingIterator* it) {
  Keys keys;
  for (; !it->done(); it->Next()) keys.push_back(it->key());
  return keys;
}

// A lookup promises one iterator per section name. The count is checked first because a repeated
// name would silently replace the earlier keys in the map.
SectionKeys Drain(IndexLookupOutput* output) {
  SectionKeys out;
  for (auto& [name, it] : *output) {
    EXPECT_EQ(out.count(name), 0u) << name;
    out[name] = Drain(it.get());
  }
  return out;
}

// Gives document d the score 0.5 and the single attachment value d + 1. List the documents in
// ascending order.
std::vector<PostingEntry> Docs(std::initializer_list<uint32_t> documents) {
  std::vector<PostingEntry> entries;
  for (uint32_t d : documents) entries.push_back({d, 0.5f, {d + 1}});
  return entries;
}

// Sections: 0 "name" (hit ranks, completed by 3), 1 "rel" (relations), 2 "plain", 3 the
// completions of "name", 4 "orphan" completions of no section, 5 "extra".
IndexWriterInput SmallInput(bool paged) {
  IndexWriterInput input;
  input.paged = paged;
  input.sections = {{"name", std::nullopt, NAME_ATTACHMENT},
                    {"rel", std::nullopt, REL_ATTACHMENT},
                    {"plain", std::nullopt, NO_ATTACHMENT},
                    {"name_completion", std::string("name"), NAME_ATTACHMENT},
                    {"orphan", std::string("missing"), NO_ATTACHMENT},
                    {"extra", std::nullopt, NO_ATTACHMENT}};
  // Only tile 1 has the fixed-width layout, so postings spread over the tiles exercise both
  // layouts.
  for (int i = 0; i < 3; ++i) input.tiles.push_back({{i == 1, 12}, HitRank()});
  return input;
}

// Encodes the value of one term on its own and checks that decoding finds its lists by tile, then
// section, lying end to end without gaps.
TEST(TermValueTest, PairsInHeaderOrder) {
  IndexWriterInput input = SmallInput(false);
  input.terms["t"] = {{{0, 1}, Docs({1, 5})}, {{0, 4}, Docs({2})}, {{2, 1}, Docs({7, 8, 9})}};
  auto index = Open(input, 0);
  std::string value;
  ASSERT_TRUE(WriteTermValue(input, input.terms["t"], &value).ok());
  const uint8_t* begin = reinterpret_cast<const uint8_t*>(value.data());
  std::vector<TermValueEntry> entries;
  ASSERT_TRUE(DecodeTermValue(*index, begin, begin + value.size(), &entries).ok());
  ASSERT_EQ(entries.size(), 3u);
  const std::pair<int, int> expected[] = {{0, 1}, {0, 4}, {2, 1}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].tile, expected[i].first);
    EXPECT_EQ(entries[i].section, static_cast<uint32_t>(expected[i].second));
    if (i > 0) {
      EXPECT_EQ(entries[i].start, entries[i - 1].start + entries[i - 1].length);
    }
  }
  // The last list must end exactly where the value does; together with the check in the loop this
  // leaves no byte after the first list unaccounted for.
  EXPECT_EQ(entries[2].start + entries[2].length, begin + value.size());
  // Cut anywhere, the value fails rather than reading past its bytes.
  for (size_t cut = 0; cut < value.size(); ++cut) {
    // The copy holds only the bytes up to the cut, so the rest of the value does not lie behind
    // it.
    std::vector<uint8_t> copy(begin, begin + cut);
    EXPECT_FALSE(DecodeTermValue(*index, copy.data(), copy.data() + cut, &entries).ok()) << cut;
  }
}

TEST(SectionTableTest, FiltersCompletionsAndRepeatedNames) {
  IndexWriterInput input = SmallInput(false);
  input.sections.push_back({"plain", std::nullopt, NO_ATTACHMENT});  // repeated name: 6
  input.terms["a"] = {{{0, 0}, Docs({1})}};
  auto index = Open(input, 0);
  const SectionTable& table = index->section_table();
  // Of two sections with one name the first keeps it: 2, not 6.
  EXPECT_EQ(table.names.at("plain"), 2);
  // Only section 3 names a base that exists. Section 4 names "missing", so it gets no entry here,
  // yet it still counts as a completion section below.
  EXPECT_EQ(table.base_of, (std::map<int32_t, int32_t>{{3, 0}}));
  EXPECT_EQ(table.completion_of, (std::map<int32_t, int32_t>{{0, 3}}));
  EXPECT_TRUE(IsCompletionSection(*index, 3));
  EXPECT_TRUE(IsCompletionSection(*index, 4));
  EXPECT_FALSE(IsCompletionSection(*index, 0));
  // A number outside the table is answered with false, not treated as an error.
  EXPECT_FALSE(IsCompletionSection(*index, 99));

  SectionFilter three_five = MakeSectionFilter(*index, {"name_completion", "extra"});
  EXPECT_TRUE(three_five(3));
  EXPECT_TRUE(three_five(5));
  EXPECT_FALSE(three_five(4));
  // An empty list of names accepts all sections, even the orphan completions.
  EXPECT_TRUE(MakeSectionFilter(*index, {})(4));
  // A list of only unknown names accepts nothing. It must not end up like the empty list, which
  // accepts everything.
  SectionFilter unknown = MakeSectionFilter(*index, {"nope"});
  for (int s = 0; s < 7; ++s) EXPECT_FALSE(unknown(s));
  // Sections at and past the word of small numbers, and the edges of that word.
  SectionFilter wide = SectionFilter::AcceptingNone();
  for (int32_t s : {0, 63, 64, 200}) wide.Accept(s);
  for (int32_t s : {0, 63, 64, 200}) EXPECT_TRUE(wide(s)) << s;
  // 128 and -1 agree in their low six bits with the accepted 0 and 63, so a filter that shifts
  // without checking the range would let them through.
  for (int32_t s : {-1, 1, 62, 65, 128}) EXPECT_FALSE(wide(s)) << s;
  IndexLookupOutput output;
  // An unknown section is no damage: the lookup succeeds with no output.
  EXPECT_TRUE(index->LookupExact("a", {"nope"}, &output));
  EXPECT_TRUE(output.empty());

  // Every tile needs its hit-rank format.
  InvertedIndexDescriptor descriptor;
  descriptor.add_tiles();
  EXPECT_FALSE(BuildSectionTable(descriptor).ok());
}

TEST(StatsTest, Accumulation) {
  IndexStatsSection section;
  InvertedIndexStatsProto::PostingList empty;
  // A list without bytes or documents raises the count but does not become the largest of
  // anything.
  AccumulatePostingListStats(empty, &section);
  EXPECT_EQ(section.posting_list_count(), 1u);
  EXPECT_FALSE(section.has_largest_by_bytes());
  EXPECT_FALSE(section.has_largest_by_documents());

  InvertedIndexStatsProto::PostingList first;
  first.set_term("first");
  first.set_bytes(10);
  first.set_documents(3);
  first.set_attachment_bits(7);
  // The copy keeps the 10 bytes of the first list, which makes a tie by bytes, and gets 4
  // documents against 3.
  InvertedIndexStatsProto::PostingList second = first;
  second.set_term("second");
  second.set_documents(4);
  // The returned pointer refers to the running total inside the section, so it is kept here and
  // read after the second call.
  const auto* total = AccumulatePostingListStats(first, &section);
  AccumulatePostingListStats(second, &section);
  EXPECT_EQ(section.posting_list_count(), 3u);
  // On a tie the earlier list stays the largest.
  EXPECT_EQ(section.largest_by_bytes().term(), "first");
  EXPECT_EQ(section.largest_by_documents().term(), "second");
  EXPECT_EQ(total, &section.total());
  // Sums over both lists: 10 + 10 bytes, 3 + 4 documents and 7 + 7 attachment bits.
  EXPECT_EQ(total->bytes(), 20u);
  EXPECT_EQ(total->documents(), 7u);
  EXPECT_EQ(total->attachment_bits(), 14u);
  EXPECT_FALSE(total->has_term());
}

// A generated index and the writer's own view of it.
struct Generated {
  // What the file is written from, with the completion lists if there are any.
  IndexWriterInput input;
  std::map<std::string, TermPostings> original;  // before completions
};

// Makes up to 60 terms of 1 to 5 letters out of three, so repeated terms and terms that begin with
// other terms are common. The same seed gives the same index.
Generated Generate(uint32_t seed, bool paged, bool completions) {
  std::mt19937 rng(seed);
  Generated g;
  g.input = SmallInput(paged);
  g.input.entries_per_block = 3;
  // The sections that hold a term's own postings; 3 and 4 are left out because they are for
  // completions.
  const std::vector<uint32_t> plain = {0, 1, 2, 5};
  for (int t = 0; t < 60; ++t) {
    std::string term;
    const size_t length = 1 + rng() % 5;
    for (size_t i = 0; i < length; ++i) term += static_cast<char>('a' + rng() % 3);
    // A term drawn again adds to its earlier postings, and a (tile, section) pair drawn again
    // replaces its list.
    TermPostings& postings = g.input.terms[term];
    const int lists = 1 + rng() % 3;
    for (int l = 0; l < lists; ++l) {
      const uint16_t tile = rng() % 3;
      const uint32_t section = plain[rng() % plain.size()];
      std::set<uint32_t> documents;
      const int n = 1 + rng() % 6;
      while (documents.size() < static_cast<size_t>(n)) documents.insert(1 + rng() % 40);
      std::vector<PostingEntry> entries;
      for (uint32_t d : documents) {
        entries.push_back({d, static_cast<float>(rng() % 16) / 15.0f, {d, d + 3}});
      }
      postings[{tile, section}] = entries;
    }
  }
  // Must be copied before AddCompletions runs, or the added lists would count as postings of their
  // own terms.
  g.original = g.input.terms;
  if (completions) AddCompletions(&g.input, 3);
  return g;
}

// Shard in the top 16 bits, then 16 bits of tile and 32 of document: Key(1, 2, 5) is
// 0x0001000200000005. Keys therefore sort by shard, tile and document, which lets lists be joined
// in that order without merging.
uint64_t Key(uint16_t shard, uint16_t tile, uint32_t document) {
  return (uint64_t{shard} << 48) | (uint64_t{tile} << 32) | document;
}

// The plain postings of `terms` per section name.
SectionKeys Expected(const Generated& g, uint16_t shard, const std::vector<std::string>& terms,
                     bool completed_only) {
  // Sets sort the keys and keep a document once when several of the terms hold it, as a lookup
  // must.
  std::map<std::string, std::set<uint64_t>> keys;
  for (const std::string& term : terms) {
    auto it = g.original.find(term);
    // A term that was never written adds nothing, which is also how a lookup answers it.
    if (it == g.original.end()) continue;
    for (const auto& [where, entries] : it->second) {
      // Section 0 is the only one in SmallInput with a completion section, so only its postings
      // can come from a prefix lookup.
      if (completed_only && where.second != 0) continue;
      for (const PostingEntry& e : entries) {
        keys[g.input.sections[where.second].name].insert(Key(shard, where.first, e.document));
      }
    }
  }
  SectionKeys out;
  for (const auto& [name, set] : keys) out[name] = Keys(set.begin(), set.end());
  return out;
}

// The bits of `round` choose the variant: 1 for paged, 2 for completion lists, 4 for swapped
// layouts. Eight rounds cover all the combinations.
TEST(ShardInvertedIndexTest, GeneratedIndexesAgreeWithTheWriter) {
  for (int round = 0; round < 8; ++round) {
    const bool paged = round & 1;
    const bool completions = round & 2;
    SCOPED_TRACE(round);
    Generated g = Generate(round, paged, completions);
    if (round & 4) {
      // Swaps the layout of each tile, so tile 1 becomes the only one without fixed width. The
      // postings are encoded in Open, so changing the layout here is early enough.
      for (auto& tile : g.input.tiles) tile.layout = {!tile.layout.fixed_width, 12};
    }
    const uint16_t shard = 3;
    auto index = Open(g.input, shard);
    ASSERT_NE(index, nullptr);
    std::set<std::string> keys;
    for (const auto& [term, postings] : g.original) {
      for (size_t n = 1; n <= term.size(); ++n) keys.insert(term.substr(0, n));
      // No generated term contains "z", so this is a near miss that shares the whole term as its
      // prefix.
      keys.insert(term + "z");
    }
    for (const std::string& key : keys) {
      // Exact: the key's own plain postings, every section.
      IndexLookupOutput exact;
      ASSERT_TRUE(index->LookupExact(key, {}, &exact));
      EXPECT_EQ(Drain(&exact), Expected(g, shard, {key}, false)) << key;
      // Prefix: the completed section's postings of the longer terms.
      std::vector<std::string> longer;
      for (const auto& [term, postings] : g.original) {
        // Strictly longer: a term is not among the answers to a prefix equal to itself.
        if (term.size() > key.size() && term.compare(0, key.size(), key) == 0) {
          longer.push_back(term);
        }
      }
      IndexLookupOutput prefix;
      // The expected answer is the same in rounds with and without completion lists; they must not
      // change what a prefix finds.
      ASSERT_TRUE(index->LookupPrefix(key, {}, &prefix));
      EXPECT_EQ(Drain(&prefix), Expected(g, shard, longer, true)) << key;
      // Both at once, with the same and with different strings, and filtered by name.
      IndexLookupOutput both_exact, both_prefix;
      ASSERT_TRUE(index->LookupExactAndPrefix(key, key, {"name", "rel"}, &both_exact,
                                              &both_prefix));
      SectionKeys filtered = Expected(g, shard, {key}, false);
      // The names passed to the lookup leave out "plain" and "extra". The prefix answer needs no
      // such change, as it holds only "name".
      filtered.erase("plain");
      filtered.erase("extra");
      EXPECT_EQ(Drain(&both_exact), filtered) << key;
      EXPECT_EQ(Drain(&both_prefix), Expected(g, shard, longer, true)) << key;
      IndexLookupOutput other_exact, other_prefix;
      // The exact term is absent while the prefix may have answers, so the two outputs must be
      // filled independently.
      ASSERT_TRUE(index->LookupExactAndPrefix(key + "z", key, {}, &other_exact, &other_prefix));
      EXPECT_EQ(Drain(&other_exact), Expected(g, shard, {key + "z"}, false));
      EXPECT_EQ(Drain(&other_prefix), Expected(g, shard, longer, true)) << key;
    }

    // Documents: every (tile, document) of the writer, with its attachments.
    std::map<uint64_t, std::map<uint32_t, std::map<std::string, PostingEntry>>> view;
    for (const auto& [term, postings] : g.original) {
      for (const auto& [where, entries] : postings) {
        for (const PostingEntry& e : entries) {
          view[Key(shard, where.first, e.document)][where.second][term] = e;
        }
      }
    }
    for (const auto& [key, sections] : view) {
      DocumentProto document = index->ReconstructDocument(key);
      // Sections are expected in the order of their numbers and tokens in the order of their
      // terms. The sizes are asserted first, so that the iterators walking along cannot pass the
      // end of the model.
      ASSERT_EQ(static_cast<size_t>(document.sections_size()), sections.size());
      auto section = sections.begin();
      for (const DocumentProto::Section& s : document.sections()) {
        EXPECT_EQ(s.name(), g.input.sections[section->first].name);
        ASSERT_EQ(static_cast<size_t>(s.tokens_size()), section->second.size());
        auto token = section->second.begin();
        for (const PostingToken& t : s.tokens()) {
          EXPECT_EQ(t.text(), token->first);
          if (s.attachment_kind() == REL_ATTACHMENT) {
            EXPECT_EQ(std::vector<uint32_t>(t.rel_attachment().doc_numbers().begin(),
                                            t.rel_attachment().doc_numbers().end()),
                      token->second.values);
          }
          if (s.attachment_kind() == NAME_ATTACHMENT) {
            // Neighbouring scores lie 1/15, about 0.067, apart, so a tolerance of 0.04 allows for
            // rounding but not for a score that is one level off.
            EXPECT_NEAR(t.name_attachment().score(), token->second.score, 0.04);
          }
          ++token;
        }
        ++section;
      }
    }
    // Generated documents stay at 40 or below, so 1000 exists in no tile and gives an empty
    // document.
    EXPECT_EQ(index->ReconstructDocument(Key(shard, 0, 1000)).sections_size(), 0);
    // The tile and document may well exist here, but the key names another shard and must not be
    // answered.
    EXPECT_EQ(index->ReconstructDocument(Key(shard + 1, 0, 1)).sections_size(), 0);

    // Statistics: one list per (term, tile, section) of the file, sized as the writer wrote.
    IndexStatsAccumulator stats;
    index->ComputeStats(&stats);
    uint64_t lists = 0, documents = 0, bytes = 0;
    // Goes over the written input, not `original`, because completion lists lie in the file and
    // are counted too.
    for (const auto& [term, postings] : g.input.terms) {
      for (const auto& [where, entries] : postings) {
        ++lists;
        documents += entries.size();
        const IndexWriterTile& tile = g.input.tiles[where.first];
        auto coder = MinFixedHitRankCoder::Create(tile.hit_rank);
        std::string list;
        // Each list is encoded once more with its tile's layout and its section's kind, only to
        // learn how many bytes it takes.
        ASSERT_TRUE(WritePostingList(tile.layout, g.input.sections[where.second].kind,
                                     coder.value().get(), entries, &list)
                        .ok());
        bytes += list.size();
      }
    }
    EXPECT_EQ(stats.all.posting_list_count(), lists);
    EXPECT_EQ(stats.all.total().documents(), documents);
    EXPECT_EQ(stats.all.total().bytes(), bytes);
    uint64_t section_lists = 0;
    for (const auto& [name, section] : stats.sections) {
      EXPECT_EQ(section.name(), name);
      section_lists += section.posting_list_count();
    }
    // The sections must add up to the whole, so no list is dropped or counted under two names.
    EXPECT_EQ(section_lists, lists);
  }
}

TEST(ShardInvertedIndexTest, SectionInThreeTilesIsOneSequence) {
  IndexWriterInput input = SmallInput(true);
  // The lists are given out of tile order, but the answer must run through tiles 0, 1 and 2. The
  // estimate is the sum of their lengths: 2 + 1 + 1 = 4.
  input.terms["t"] = {{{2, 2}, Docs({1})}, {{0, 2}, Docs({4, 6})}, {{1, 2}, Docs({2})}};
  auto index = Open(input, 1);
  IndexLookupOutput output;
  ASSERT_TRUE(index->LookupExact("t", {}, &output));
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(output[0].second->DebugString(), "SEQ(...)");
  EXPECT_EQ(output[0].second->EstimatedSize(), 4u);
  EXPECT_EQ(Drain(output[0].second.get()),
            (Keys{Key(1, 0, 4), Key(1, 0, 6), Key(1, 1, 2), Key(1, 2, 1)}));
}

TEST(ShardInvertedIndexTest, CompletionRules) {
  IndexWriterInput input = SmallInput(false);
  // "ab" is a term and a prefix of "abc"; "xyz" is the only term under "x" (completion "yz").
  input.terms["ab"] = {{{0, 0}, Docs({1})}};
  input.terms["abc"] = {{{0, 0}, Docs({2})}};
  input.terms["xyz"] = {{{0, 0}, Docs({3})}};
  input.terms["xyzw"] = {{{0, 0}, Docs({4})}};
  AddCompletions(&input, 5);
  // An orphan completion list under "ab" is credited to no section.
  input.terms["ab"][{0, 4}] = Docs({9});
  auto index = Open(input, 0);
  IndexLookupOutput output;
  ASSERT_TRUE(index->LookupPrefix("ab", {}, &output));
  // Document 1 belongs to "ab" itself and is not returned, as the term is no longer than the
  // prefix; document 9 is left out with its orphan section.
  EXPECT_EQ(Drain(&output), (SectionKeys{{"name", {Key(0, 0, 2)}}}));
  output.clear();
  ASSERT_TRUE(index->LookupPrefix("x", {}, &output));
  // "x" is no term, yet both longer terms are found through it.
  EXPECT_EQ(Drain(&output), (SectionKeys{{"name", {Key(0, 0, 3), Key(0, 0, 4)}}}));
  output.clear();
  // A prefix of no term is a success with empty output.
  ASSERT_TRUE(index->LookupPrefix("q", {}, &output));
  EXPECT_TRUE(output.empty());
}

// A shard whose only term's value is cut inside its list.
std::unique_ptr<ShardInvertedIndex> Damaged(uint16_t shard) {
  IndexWriterInput input = SmallInput(false);
  input.terms["t"] = {{{0, 2}, Docs({1, 2, 3, 30, 31})}};
  std::string value, file;
  // The value is encoded apart from the file, so that it can be shortened without touching the
  // descriptor.
  EXPECT_TRUE(WriteTermValue(input, input.terms["t"], &value).ok());
  EXPECT_TRUE(WriteInvertedIndex(input, &file).ok());
  // The same descriptor behind a dictionary holding the cut value.
  const size_t length = static_cast<uint8_t>(file[file.size() - 4]) |
                        (static_cast<uint8_t>(file[file.size() - 3]) << 8);
  const std::string descriptor = file.substr(file.size() - 4 - length, length);
  std::string damaged = WriteLabelledTrie({{"t", value.substr(0, value.size() - 1)}});
  EXPECT_TRUE(AppendTrailingDescriptor(descriptor, &damaged).ok());
  auto index = OpenShardInvertedIndex(MemoryByteSource::FromString(damaged), shard);
  // Opening succeeds although the value is cut; the damage only shows when a lookup decodes the
  // list.
  EXPECT_TRUE(index.ok());
  return index.ok() ? std::move(index.value()) : nullptr;
}

TEST(MultiShardIndexTest, SectionsJoinAcrossShards) {
  for (int shards : {2, 3}) {
    SCOPED_TRACE(shards);
    std::vector<std::unique_ptr<InvertedIndex>> indexes;
    for (int s = 0; s < shards; ++s) {
      IndexWriterInput input = SmallInput(s % 2);
      // "plain" in every shard, "rel" in shard 0 only, "extra" (section 5) before "name".
      input.terms["t"] = {{{0, 2}, Docs({1, 2})}, {{1, 5}, Docs({3})}};
      if (s == 0) input.terms["t"][{0, 1}] = Docs({4});
      indexes.push_back(Open(input, s));
    }
    MultiShardIndex multi(std::move(indexes));
    IndexLookupOutput output = {};
    // An entry already in the output must stay in front, since lookups append.
    output.emplace_back("kept", nullptr);
    ASSERT_TRUE(multi.LookupExact("t", {}, &output));
    // The kept entry and three sections, which come sorted by name and not by section number.
    ASSERT_EQ(output.size(), 4u);
    EXPECT_EQ(output[0].first, "kept");
    EXPECT_EQ(output[1].first, "extra");
    EXPECT_EQ(output[2].first, "plain");
    EXPECT_EQ(output[3].first, "rel");
    // Only shard 0 has "rel", so its iterator is handed on without a sequence around it.
    EXPECT_EQ(output[3].second->DebugString().find("SEQ"), std::string::npos);
    PostingIterator* plain = output[2].second.get();
    EXPECT_EQ(plain->DebugString(), "SEQ(...)");
    EXPECT_EQ(plain->EstimatedSize(), 2u * shards);
    plain->Next();
    // The estimate covers all the postings, not those still ahead, so moving does not change it.
    EXPECT_EQ(plain->EstimatedSize(), 2u * shards);
    // Jumps over whole shards to the very last posting, so that one more step ends the sequence.
    plain->SkipTo(Key(shards - 1, 0, 2));
    ASSERT_FALSE(plain->done());
    EXPECT_EQ(plain->key(), Key(shards - 1, 0, 2));
    plain->Next();
    EXPECT_TRUE(plain->done());
    // The original is at its end, yet its clone starts from the first posting and yields all of
    // them.
    std::unique_ptr<PostingIterator> clone = plain->Clone();
    EXPECT_EQ(Drain(clone.get()).size(), 2u * shards);
    plain->Reset();
    EXPECT_EQ(plain->key(), Key(0, 0, 1));

    // Document 1 lies in "plain" alone: "rel" holds document 4, and "extra" is in another tile.
    EXPECT_EQ(multi.ReconstructDocument(Key(1, 0, 1)).sections_size(), 1);
    EXPECT_EQ(multi.ReconstructDocument(Key(9, 0, 1)).sections_size(), 0);
    IndexStatsAccumulator stats;
    multi.ComputeStats(&stats);
    EXPECT_EQ(stats.sections.at("plain").posting_list_count(), static_cast<uint64_t>(shards));
  }
}

TEST(MultiShardIndexTest, FailingShardLeavesOutputs) {
  auto damaged = Damaged(1);
  IndexLookupOutput output;
  EXPECT_FALSE(damaged->LookupExact("t", {}, &output));
  EXPECT_TRUE(output.empty());
  IndexWriterInput input = SmallInput(false);
  input.terms["t"] = {{{0, 2}, Docs({1})}};
  std::vector<std::unique_ptr<InvertedIndex>> indexes;
  // The sound shard comes first, so its postings are already found when the second shard fails.
  // None of them may reach the output.
  indexes.push_back(Open(input, 0));
  indexes.push_back(std::move(damaged));
  MultiShardIndex multi(std::move(indexes));
  output.emplace_back("kept", nullptr);
  EXPECT_FALSE(multi.LookupExact("t", {}, &output));
  IndexLookupOutput exact, prefix;
  EXPECT_FALSE(multi.LookupExactAndPrefix("t", "t", {}, &exact, &prefix));
  // Only the entry from before the call is left.
  EXPECT_EQ(output.size(), 1u);
  EXPECT_TRUE(exact.empty());
  EXPECT_TRUE(prefix.empty());
}

// A shard that counts what it is asked.
struct Asked {
  // Exact, prefix and combined lookups all count here, a combined one once.
  int lookups = 0;
  int holds = 0;
};

// Passes all calls on to the wrapped shard and counts lookups and prefix questions on the way.
// Rebuilding documents and computing statistics are not counted.
class CountingIndex final : public InvertedIndex {
 public:
  CountingIndex(std::unique_ptr<InvertedIndex> inner, Asked* asked)
      : inner_(std::move(inner)), asked_(asked) {}

  bool LookupExact(const std::string& term, const std::vector<std::string>& names,
                   IndexLookupOutput* output) const override {
    ++asked_->lookups;
    return inner_->LookupExact(term, names, output);
  }
  bool LookupPrefix(const std::string& prefix, const std::vector<std::string>& names,
                    IndexLookupOutput* output) const override {
    ++asked_->lookups;
    return inner_->LookupPrefix(prefix, names, output);
  }
  bool LookupExactAndPrefix(const std::string& term, const std::string& prefix,
                            const std::vector<std::string>& names, IndexLookupOutput* exact,
                            IndexLookupOutput* prefixed) const override {
    ++asked_->lookups;
    return inner_->LookupExactAndPrefix(term, prefix, names, exact, prefixed);
  }
  bool MayHoldTermsBeginningWith(const std::string& prefix, bool* holds) const override {
    ++asked_->holds;
    return inner_->MayHoldTermsBeginningWith(prefix, holds);
  }
  DocumentProto ReconstructDocument(uint64_t key) const override {
    return inner_->ReconstructDocument(key);
  }
  void ComputeStats(IndexStatsAccumulator* stats) const override { inner_->ComputeStats(stats); }

 private:
  std::unique_ptr<InvertedIndex> inner_;
  // Not owned: the counters belong to the test, which still reads them after the shard has moved
  // into a MultiShardIndex. They must outlive it.
  Asked* asked_;
};

// Shards holding cell-like names under a few two-digit heads each, some heads shared: a
// narrowed index answers every lookup under a head as the whole index does, asks each shard
// once whether it holds the head, and never looks up in a shard without terms under it.
TEST(MultiShardIndexTest, NarrowedSkipsShardsWithoutThePrefix) {
  // "02" is shared by shards 0 and 1 and "10" by shards 1 and 3, so one head may need several
  // shards.
  const std::vector<std::vector<std::string>> heads = {{"01", "02"}, {"02", "10"}, {"33"},
                                                       {"10", "45"}};
  std::mt19937 rng(7);
  std::vector<std::unique_ptr<InvertedIndex>> plain, counted;
  // Sized once at the start, because the shards keep pointers to the elements and growing the
  // vector would leave them dangling.
  std::vector<Asked> asked(heads.size());
  std::set<std::string> terms;
  for (size_t s = 0; s < heads.size(); ++s) {
    IndexWriterInput input = SmallInput(s % 2);
    input.entries_per_block = 3;
    for (const std::string& head : heads[s]) {
      for (int t = 0; t < 12; ++t) {
        std::string term = head;
        const size_t length = rng() % 4;
        for (size_t i = 0; i < length; ++i) term += static_cast<char>('0' + rng() % 4);
        // Section 2 has no completions, so the prefix lookups below compare empty outputs; the
        // exact ones carry the postings.
        input.terms[term][{static_cast<uint16_t>(rng() % 3), 2}] = Docs({static_cast<uint32_t>(1 + rng() % 9)});
        terms.insert(term);
      }
    }
    plain.push_back(Open(input, s));
    counted.push_back(std::make_unique<CountingIndex>(Open(input, s), &asked[s]));
  }
  MultiShardIndex whole(std::move(plain));
  MultiShardIndex narrowing(std::move(counted));
  // Covers whole heads, "0" that several heads begin with, "2" that none does, and "013", which is
  // longer than a head.
  for (const std::string head : {"01", "02", "10", "33", "45", "2", "0", "013"}) {
    SCOPED_TRACE(head);
    for (int round = 0; round < 2; ++round) {
      for (Asked& a : asked) a = Asked();
      std::unique_ptr<InvertedIndex> narrowed = narrowing.Narrowed(head);
      // Even a head that no shard holds gives an index, one that answers with nothing.
      ASSERT_NE(narrowed, nullptr);
      // The head with a "9" behind it is never a stored term, so a miss is always among the
      // lookups.
      std::vector<std::string> looked = {head, head + "9"};
      for (const std::string& term : terms) {
        if (term.compare(0, head.size(), head) == 0) looked.push_back(term);
      }
      for (const std::string& term : looked) {
        SCOPED_TRACE(term);
        IndexLookupOutput a, b, a_exact, a_prefix, b_exact, b_prefix;
        ASSERT_TRUE(whole.LookupExact(term, {}, &a));
        ASSERT_TRUE(narrowed->LookupExact(term, {}, &b));
        EXPECT_EQ(Drain(&a), Drain(&b));
        ASSERT_TRUE(whole.LookupExactAndPrefix(term, term, {}, &a_exact, &a_prefix));
        ASSERT_TRUE(narrowed->LookupExactAndPrefix(term, term, {}, &b_exact, &b_prefix));
        EXPECT_EQ(Drain(&a_exact), Drain(&b_exact));
        EXPECT_EQ(Drain(&a_prefix), Drain(&b_prefix));
      }
      for (size_t s = 0; s < heads.size(); ++s) {
        bool holds = false;
        for (const std::string& h : heads[s]) {
          // A shard may hold matching terms when one of the two strings begins with the other: "0"
          // covers "01", and "013" may be a term made from "01".
          holds = holds || h.compare(0, head.size(), head) == 0 ||
                  head.compare(0, h.size(), h) == 0;
        }
        // Whether a shard with the head's two digits holds the longer "013" depends on its
        // terms; the others never get a lookup.
        if (!holds) {
          EXPECT_EQ(asked[s].lookups, 0) << s;
        }
        // The first narrowing asks each shard once, however many lookups follow. The second asks
        // none, so the answer for a head has to be remembered between calls to Narrowed.
        EXPECT_EQ(asked[s].holds, round == 0 ? 1 : 0) << s;
      }
    }
  }
  bool holds = true;
  ASSERT_TRUE(narrowing.MayHoldTermsBeginningWith("33", &holds));
  EXPECT_TRUE(holds);
  // No head begins with "5". One shard holding the prefix is enough for true, but false needs all
  // of them to deny it.
  ASSERT_TRUE(narrowing.MayHoldTermsBeginningWith("5", &holds));
  EXPECT_FALSE(holds);
}

// A dictionary that counts the lookups it answers.
class CountingDictionary final : public TermDictionary {
 public:
  CountingDictionary(std::unique_ptr<TermDictionary> inner, int* lookups)
      : inner_(std::move(inner)), lookups_(lookups) {}
  bool Lookup(const std::string& key, std::string* completion, std::unique_ptr<MemBlock>* value,
              Status* error) const override {
    ++*lookups_;
    return inner_->Lookup(key, completion, value, error);
  }
  // Iteration is passed on uncounted: the tally covers Lookup and ReadValuePart only.
  std::unique_ptr<TermIterator> NewIterator(const std::string& prefix) const override {
    return inner_->NewIterator(prefix);
  }
  std::unique_ptr<MemBlock> ReadValuePart(const std::string& term, uint64_t offset,
                                          uint64_t length) const override {
    ++*lookups_;
    return inner_->ReadValuePart(term, offset, length);
  }

 private:
  std::unique_ptr<TermDictionary> inner_;
  int* lookups_;
};

// The index of `input` as shard `shard` over a counting dictionary, with the dictionary's
// summary or without one, and with its value directory or without one.
std::unique_ptr<InvertedIndex> OpenCounted(const IndexWriterInput& input, uint16_t shard,
                                           bool summarised, int* lookups,
                                           bool directed = false) {
  std::string file;
  EXPECT_TRUE(WriteInvertedIndex(input, &file).ok());
  InvertedIndexDescriptor descriptor;
  // Opening also fills the descriptor, which the section table below is built from.
  auto dictionary = OpenTermDictionary(MemoryByteSource::FromString(file), &descriptor);
  EXPECT_TRUE(dictionary.ok());
  auto table = BuildSectionTable(descriptor);
  EXPECT_TRUE(table.ok());
  if (!dictionary.ok() || !table.ok()) return nullptr;
  // Filled by the callback while the summary is built. Without a summary no callback runs, so
  // `directed` is of use only together with `summarised`.
  auto directory = std::make_shared<ValueDirectory>();
  const SectionTable& sections = *table.value();
  // Built on the bare dictionary, before it moves into the counting wrapper, so the reads made for
  // the summary are not counted.
  std::shared_ptr<const TermSummary> summary =
      summarised ? TermSummary::Build(*dictionary.value(),
                                      [&](const std::string& term, StringPiece value,
                                          int64_t position) {
                                        if (directed) {
                                          directory->Add(sections, term, value, position);
                                        }
                                      })
                 : nullptr;
  EXPECT_TRUE(!summarised || summary != nullptr);
  return std::make_unique<ShardInvertedIndex>(
      shard, std::move(table.value()),
      std::make_unique<CountingDictionary>(std::move(dictionary.value()), lookups),
      std::move(summary), directed ? std::move(directory) : nullptr);
}

// Shards of generated terms, each over its own letters and some shared ones: the index over
// summarised shards answers every lookup (stored terms, their prefixes, near misses, in every
// mode) exactly as the index over shards that ask their dictionaries always, and a shard
// summarised asks its dictionary for hardly any term it does not hold.
TEST(MultiShardIndexTest, SummarisedShardsAnswerAsTheirDictionaries) {
  // Shards 0 and 1 share "c", 0 and 3 share "a" and "b", and 2 and 3 share "z", so some keys lie
  // in or near several shards and others in one.
  const std::vector<std::string> alphabets = {"abc", "cde", "xyz", "abz"};
  std::mt19937 rng(11);
  std::vector<std::unique_ptr<InvertedIndex>> whole_shards, summarised_shards;
  std::vector<int> whole_lookups(alphabets.size()), summarised_lookups(alphabets.size());
  std::set<std::string> keys = {"", "q", "abcabcabcabcabcabcabc"};
  std::vector<std::set<std::string>> held(alphabets.size());
  for (size_t s = 0; s < alphabets.size(); ++s) {
    Generated g = Generate(static_cast<uint32_t>(s), s % 2 == 0, s < 2);
    IndexWriterInput input = g.input;
    input.terms.clear();
    // The generated terms spelt in this shard's letters, some made longer than the summary
    // keeps of a prefix.
    for (auto& [term, postings] : g.input.terms) {
      std::string spelt;
      // Letters are replaced one for one: in shard 1, "cab" is spelt "ecd". Only the terms are
      // respelt; their postings stay as generated.
      for (const char c : term) spelt += alphabets[s][c - 'a'];
      if (rng() % 5 == 0) spelt += std::string(TermSummary::kPrefixBytes, alphabets[s][0]);
      input.terms[spelt] = postings;
      held[s].insert(spelt);
    }
    for (const auto& [term, postings] : input.terms) {
      // The keys of all shards go into one set and are asked of all shards, so the terms of one
      // serve as misses for another.
      for (size_t n = 1; n <= term.size(); ++n) keys.insert(term.substr(0, n));
      keys.insert(term + "a");
      keys.insert(term + "q");
    }
    // Both indexes are opened from the same input and differ only in the summary, so any
    // difference in the answers comes from it.
    whole_shards.push_back(OpenCounted(input, s, false, &whole_lookups[s]));
    summarised_shards.push_back(OpenCounted(input, s, true, &summarised_lookups[s]));
  }
  MultiShardIndex whole(std::move(whole_shards));
  MultiShardIndex summarised(std::move(summarised_shards));
  const std::vector<std::vector<std::string>> filters = {{}, {"name", "rel"}};
  for (const std::string& key : keys) {
    SCOPED_TRACE(key);
    for (const auto& names : filters) {
      IndexLookupOutput a, b;
      ASSERT_TRUE(whole.LookupExact(key, names, &a));
      ASSERT_TRUE(summarised.LookupExact(key, names, &b));
      EXPECT_EQ(Drain(&a), Drain(&b));
      IndexLookupOutput c, d;
      ASSERT_TRUE(whole.LookupPrefix(key, names, &c));
      ASSERT_TRUE(summarised.LookupPrefix(key, names, &d));
      EXPECT_EQ(Drain(&c), Drain(&d));
      // The second prefix is the first half of the key, so both equal and different strings are
      // looked up together.
      for (const std::string& prefix : {key, key.substr(0, key.size() / 2)}) {
        IndexLookupOutput e_exact, e_prefix, f_exact, f_prefix;
        ASSERT_TRUE(whole.LookupExactAndPrefix(key, prefix, names, &e_exact, &e_prefix));
        ASSERT_TRUE(summarised.LookupExactAndPrefix(key, prefix, names, &f_exact, &f_prefix));
        EXPECT_EQ(Drain(&e_exact), Drain(&f_exact));
        EXPECT_EQ(Drain(&e_prefix), Drain(&f_prefix));
      }
    }
    // The two flags start out different, so they cannot agree by being left unset.
    bool whole_holds = false, summarised_holds = true;
    ASSERT_TRUE(whole.MayHoldTermsBeginningWith(key, &whole_holds));
    ASSERT_TRUE(summarised.MayHoldTermsBeginningWith(key, &summarised_holds));
    EXPECT_EQ(whole_holds, summarised_holds);
  }
  for (size_t s = 0; s < alphabets.size(); ++s) {
    // A lookup reaches all shards, so all counters start again, though only the one of shard s is
    // read in this round.
    std::fill(summarised_lookups.begin(), summarised_lookups.end(), 0);
    size_t absent = 0;
    for (const std::string& key : keys) {
      // Stored terms have to be read from the dictionary and would spoil the count of needless
      // lookups.
      if (key.empty() || held[s].count(key) > 0) continue;
      ++absent;
      IndexLookupOutput output;
      ASSERT_TRUE(summarised.LookupExact(key, {}, &output));
    }
    // Allows less than one dictionary lookup in 20 absent terms: with 400 of them, at most 19.
    EXPECT_LT(summarised_lookups[s] * 20, static_cast<int>(absent)) << s;
  }
}

// Everything an iterator tells: its size, then per posting the key and the attachments, and a
// clone's walk by SkipTo over every third key and past the end.
std::vector<std::string> Walk(PostingIterator* it) {
  // Taken before the first move, so the estimate comes from an iterator that has not walked yet.
  std::vector<std::string> told = {std::to_string(it->EstimatedSize())};
  Keys keys;
  for (; !it->done(); it->Next()) {
    PostingToken token;
    it->FillAttachments(&token);
    keys.push_back(it->key());
    told.push_back(std::to_string(it->key()) + " " + token.SerializeAsString());
  }
  std::unique_ptr<PostingIterator> clone = it->Clone();
  for (size_t i = 0; i < keys.size() && !clone->done(); i += 3) {
    // One past a key that was seen, so the clone must land on the key after it or be done.
    clone->SkipTo(keys[i] + 1);
    told.push_back(clone->done() ? "done" : std::to_string(clone->key()));
  }
  // The largest 64-bit number lies above all the keys used here, so the clone must end.
  clone->SkipTo(~uint64_t{0});
  told.push_back(clone->done() ? "done" : "not done");
  // A finished clone has to come back to its first posting. This needs a list that is not empty.
  clone->Reset();
  told.push_back(std::to_string(clone->key()) + " " + clone->DebugString());
  // Checked last, since a deferred list may be read only when the iterator moves, and a failure
  // then shows in the status.
  EXPECT_TRUE(it->status().ok());
  return told;
}

std::map<std::string, std::vector<std::string>> Walk(IndexLookupOutput* output) {
  std::map<std::string, std::vector<std::string>> out;
  for (auto& [name, it] : *output) out[name] = Walk(it.get());
  return out;
}

// Documents in ascending order at a fixed distance: Many(5, 200, 2) gives 5, 7, ... up to 403.
// Scores are sixteenths below 1, taken from the document number.
std::vector<PostingEntry> Many(uint32_t first, uint32_t count, uint32_t step) {
  std::vector<PostingEntry> entries;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t d = first + i * step;
    entries.push_back({d, static_cast<float>(d % 16) / 16.0f, {d + 1, d + 3}});
  }
  return entries;
}

// Shards holding long lists under terms of every shard (as house-number ranges are): the index
// with value directories answers every lookup as the index that reads every value, and its
// lookups of the long terms read nothing until an iterator moves inside a shard's lists, and
// then only that shard's. Completion sections of "plain" have attachment kinds other than
// their base's: both indexes read such lists with the base's codec.
TEST(MultiShardIndexTest, DeferredListsAnswerAsReadLists) {
  IndexWriterInput input;
  input.paged = true;
  input.sections = {{"name", std::nullopt, NAME_ATTACHMENT},
                    {"rel", std::nullopt, REL_ATTACHMENT},
                    {"plain", std::nullopt, NO_ATTACHMENT},
                    {"name_completion", std::string("name"), NAME_ATTACHMENT},
                    {"name_more", std::string("name"), NAME_ATTACHMENT},
                    {"orphan", std::string("missing"), NO_ATTACHMENT},
                    {"plain_named", std::string("plain"), NAME_ATTACHMENT},
                    {"plain_related", std::string("plain"), REL_ATTACHMENT}};
  for (int i = 0; i < 3; ++i) input.tiles.push_back({{i == 1, 12}, HitRank()});
  // "??" long in plain sections of two tiles and with completions, those of "plain" in the
  // tiles where "??" has no plain list; "1?" long with one completion per tile; "1" long with
  // two completion sections in one tile (merged, so read); "15" short.
  input.terms["??"] = {{{0, 0}, Many(1, 300, 3)}, {{2, 0}, Many(5, 200, 2)},
                       {{0, 1}, Many(2, 150, 5)}, {{1, 2}, Many(1, 400, 1)},
                       {{0, 3}, Many(1, 100, 7)}, {{2, 3}, Many(3, 90, 4)},
                       {{1, 5}, Many(1, 80, 2)}, {{0, 6}, Many(2, 120, 3)},
                       {{2, 7}, Many(1, 110, 2)}};
  input.terms["1?"] = {{{0, 0}, Many(7, 120, 6)}, {{1, 3}, Many(2, 150, 3)},
                       {{2, 3}, Many(4, 160, 2)}};
  input.terms["1"] = {{{0, 2}, Many(1, 300, 2)}, {{1, 3}, Many(1, 100, 3)},
                      {{1, 4}, Many(2, 100, 3)}};
  input.terms["15"] = {{{0, 0}, Docs({3, 9})}, {{1, 2}, Docs({4})}};
  // Gives "1?" a longer term, so a prefix lookup of it has a stored term to consider beside the
  // completion lists.
  input.terms["1?x"] = {{{2, 0}, Docs({8})}};
  std::vector<std::unique_ptr<InvertedIndex>> read_shards, deferred_shards;
  std::vector<int> read_lookups(3), deferred_lookups(3);
  for (uint16_t s = 0; s < 3; ++s) {
    // Both variants have summaries; only the value directory differs, so the comparison isolates
    // deferring.
    read_shards.push_back(OpenCounted(input, s, true, &read_lookups[s]));
    deferred_shards.push_back(OpenCounted(input, s, true, &deferred_lookups[s], true));
  }
  MultiShardIndex read(std::move(read_shards));
  MultiShardIndex deferred(std::move(deferred_shards));
  const std::vector<std::vector<std::string>> filters = {{}, {"name", "plain"}, {"rel"}};
  // Beside the stored terms, "?" is only a prefix and "2" matches nothing.
  for (const char* key_text : {"??", "?", "1?", "1", "15", "1?x", "2"}) {
    const std::string key = key_text;
    SCOPED_TRACE(key);
    for (const auto& names : filters) {
      IndexLookupOutput a, b;
      ASSERT_TRUE(read.LookupExact(key, names, &a));
      ASSERT_TRUE(deferred.LookupExact(key, names, &b));
      // Walk is used in place of Drain so that estimates, attachments, skips and names are
      // compared too, not just the keys.
      EXPECT_EQ(Walk(&a), Walk(&b));
      IndexLookupOutput c, d;
      ASSERT_TRUE(read.LookupPrefix(key, names, &c));
      ASSERT_TRUE(deferred.LookupPrefix(key, names, &d));
      EXPECT_EQ(Walk(&c), Walk(&d));
      for (const std::string& prefix : {key, std::string("1")}) {
        IndexLookupOutput e_exact, e_prefix, f_exact, f_prefix;
        ASSERT_TRUE(read.LookupExactAndPrefix(key, prefix, names, &e_exact, &e_prefix));
        ASSERT_TRUE(deferred.LookupExactAndPrefix(key, prefix, names, &f_exact, &f_prefix));
        EXPECT_EQ(Walk(&e_exact), Walk(&f_exact));
        EXPECT_EQ(Walk(&e_prefix), Walk(&f_prefix));
      }
    }
  }

  // A lookup of "??" reads no shard; a skip into shard 2 reads shard 2's value alone, once for
  // the iterator and its clones.
  std::fill(deferred_lookups.begin(), deferred_lookups.end(), 0);
  IndexLookupOutput output;
  ASSERT_TRUE(deferred.LookupExact("??", {"plain"}, &output));
  ASSERT_EQ(output.size(), 1u);
  PostingIterator* plain = output[0].second.get();
  // The first key and the size must be known without reading a value: the counts are still 0 after
  // both calls.
  EXPECT_EQ(plain->key(), Key(0, 1, 1));
  EXPECT_EQ(plain->EstimatedSize(), 3u * 400);
  EXPECT_EQ(deferred_lookups, std::vector<int>({0, 0, 0}));
  plain->SkipTo(Key(2, 1, 17));
  ASSERT_FALSE(plain->done());
  EXPECT_EQ(plain->key(), Key(2, 1, 17));
  std::unique_ptr<PostingIterator> clone = plain->Clone();
  // The clone moves within the same shard and shares the value that has been read, so the count
  // below stays at 1.
  clone->SkipTo(Key(2, 1, 30));
  EXPECT_EQ(clone->key(), Key(2, 1, 30));
  EXPECT_EQ(deferred_lookups, std::vector<int>({0, 0, 1}));
  // Its completion lists of another kind than their base's are deferred as well.
  IndexLookupOutput completions;
  ASSERT_TRUE(deferred.LookupPrefix("??", {"plain"}, &completions));
  ASSERT_EQ(completions.size(), 1u);
  // Section 6 holds 120 documents and section 7 holds 110, in each of the three shards: 690 in
  // all.
  EXPECT_EQ(completions[0].second->EstimatedSize(), 3u * (120 + 110));
  EXPECT_EQ(deferred_lookups, std::vector<int>({0, 0, 1}));
  // The short term is read as before.
  IndexLookupOutput short_output;
  ASSERT_TRUE(deferred.LookupExact("15", {}, &short_output));
  // "15" costs one read in each shard on top of the earlier {0, 0, 1}.
  EXPECT_EQ(deferred_lookups, std::vector<int>({1, 1, 2}));
}

TEST(SeqMatcherTest, PassesOverEmptyChildren) {
  IndexWriterInput input = SmallInput(false);
  input.terms["a"] = {{{0, 2}, Docs({1, 2})}};
  input.terms["b"] = {{{1, 2}, Docs({5})}};
  auto index = Open(input, 0);
  std::vector<std::unique_ptr<PostingIterator>> children;
  for (const char* term : {"a", "b"}) {
    IndexLookupOutput output;
    ASSERT_TRUE(index->LookupExact(term, {}, &output));
    children.push_back(std::move(output[0].second));
  }
  children.insert(children.begin() + 1, children[0]->Clone());
  // This child is handed over at its end. Its postings still appear in the result below, so the
  // sequence must rewind a child before playing it.
  children[1]->SkipTo(~uint64_t{0});
  // An empty child between the others, and a named sequence.
  auto empty = std::make_unique<SeqMatcher>(std::vector<std::unique_ptr<PostingIterator>>(), "");
  children.insert(children.begin() + 1, std::move(empty));
  SeqMatcher seq(std::move(children), "mine");
  // A name given to the sequence replaces the default text "SEQ(...)".
  EXPECT_EQ(seq.DebugString(), "mine");
  // The children are played one after another, neither sorted nor freed of repeats, so the keys of
  // "a" come twice. Keeping the order is up to whoever supplies the children.
  EXPECT_EQ(Drain(&seq), (Keys{Key(0, 0, 1), Key(0, 0, 2), Key(0, 0, 1), Key(0, 0, 2),
                               Key(0, 1, 5)}));
  // Without children the sequence is done from the start.
  SeqMatcher none({}, "");
  EXPECT_TRUE(none.done());
}

}  // namespace
}  // namespace zud
