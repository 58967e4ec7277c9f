/*
 * Builds the index-names field of a feature: terms are collected with the names that hold them,
 * sorted in term order, written as a trie and followed by one entry per term. The trie carries no
 * text, only bit counts, and it depends on the sort: WriteTrie compares neighbours alone and
 * splits a range at one bit.
 */
#include "offline/search/testing/index_names_writer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/logging.h"
#include "offline/search/index/bit_writer.h"
#include "offline/search/index/interpolative_set.h"

namespace zud {

namespace {

// Length in bits of the common prefix of two terms.
uint64_t CommonBits(const std::string& a, const std::string& b) {
  // For "ab" and "ac" the second bytes have xor 1, whose clz is 31, so the result is 8 + 31 - 24 =
  // 15 bits. When one term begins the other, it is the shorter one's length in bits.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto x = static_cast<uint8_t>(a[i] ^ b[i]);
    if (x != 0) return 8 * i + static_cast<uint64_t>(__builtin_clz(x) - 24);
  }
  return 8 * n;
}

uint32_t Bit(const std::string& term, uint64_t i) {
  return (static_cast<uint8_t>(term[i / 8]) >> (7 - i % 8)) & 1;
}

// Writes the subtree of the sorted terms [lo, hi) whose node lies at bit position p.
void WriteTrie(const std::vector<IndexNameEntry>& terms, size_t lo, size_t hi, uint64_t p,
               BitWriter* out) {
  if (hi - lo == 1) {
    out->WriteGamma(1);
    return;
  }
  uint64_t common = UINT64_MAX;
  for (size_t i = lo; i + 1 < hi; ++i) {
    common = std::min(common, CommonBits(terms[i].term, terms[i + 1].term));
  }
  // In term order a term that begins every other one comes last.
  const std::string& last = terms[hi - 1].term;
  if (8 * last.size() == common) {
    const uint64_t b = last.size();
    out->WriteGamma(2);
    // The length is given in whole bytes past p, plus 1 because a gamma code cannot hold 0: with p
    // = 9 and a 3 byte term it is 3 - 2 + 1 = 2.
    out->WriteGamma(static_cast<uint32_t>(b - (p + 7) / 8 + 1));
    WriteTrie(terms, lo, hi - 1, 8 * b, out);
    return;
  }
  // Codes 1 and 2 are taken, so a branch starts at 3. For "a" and "c" at p = 0 the common part is
  // 6 bits and the code 9. No term ends at the branch bit, since it would begin all the others and
  // was handled above, so Bit stays inside each term.
  out->WriteGamma(static_cast<uint32_t>(common - p + 3));
  size_t split = lo;
  while (split < hi && Bit(terms[split].term, common) == 0) ++split;
  WriteTrie(terms, lo, split, common + 1, out);
  WriteTrie(terms, split, hi, common + 1, out);
}

}  // namespace

bool TermOrderLess(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<uint8_t>(a[i]) < static_cast<uint8_t>(b[i]);
  }
  // So "ab" comes before "a", the reverse of std::string order, and IndexNameEntries has to sort
  // again what its map delivers.
  return a.size() > b.size();
}

std::vector<IndexNameEntry> IndexNameEntries(const std::vector<std::vector<std::string>>& names,
                                             const std::map<std::string, float>& hit_ranks) {
  std::map<std::string, IndexNameEntry> by_term;
  for (size_t i = 0; i < names.size(); ++i) {
    for (const std::string& term : names[i]) {
      IndexNameEntry& entry = by_term[term];
      entry.term = term;
      const auto rank = hit_ranks.find(term);
      entry.hit_rank = rank == hit_ranks.end() ? 1.0f : rank->second;
      entry.names.insert(static_cast<uint32_t>(i));
    }
  }
  std::vector<IndexNameEntry> entries;
  for (auto& [term, entry] : by_term) entries.push_back(std::move(entry));
  std::sort(entries.begin(), entries.end(), [](const IndexNameEntry& a, const IndexNameEntry& b) {
    return TermOrderLess(a.term, b.term);
  });
  return entries;
}

std::string WriteIndexNames(std::vector<IndexNameEntry> entries, const HitRankCoder& hit_ranks) {
  std::string field;
  if (entries.empty()) return field;
  std::sort(entries.begin(), entries.end(), [](const IndexNameEntry& a, const IndexNameEntry& b) {
    return TermOrderLess(a.term, b.term);
  });
  BitWriter out;
  WriteTrie(entries, 0, entries.size(), 0, &out);
  // The entries do not repeat their terms, so they must follow in the order the trie was written
  // from.
  for (const IndexNameEntry& entry : entries) {
    CHECK(!entry.names.empty()) << "a stored term belongs to at least one name";
    hit_ranks.Encode(entry.hit_rank, &out);
    out.WriteGamma(1);
    const std::vector<uint32_t> names(entry.names.begin(), entry.names.end());
    EncodeGammaIntegerSet(names.data(), names.size(), &out);
  }
  out.Flush(&field);
  return field;
}

}  // namespace zud
