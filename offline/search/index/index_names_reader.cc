#include "offline/search/index/index_names_reader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "offline/search/index/interpolative_set.h"
#include "util/status.h"

namespace zud {

namespace {

// Bit i of the term, the most significant bit of each byte first. i / 8 < length.
uint32_t TermBit(const uint8_t* term, uint64_t i) {
  return (term[i / 8] >> (7 - i % 8)) & 1;
}

// The byte count b of a term-end node at bit position p with the stored difference d >= 1.
uint64_t TermEndBytes(uint64_t p, uint32_t d) { return (p + 7) / 8 + d - 1; }

// Skips the right subtrees left pending by descents into left subtrees. The innermost comes
// first in the stream: it lies inside the left subtree of each outer one.
void SkipPending(uint64_t pending, BitReader& reader) {
  for (; pending > 0 && !reader.overrun(); --pending) IndexNamesReader::CountSubtree(reader);
}

uint32_t Saturate(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

}  // namespace

IndexNamesReader::IndexNamesReader(std::unique_ptr<HitRankDecoder> hit_ranks)
    : hit_ranks_(std::move(hit_ranks)) {}

IndexNamesReader::~IndexNamesReader() = default;

uint32_t IndexNamesReader::CountSubtree(BitReader& reader) {
  uint64_t count = 0;
  uint64_t pending = 1;  // subtrees whose nodes are still to come
  // Every node takes at least one bit, so the loop ends at the stream's end at the latest.
  while (!reader.overrun()) {
    const uint32_t g = reader.ReadGamma();
    if (g == 1) {
      ++count;
      if (--pending == 0) break;
    } else if (g == 2) {
      ++count;  // the child subtree that follows stays pending in this node's place
      reader.SkipGamma();
    } else {
      ++pending;
    }
  }
  return Saturate(count);
}

uint32_t IndexNamesReader::ExactRank(const uint8_t* term, size_t length, uint64_t bit,
                                     BitReader& reader) {
  uint64_t rank = 0;
  uint64_t pending = 0;
  uint64_t p = bit;
  while (!reader.overrun()) {
    const uint32_t g = reader.ReadGamma();
    if (g == 1) break;
    if (g == 2) {
      const uint64_t b = TermEndBytes(p, reader.ReadGamma());
      if (length <= b) {
        // The term is this node's own, which ranks after its subtree.
        rank += CountSubtree(reader);
        break;
      }
      p = 8 * b;
      continue;
    }
    const uint64_t branch = p + g - 3;
    if (branch / 8 >= length) {
      // The term ends before the branching bit: it ranks before both subtrees.
      CountSubtree(reader);
      CountSubtree(reader);
      break;
    }
    p = branch + 1;
    if (TermBit(term, branch) == 0) {
      ++pending;
    } else {
      rank += CountSubtree(reader);
    }
  }
  SkipPending(pending, reader);
  return Saturate(rank);
}

std::pair<uint32_t, uint32_t> IndexNamesReader::PrefixRanks(const uint8_t* term, size_t length,
                                                            uint64_t bit, BitReader& reader) {
  uint64_t offset = 0;
  uint64_t pending = 0;
  uint64_t p = bit;
  uint64_t count = 0;  // terms of the subtree where the walk stopped, all of which match
  while (!reader.overrun()) {
    const uint32_t g = reader.ReadGamma();
    if (g == 1) {
      count = 1;
      break;
    }
    if (g == 2) {
      const uint64_t b = TermEndBytes(p, reader.ReadGamma());
      if (length > b) {
        p = 8 * b;
        continue;
      }
      count = uint64_t{CountSubtree(reader)} + 1;  // the subtree and the node's own term
      break;
    }
    const uint64_t branch = p + g - 3;
    if (branch / 8 >= length) {
      count = uint64_t{CountSubtree(reader)} + CountSubtree(reader);
      break;
    }
    p = branch + 1;
    if (TermBit(term, branch) == 1) {
      offset += CountSubtree(reader);
    } else {
      ++pending;
    }
  }
  SkipPending(pending, reader);
  return {Saturate(offset), Saturate(offset + count)};
}

StatusOr<std::vector<NameHit>> IndexNamesReader::Lookup(const uint8_t* data, size_t length,
                                                        const NameQuery& query) const {
  std::vector<NameHit> hits;
  if (length == 0) return hits;
  BitReader reader(data, data + length);
  const auto* term = reinterpret_cast<const uint8_t*>(query.term.data());
  uint64_t first;
  uint64_t end;
  if (query.prefix) {
    const auto ranks = PrefixRanks(term, query.term.size(), 0, reader);
    first = ranks.first;
    end = ranks.second;
  } else {
    first = ExactRank(term, query.term.size(), 0, reader);
    end = first + 1;
  }
  if (reader.overrun()) return Status(kCodeFailure, 0);
  // Each entry takes at least three bits, so a rank count the bytes cannot hold ends in an
  // overrun after a bounded number of steps.
  for (uint64_t rank = 0; rank < first; ++rank) {
    hit_ranks_->Decode(&reader);
    reader.SkipGamma();
    reader = SkipGammaIntegerSet(reader);
    if (reader.overrun()) return Status(kCodeFailure, 0);
  }
  for (uint64_t rank = first; rank < end; ++rank) {
    const float hit_rank = hit_ranks_->Decode(&reader);
    reader.SkipGamma();
    if (reader.overrun()) return Status(kCodeFailure, 0);
    InterpolativeSetDecoder names = OpenGammaIntegerSet(reader);
    for (; !names.done(); names.Next()) {
      const uint32_t name_index = names.value() - 1;
      if (name_index >= kMaxNameIndex || hits.size() >= kMaxHits) return Status(kCodeFailure, 0);
      hits.push_back(NameHit{name_index, hit_rank});
    }
    reader = names.reader();
    if (names.failed() || reader.overrun()) return Status(kCodeFailure, 0);
  }
  return hits;
}

}  // namespace zud
