// A test-only writer of posting lists: sorted documents with their name scores or relation
// values, to one list in the canonical form that merging produces. Built from the index's own
// pieces (bit writer, interpolative sets, hit-rank coder), independently of the list codecs,
// so that tests can check the codecs against it.
#ifndef ZUD_OFFLINE_SEARCH_TESTING_POSTING_LIST_WRITER_H_
#define ZUD_OFFLINE_SEARCH_TESTING_POSTING_LIST_WRITER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "offline/search/index/hit_rank_coder.h"
#include "offline/search/index/interpolative_iterator.h"
#include "proto/search/inverted_index.pb.h"
#include "util/status.h"

namespace zud {

struct PostingEntry {
  uint32_t document = 0;          // at least 1
  float score = 0.0f;             // NAME_ATTACHMENT
  std::vector<uint32_t> values;   // REL_ATTACHMENT: ascending, distinct
};

// Appends the list of `entries` (ascending distinct documents, at least one) to `out`.
// `hit_rank` is the coder of NAME_ATTACHMENT lists (unused for the other kinds). Fails (code 2)
// on entries that no list can hold.
Status WritePostingList(const PostingListLayout& layout,
                        lumo_zud_offline::search::SectionAttachmentKind kind,
                        const MinFixedHitRankCoder* hit_rank,
                        const std::vector<PostingEntry>& entries, std::string* out);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_POSTING_LIST_WRITER_H_
