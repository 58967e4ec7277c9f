// WriteInvertedIndex: builds an inverted-index file from terms with, per (tile, section), their
// postings: the term values (pair lists, then the lists), the dictionary in either encoding, and
// the trailing descriptor. AddCompletions fills the completion sections first.
#ifndef ZUD_OFFLINE_SEARCH_TESTING_INVERTED_INDEX_WRITER_H_
#define ZUD_OFFLINE_SEARCH_TESTING_INVERTED_INDEX_WRITER_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/hit_rank_coder.h"
#include "offline/search/index/interpolative_iterator.h"
#include "offline/search/testing/posting_list_writer.h"
#include "proto/search/inverted_index.pb.h"
#include "util/status.h"

namespace zud {

struct IndexWriterSection {
  std::string name;
  std::optional<std::string> completion_of;
  lumo_zud_offline::search::SectionAttachmentKind kind =
      lumo_zud_offline::search::NO_ATTACHMENT;
};

struct IndexWriterTile {
  PostingListLayout layout;
  MinFixedHitRankCoder::MinFixed hit_rank;
};

// (tile, section) -> postings in ascending document order.
using TermPostings = std::map<std::pair<uint16_t, uint32_t>, std::vector<PostingEntry>>;

struct IndexWriterInput {
  bool paged = false;          // else a labelled trie
  size_t entries_per_block = 8;  // paged only
  int levels = 2;                // paged only; 0: PagedLevelsFor the term count
  std::vector<IndexWriterSection> sections;
  std::vector<IndexWriterTile> tiles;
  std::map<std::string, TermPostings> terms;
};

// For every completion section c of base b and every term t with postings in b, stores under
// each proper prefix p of t of 1 to `max_prefix_length` bytes, at (tile, c), the union of the
// postings of b of the terms longer than p that begin with p (a document's hit rank is the
// highest, its relation values the union).
void AddCompletions(IndexWriterInput* input, size_t max_prefix_length);

// The term value of one term.
Status WriteTermValue(const IndexWriterInput& input, const TermPostings& postings,
                      std::string* out);

// The whole file.
Status WriteInvertedIndex(const IndexWriterInput& input, std::string* out);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_INVERTED_INDEX_WRITER_H_
