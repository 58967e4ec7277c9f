#include "offline/search/index/index_names_reader.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/index/bit_reader.h"
#include "offline/search/index/bit_writer.h"
#include "offline/search/index/hit_rank_coder.h"
#include "offline/search/testing/exact_bytes.h"
#include "offline/search/testing/index_names_writer.h"

namespace zud {
namespace {

std::unique_ptr<MinFixedHitRankCoder> Coder(int bits) {
  MinFixedHitRankCoder::MinFixed format;
  format.set_bits(bits);
  return MinFixedHitRankCoder::Create(format).ValueOrDie();
}

std::unique_ptr<IndexNamesReader> Reader(int bits) {
  return std::make_unique<IndexNamesReader>(Coder(bits));
}

// The rank a coder gives back for `score`.
float Stored(const MinFixedHitRankCoder& coder, float score) {
  BitWriter writer;
  coder.Encode(score, &writer);
  std::string bytes;
  writer.Flush(&bytes);
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  BitReader reader(p, p + bytes.size());
  return coder.Decode(&reader);
}

std::string Gammas(const std::vector<uint32_t>& codes) {
  BitWriter writer;
  for (uint32_t g : codes) writer.WriteGamma(g);
  std::string bytes;
  writer.Flush(&bytes);
  return bytes;
}

struct WalkCase {
  const char* name;
  std::vector<uint32_t> trie;  // gamma codes of the nodes in pre-order
  std::string term;
  uint32_t exact;
  std::pair<uint32_t, uint32_t> prefix;
};

// Hand-made tries: each walk must consume the whole trie and land on the same ranks.
TEST(IndexNamesWalkTest, RanksOfHandMadeTries) {
  const WalkCase cases[] = {
      // One leaf: every term, stored or not, takes rank 0.
      {"leaf_absent_term", {1}, "zz", 0, {0, 1}},
      {"leaf_empty_term", {1}, "", 0, {0, 1}},
      // {"ab", "a"}: a term-end node (b = 1, d = 2) over the leaf "ab".
      {"term_end_own_term_after_subtree", {2, 2, 1}, "a", 1, {0, 2}},
      {"term_end_longer_term", {2, 2, 1}, "ab", 0, {0, 1}},
      // {"ab", "ac"} branch at bit 15 (g = 18): "a" has no byte 1.
      {"query_shorter_than_branch_byte", {18, 1, 1}, "a", 0, {0, 2}},
      {"branch_right", {18, 1, 1}, "ac", 1, {1, 2}},
      {"branch_left", {18, 1, 1}, "ab", 0, {0, 1}},
      // {0x01, 0x41, 0xC1}: bit 0 splits 0xC1 off, bit 1 splits 0x41 from 0x01. The first bit
      // of "A" is 0 and its second 1, so "A" sits in the right leaf of the left subtree.
      {"bit_order_of_A", {3, 3, 1, 1, 1}, "A", 1, {1, 2}},
      {"bit_order_high_bit", {3, 3, 1, 1, 1}, "\xC1", 2, {2, 3}},
      // A term-end node inside a branch: {"ab", "a", "b"}: branch at bit 6 (g = 9), left a
      // term-end node at p = 7 (b = 1, d = 1) over "ab", right the leaf "b".
      {"term_end_under_branch", {9, 2, 1, 1, 1}, "a", 1, {0, 2}},
      {"right_of_term_end", {9, 2, 1, 1, 1}, "b", 2, {2, 3}},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ExactBytes bytes(Gammas(c.trie));
    const auto* term = reinterpret_cast<const uint8_t*>(c.term.data());
    BitReader exact(bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(IndexNamesReader::ExactRank(term, c.term.size(), 0, exact), c.exact);
    BitReader prefix(bytes.data(), bytes.data() + bytes.size());
    EXPECT_EQ(IndexNamesReader::PrefixRanks(term, c.term.size(), 0, prefix), c.prefix);
    BitReader count(bytes.data(), bytes.data() + bytes.size());
    IndexNamesReader::CountSubtree(count);
    // Every walk ends where the trie ends.
    EXPECT_FALSE(exact.overrun());
    EXPECT_EQ(exact.BitOffsetFrom(bytes.data()), count.BitOffsetFrom(bytes.data()));
    EXPECT_EQ(prefix.BitOffsetFrom(bytes.data()), count.BitOffsetFrom(bytes.data()));
  }
}

TEST(IndexNamesWriterTest, WritesTheTrieOfHandMadeCases) {
  const auto coder = Coder(0);
  const auto trie_of = [&](std::vector<std::string> terms) {
    std::vector<IndexNameEntry> entries;
    for (std::string& t : terms) entries.push_back({std::move(t), 1.0f, {0}});
    return WriteIndexNames(entries, *coder);
  };
  // The trie followed by one entry per term: bit 1 (the top step), gamma(1), gamma(1), gamma(1).
  const auto with_entries = [](std::vector<uint32_t> trie, int terms) {
    BitWriter writer;
    for (uint32_t g : trie) writer.WriteGamma(g);
    for (int i = 0; i < terms; ++i) {
      writer.WriteBits(1, 1);
      for (int j = 0; j < 3; ++j) writer.WriteGamma(1);
    }
    std::string bytes;
    writer.Flush(&bytes);
    return bytes;
  };
  EXPECT_EQ(trie_of({"a", "ab"}), with_entries({2, 2, 1}, 2));
  EXPECT_EQ(trie_of({"ac", "ab"}), with_entries({18, 1, 1}, 2));
  EXPECT_EQ(trie_of({"A", "\x01", "\xC1"}), with_entries({3, 3, 1, 1, 1}, 3));
  EXPECT_EQ(trie_of({"b", "a", "ab"}), with_entries({9, 2, 1, 1, 1}, 3));
  EXPECT_EQ(trie_of({}), "");
}

// Name sets with shared prefixes, terms that begin other terms and bytes above 0x7F.
std::vector<std::vector<std::string>> RandomNames(std::mt19937* rng) {
  static const char* const kStems[] = {"", "a", "ab", "st", "str", "\xC3\xA9", "\x7F"};
  static const char kTails[] = {'a', 'b', 'r', 'e', '\x80', '\xFF', '\x01'};
  std::uniform_int_distribution<int> count(1, 12);
  std::vector<std::vector<std::string>> names(count(*rng));
  for (auto& terms : names) {
    const int n = std::uniform_int_distribution<int>(1, 4)(*rng);
    for (int i = 0; i < n; ++i) {
      std::string term = kStems[std::uniform_int_distribution<int>(0, 6)(*rng)];
      const int tail = std::uniform_int_distribution<int>(0, 3)(*rng);
      for (int j = 0; j < tail; ++j) term += kTails[std::uniform_int_distribution<int>(0, 6)(*rng)];
      terms.push_back(term);
    }
  }
  return names;
}

std::vector<NameHit> HitsOf(const IndexNameEntry& entry, const MinFixedHitRankCoder& coder) {
  std::vector<NameHit> hits;
  for (uint32_t name : entry.names) hits.push_back({name, Stored(coder, entry.hit_rank)});
  return hits;
}

TEST(IndexNamesReaderTest, RandomNameSetsRoundTrip) {
  std::mt19937 rng(56);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const int bits = round % 5;
    const auto coder = Coder(bits);
    const auto reader = Reader(bits);
    const auto names = RandomNames(&rng);
    std::map<std::string, float> ranks;
    for (const auto& terms : names) {
      for (const std::string& t : terms) {
        ranks[t] = std::uniform_real_distribution<float>(0.4f, 1.0f)(rng);
      }
    }
    const std::vector<IndexNameEntry> entries = IndexNameEntries(names, ranks);
    const ExactBytes field(WriteIndexNames(entries, *coder));
    for (size_t rank = 0; rank < entries.size(); ++rank) {
      const std::string& term = entries[rank].term;
      BitReader walk(field.data(), field.data() + field.size());
      EXPECT_EQ(IndexNamesReader::ExactRank(reinterpret_cast<const uint8_t*>(term.data()),
                                            term.size(), 0, walk),
                rank);
      auto hits = reader->Lookup(field.data(), field.size(), {term, false});
      ASSERT_TRUE(hits.ok());
      EXPECT_EQ(hits.value(), HitsOf(entries[rank], *coder)) << "term " << term;
    }
    // Every prefix of a stored term, the empty one included.
    std::set<std::string> prefixes;
    for (const IndexNameEntry& e : entries) {
      for (size_t n = 0; n <= e.term.size(); ++n) prefixes.insert(e.term.substr(0, n));
    }
    for (const std::string& prefix : prefixes) {
      std::vector<NameHit> expected;
      for (const IndexNameEntry& e : entries) {
        if (e.term.compare(0, prefix.size(), prefix) != 0) continue;
        for (const NameHit& h : HitsOf(e, *coder)) expected.push_back(h);
      }
      auto hits = reader->Lookup(field.data(), field.size(), {prefix, true});
      ASSERT_TRUE(hits.ok());
      EXPECT_EQ(hits.value(), expected) << "prefix " << prefix;
    }
  }
}

TEST(IndexNamesReaderTest, EmptyFieldHasNoHits) {
  auto hits = Reader(3)->Lookup(nullptr, 0, {"a", true});
  ASSERT_TRUE(hits.ok());
  EXPECT_TRUE(hits.value().empty());
}

TEST(IndexNamesReaderTest, RejectsFieldsCutShort) {
  const auto coder = Coder(4);
  const auto reader = Reader(4);
  const std::string full = WriteIndexNames(
      IndexNameEntries({{"main", "street"}, {"main", "st"}, {"market"}}, {{"st", 0.7f}}), *coder);
  ASSERT_TRUE(reader->Lookup(reinterpret_cast<const uint8_t*>(full.data()), full.size(),
                             {"", true}).ok());
  for (size_t n = 1; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    const ExactBytes cut(full.substr(0, n));
    // The empty prefix asks for every entry, up to the field's last bit.
    auto hits = reader->Lookup(cut.data(), cut.size(), {"", true});
    EXPECT_EQ(hits.canonical_code(), 2);
  }
}

TEST(IndexNamesReaderTest, RejectsMalformedFields) {
  struct Case {
    const char* name;
    std::vector<uint32_t> gammas;
  };
  const Case cases[] = {
      // A leaf whose entry's set claims 2^31 consecutive name indexes in a few bits.
      {"dense_name_set", {1, /*hit rank bit 1, skipped code*/ 1, 1, 1u << 31, 1, 1}},
      // 5000 nested branches, then nothing: no leaf ever closes them.
      {"deep_unclosed_branches", std::vector<uint32_t>(5000, 3)},
      // A leaf without its entry.
      {"missing_entry", {1}},
  };
  const auto reader = Reader(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExactBytes field(Gammas(c.gammas));
    for (bool prefix : {false, true}) {
      EXPECT_EQ(reader->Lookup(field.data(), field.size(), {std::string(9000, '\0'), prefix})
                    .canonical_code(),
                2);
    }
  }
}

}  // namespace
}  // namespace zud
