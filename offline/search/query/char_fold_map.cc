/*
 * Folds single code points through a chained hash map filled from a table that is computed at
 * compile time. Get() inserts that table into one shared map on its first call and hands out the
 * same object afterwards. Chains are lists of indices into nodes_, and heads_ holds where each one
 * starts. Nodes are only appended and keep their index, so growing the map just relinks them.
 * Insert may replace heads_, so it must not run beside other calls on the same map.
 */
#include "offline/search/query/char_fold_map.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace zud {
namespace {

// The bucket counts a map may have.
constexpr uint32_t kPrimes[] = {
    53u,        97u,        193u,       389u,       769u,        1543u,       3079u,
    6151u,      12289u,     24593u,     49157u,     98317u,      196613u,     393241u,
    786433u,    1572869u,   3145739u,   6291469u,   12582917u,   25165843u,   50331653u,
    100663319u, 201326611u, 402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u};

// The smallest prime of the list that is at least n (the largest one past its end).
size_t NextPrime(size_t n) {
  // The search needs kPrimes in ascending order. A request for 100 passes over 53 and 97 and gives
  // 193, while 97 itself gives 97.
  const uint32_t* p = std::lower_bound(std::begin(kPrimes), std::end(kPrimes), n);
  return p == std::end(kPrimes) ? kPrimes[std::size(kPrimes) - 1] : *p;
}

struct FoldPair {
  uint32_t from;
  uint32_t to;
};

constexpr uint32_t kFirstHiragana = 0x3041;
// The katakana letter of each hiragana letter U+3041..U+3096, eight to a row.
constexpr uint32_t kKatakanaOfHiragana[] = {
    0x30A2, 0x30A2, 0x30A4, 0x30A4, 0x30A6, 0x30A6, 0x30A8, 0x30A8,  // U+3041
    0x30AA, 0x30AA, 0x30AB, 0x30AB, 0x30AD, 0x30AD, 0x30AF, 0x30AF,  // U+3049
    0x30B1, 0x30B1, 0x30B3, 0x30B3, 0x30B5, 0x30B5, 0x30B7, 0x30B7,  // U+3051
    0x30B9, 0x30B9, 0x30BB, 0x30BB, 0x30BD, 0x30BD, 0x30BF, 0x30BF,  // U+3059
    0x30C1, 0x30C1, 0x30C4, 0x30C4, 0x30C4, 0x30C6, 0x30C6, 0x30C8,  // U+3061
    0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30CF,  // U+3069
    0x30CF, 0x30D2, 0x30D2, 0x30D2, 0x30D5, 0x30D5, 0x30D5, 0x30D8,  // U+3071
    0x30D8, 0x30D8, 0x30DB, 0x30DB, 0x30DB, 0x30DE, 0x30DF, 0x30E0,  // U+3079
    0x30E1, 0x30E2, 0x30E4, 0x30E4, 0x30E6, 0x30E6, 0x30E8, 0x30E8,  // U+3081
    0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30EF, 0x30F0,  // U+3089
    0x30F1, 0x30F2, 0x30F3, 0x30F4, 0x30AB, 0x30B1,  // U+3091
};
constexpr uint32_t kFirstFullWidth = 0xFF01;
constexpr uint32_t kLastFullWidth = 0xFF5E;
constexpr uint32_t kFullWidthOffset = 0xFEE0;  // full-width form minus its ASCII character
constexpr uint32_t kRightSingleQuotationMark = 0x2019;

// 86 hiragana letters, 94 full-width forms and the quotation mark make 181 entries; this sum must
// stay equal to the number of pairs MakeFoldTable() writes.
constexpr size_t kFoldEntries =
    std::size(kKatakanaOfHiragana) + (kLastFullWidth - kFirstFullWidth + 1) + 1;
static_assert(kFoldEntries == 181);

// The map's contents in insertion order: hiragana, full-width forms, the quotation mark.
constexpr std::array<FoldPair, kFoldEntries> MakeFoldTable() {
  std::array<FoldPair, kFoldEntries> table{};
  size_t n = 0;
  for (size_t i = 0; i < std::size(kKatakanaOfHiragana); ++i) {
    table[n++] = {kFirstHiragana + static_cast<uint32_t>(i), kKatakanaOfHiragana[i]};
  }
  for (uint32_t c = kFirstFullWidth; c <= kLastFullWidth; ++c) {
    // U+FF21 gives 0xFF21 - 0xFEE0 = 0x41, the letter A.
    table[n++] = {c, c - kFullWidthOffset};
  }
  table[n++] = {kRightSingleQuotationMark, '\''};
  return table;
}
constexpr std::array<FoldPair, kFoldEntries> kFoldTable = MakeFoldTable();

// Rounds up to 193 buckets, more than the 181 entries, so filling the shared map never rehashes.
constexpr size_t kInitialBuckets = 100;

}  // namespace

const CharFoldMap& CharFoldMap::Get() {
  static const CharFoldMap map = [] {
    CharFoldMap built(kInitialBuckets);
    for (const FoldPair& pair : kFoldTable) built.Insert(pair.from, pair.to);
    return built;
  }();
  return map;
}

CharFoldMap::CharFoldMap(size_t buckets) : heads_(NextPrime(buckets), kNone) {}

void CharFoldMap::Insert(uint32_t key, uint32_t value) {
  if (nodes_.size() + 1 > heads_.size()) Rehash(NextPrime(nodes_.size() + 1));
  if (Find(key).has_value()) return;
  // Taken after the possible Rehash, which replaces heads_ and would leave an earlier reference
  // dangling.
  int32_t& head = heads_[key % heads_.size()];
  nodes_.push_back({head, key, value});
  head = static_cast<int32_t>(nodes_.size() - 1);
}

std::optional<uint32_t> CharFoldMap::Find(uint32_t code_point) const {
  for (int32_t i = heads_[code_point % heads_.size()]; i != kNone; i = nodes_[i].next) {
    if (nodes_[i].key == code_point) return nodes_[i].value;
  }
  return std::nullopt;
}

void CharFoldMap::Rehash(size_t buckets) {
  // At the end of the prime list NextPrime() gives the current count again; the map then keeps its
  // buckets and the chains grow longer.
  if (buckets <= heads_.size()) return;
  std::vector<int32_t> heads(buckets, kNone);
  for (int32_t old_head : heads_) {
    for (int32_t i = old_head; i != kNone;) {
      // Saved first, because the node's link is overwritten when it is pushed onto its new chain.
      int32_t next = nodes_[i].next;
      int32_t& head = heads[nodes_[i].key % buckets];
      nodes_[i].next = head;
      head = i;
      i = next;
    }
  }
  heads_ = std::move(heads);
}

}  // namespace zud
