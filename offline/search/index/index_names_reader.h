// IndexNamesReader: the decoder of a feature's index-names field, which relates the terms of
// the feature's names to the names that hold them, each with a hit rank.
//
// The field is one bit stream: a keyless binary trie over the stored terms, then one entry per
// term in rank order.
//
//   +---------------------------------+------------+------------+-----+
//   | trie nodes in pre-order         | entry of   | entry of   | ... |
//   | (node, left subtree, right)     | rank 0     | rank 1     |     |
//   +---------------------------------+------------+------------+-----+
//   node:  gamma(1)                leaf: one stored term
//          gamma(2) gamma(d)       term end: the subtree's terms share b = ceil(p/8) - 1 + d
//                                  bytes, this node's term is exactly those bytes, and its
//                                  one child starts at bit 8b
//          gamma(g), g >= 3        branch: the subtree's terms agree on g - 3 more bits and
//                                  differ at bit p + g - 3 (0 left, 1 right); children at
//                                  p + g - 2
//   entry: MinFixed hit rank, gamma(1), gamma-headed set of name index + 1
//
// with p the node's bit position in the term (bit i of a term is bit 7 - i % 8 of byte i / 8),
// 0 at the root. Terms rank in term order: left subtree before right, a term-end node after
// its subtree. Terms are not stored, so a lookup of an absent term returns the entries of a
// stored neighbour.
//
// Immutable after construction; concurrent lookups are safe.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_INDEX_NAMES_READER_H_
#define ZUD_OFFLINE_SEARCH_INDEX_INDEX_NAMES_READER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/bit_reader.h"
#include "offline/search/index/hit_rank_coder.h"
#include "util/statusor.h"

namespace zud {

// One query term; `prefix` asks for every stored term that begins with `term`.
struct NameQuery {
  std::string term;
  bool prefix = false;
};

// A name of the feature that holds a matching term, with the term's hit rank.
struct NameHit {
  uint32_t name_index;
  float hit_rank;
  friend bool operator==(const NameHit&, const NameHit&) = default;
};

class IndexNamesReader {
 public:
  // Name indexes at or above this bound, and lookups of more hits than kMaxHits, mark a field
  // no writer makes: a dense set codes millions of indexes in a few bits.
  static constexpr uint32_t kMaxNameIndex = 1 << 16;
  static constexpr size_t kMaxHits = size_t{1} << 20;

  // Reads hit ranks with `hit_ranks` (not null), which the reader owns.
  explicit IndexNamesReader(std::unique_ptr<HitRankDecoder> hit_ranks);
  virtual ~IndexNamesReader();

  IndexNamesReader(const IndexNamesReader&) = delete;
  IndexNamesReader& operator=(const IndexNamesReader&) = delete;

  // The hits of every candidate rank of `query` in the field [data, data + length): rank by
  // rank, within a rank by increasing name index, each with its rank's hit rank. Length 0
  // gives no hits. A trie or entry that runs past the field's end, or that is malformed, fails
  // with code 2, detail 0. Linear in the field's bits up to the last rank asked for.
  virtual StatusOr<std::vector<NameHit>> Lookup(const uint8_t* data, size_t length,
                                                const NameQuery& query) const;

  // The trie walks, each starting at a node at bit position `bit` of the term and consuming
  // that node's whole subtree. They loop rather than recurse, so input cannot deepen the
  // stack; a malformed subtree leaves `reader` overrun and the result meaningless.
  //
  // The number of stored terms of the subtree.
  static uint32_t CountSubtree(BitReader& reader);
  // The rank, within the subtree, of the place of `term` (of `length` bytes).
  static uint32_t ExactRank(const uint8_t* term, size_t length, uint64_t bit, BitReader& reader);
  // The ranks [first, end) within the subtree of the stored terms that begin with `term`.
  static std::pair<uint32_t, uint32_t> PrefixRanks(const uint8_t* term, size_t length,
                                                   uint64_t bit, BitReader& reader);

 private:
  std::unique_ptr<HitRankDecoder> hit_ranks_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_INDEX_NAMES_READER_H_
