#include "offline/search/index/term_summary.h"

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/memory_byte_source.h"
#include "offline/search/index/labelled_trie_dictionary.h"
#include "offline/search/index/paged_dictionary.h"
#include "offline/search/testing/term_dictionary_writer.h"

namespace zud {
namespace {

using Terms = std::map<std::string, std::string>;

// Terms over a small alphabet, so that they share prefixes, some longer than the prefixes the
// summary keeps, some prefixes of others, and one with a zero byte and one with a high byte.
Terms MakeTerms(size_t count, uint32_t seed) {
  std::mt19937 rng(seed);
  Terms terms;
  while (terms.size() < count) {
    std::string term;
    const size_t length = 1 + rng() % 24;
    for (size_t i = 0; i < length; ++i) term += static_cast<char>('a' + rng() % 4);
    terms[term] = "v";
  }
  terms[std::string("ab\0c", 4)] = "zero";
  terms["\xff\xfe"] = "high";
  return terms;
}

// What a dictionary of `terms` holds, from the terms alone.
bool Holds(const Terms& terms, const std::string& term) { return terms.count(term) > 0; }
bool Begins(const Terms& terms, const std::string& prefix) {
  auto it = terms.lower_bound(prefix);
  return it != terms.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

// Every summary, however it was built, must say "maybe" for everything the dictionary holds
// and "no" for nearly everything else.
void ExpectSummarises(const TermSummary& summary, const Terms& terms) {
  std::set<std::string> prefixes;
  for (const auto& [term, value] : terms) {
    EXPECT_TRUE(summary.MayHoldTerm(term)) << term;
    for (size_t n = 0; n <= term.size(); ++n) {
      EXPECT_TRUE(summary.MayHoldPrefix(term.substr(0, n))) << term.substr(0, n);
      prefixes.insert(term.substr(0, n));
    }
  }
  // Strings near the stored ones: extended by one byte, cut by one, one byte changed.
  std::mt19937 rng(5);
  size_t absent_terms = 0, false_terms = 0, absent_prefixes = 0, false_prefixes = 0;
  for (const auto& [term, value] : terms) {
    std::vector<std::string> near = {term + "e", term.substr(0, term.size() - 1), term};
    near[2][rng() % term.size()] = 'f';
    for (const std::string& s : near) {
      if (!Holds(terms, s)) {
        ++absent_terms;
        false_terms += summary.MayHoldTerm(s) ? 1 : 0;
      }
      if (!Begins(terms, s)) {
        ++absent_prefixes;
        // A string no term begins with has prefixes some term may begin with, but the summary
        // keeps only the first kPrefixBytes bytes: count only those it can tell apart.
        if (s.size() <= TermSummary::kPrefixBytes) {
          false_prefixes += summary.MayHoldPrefix(s) ? 1 : 0;
        }
      }
    }
  }
  ASSERT_GT(absent_terms, 1000u);
  ASSERT_GT(absent_prefixes, 1000u);
  EXPECT_LT(false_terms * 20, absent_terms) << false_terms << " of " << absent_terms;
  EXPECT_LT(false_prefixes * 20, absent_prefixes) << false_prefixes << " of " << absent_prefixes;
}

TEST(TermSummaryTest, NeverRulesOutAStoredTermOrPrefix) {
  for (const size_t count : {1u, 40u, 3000u}) {
    SCOPED_TRACE(count);
    const Terms terms = MakeTerms(count, static_cast<uint32_t>(count));
    std::vector<std::string> list;
    for (const auto& [term, value] : terms) list.push_back(term);

    auto trie =
        OpenLabelledTrieDictionary(std::make_unique<StringMemBlock>(WriteLabelledTrie(terms)));
    ASSERT_TRUE(trie.ok());
    const std::unique_ptr<TermSummary> from_trie = TermSummary::Build(*trie.value());
    const std::unique_ptr<TermDictionary> paged = OpenPagedDictionary(MemoryByteSource::FromString(
        WritePagedDictionary(terms, 5, PagedLevelsFor(terms.size(), 5))));
    ASSERT_NE(paged, nullptr);
    const std::unique_ptr<TermSummary> from_pages = TermSummary::Build(*paged);
    const std::unique_ptr<TermSummary> from_list = TermSummary::FromTerms(list);
    for (const TermSummary* summary : {from_trie.get(), from_pages.get(), from_list.get()}) {
      ASSERT_NE(summary, nullptr);
      if (count >= 3000) {
        ExpectSummarises(*summary, terms);
      } else {
        for (const auto& [term, value] : terms) {
          EXPECT_TRUE(summary->MayHoldTerm(term));
          EXPECT_TRUE(summary->MayHoldPrefix(term));
        }
      }
    }
    // One pass counts each distinct prefix once, as the list of terms does when it has no
    // shared prefixes to skip: never more entries.
    EXPECT_EQ(from_trie->entries(), from_pages->entries());
    EXPECT_LE(from_pages->entries(), from_list->entries());
  }
}

TEST(TermSummaryTest, TellsTermsFromPrefixesAndKeepsLongPrefixesByTheirHead) {
  const std::string long_term(TermSummary::kPrefixBytes + 8, 'q');
  const std::unique_ptr<TermSummary> summary = TermSummary::FromTerms({"abc", long_term});
  EXPECT_TRUE(summary->MayHoldPrefix(""));
  EXPECT_TRUE(summary->MayHoldPrefix("ab"));
  EXPECT_TRUE(summary->MayHoldTerm("abc"));
  // "ab" begins a term but is none; a prefix past the kept bytes is judged by its head.
  EXPECT_FALSE(summary->MayHoldTerm("ab"));
  EXPECT_TRUE(summary->MayHoldPrefix(long_term + "anything"));
  EXPECT_TRUE(summary->MayHoldTerm(long_term));
  EXPECT_FALSE(summary->MayHoldTerm(long_term + "q"));
  EXPECT_FALSE(summary->MayHoldPrefix("b"));
}

TEST(TermSummaryTest, DamagedDictionaryGivesNoSummary) {
  Terms terms = MakeTerms(200, 9);
  std::string region = WritePagedDictionary(terms, 4, PagedLevelsFor(terms.size(), 4));
  // A byte early in the region lies in the first leaf blocks; flipping bits there breaks an
  // entry stream or a pointer, which the walk meets.
  bool damaged_somewhere = false;
  for (size_t at = 0; at < 64 && at < region.size(); ++at) {
    std::string bad = region;
    bad[at] = static_cast<char>(bad[at] ^ 0xff);
    const std::unique_ptr<TermDictionary> dictionary =
        OpenPagedDictionary(MemoryByteSource::FromString(bad));
    if (dictionary == nullptr) continue;
    std::unique_ptr<TermIterator> walk = dictionary->NewIterator("");
    bool walk_damaged = walk == nullptr;
    if (walk != nullptr) {
      while (!walk->done()) walk->Next();
      walk_damaged = !walk->status().ok();
    }
    EXPECT_EQ(TermSummary::Build(*dictionary) == nullptr, walk_damaged) << at;
    damaged_somewhere = damaged_somewhere || walk_damaged;
  }
  EXPECT_TRUE(damaged_somewhere);
}

}  // namespace
}  // namespace zud
