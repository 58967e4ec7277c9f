// PostingListCodec: reads and writes the posting lists of one tile and one attachment kind —
// finds where a list ends, opens an iterator over it, merges lists, encodes a one-document list
// and measures a list for the index statistics. The two layouts (gamma-coded or fixed-width
// first document) are described in interpolative_iterator.h.
//
// Lists are given with the end of the bytes they lie in, and nothing is read past it: a list
// that runs past its bytes fails with code 2, detail 0. Codecs are immutable after
// construction; concurrent calls are safe.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_POSTING_LIST_CODEC_H_
#define ZUD_OFFLINE_SEARCH_INDEX_POSTING_LIST_CODEC_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/index/posting_attachment.h"
#include "offline/search/index/posting_iterator.h"
#include "proto/search/inverted_index.pb.h"
#include "proto/search/inverted_index_stats.pb.h"
#include "strings/memblock.h"
#include "util/statusor.h"

namespace zud {

using PostingListStats = lumo_zud_offline::search::InvertedIndexStatsProto::PostingList;
using InvertedIndexTile = lumo_zud_offline::search::InvertedIndexDescriptorProto::Tile;

// A list starting at `begin`, inside bytes that end at `end`.
struct PostingListBytes {
  const uint8_t* begin;
  const uint8_t* end;
};

class PostingListCodec {
 public:
  virtual ~PostingListCodec() = default;

  // The byte after the list at `list`.
  virtual StatusOr<const uint8_t*> ListEnd(const uint8_t* list, const uint8_t* end) const = 0;
  // An iterator over the list at the start of `block`, with document keys
  // (tile_key << 32) | document number. A damaged list gives an iterator that is done at once
  // with a failure status.
  virtual std::unique_ptr<PostingIterator> NewIterator(uint32_t tile_key,
                                                       std::unique_ptr<MemBlock> block) const = 0;
  // The union of the lists as one list; the empty string when there is no list, a list is
  // damaged, holds document 0, or the first document does not fit the fixed width.
  virtual std::string Merge(const std::vector<PostingListBytes>& lists) const = 0;
  // Cuts `lists` (lists back to back) into lists: one list is returned unchanged, several are
  // merged; the empty string on failure.
  virtual std::string MergeConcatenated(const std::string& lists) const = 0;
  // Appends the list of the one document `document` with the attachment in `token`. Document 0,
  // or one whose number minus 1 does not fit the fixed width, fails and appends nothing.
  virtual Status EncodeSingle(uint32_t document, const PostingToken& token,
                              std::string* out) const = 0;
  // Sets `documents`, `bytes` and `attachment_bits` of `stats` for the list at `list`.
  virtual Status ComputeStats(const uint8_t* list, const uint8_t* end,
                              PostingListStats* stats) const = 0;
  // The attachment codec's NameScoreBound: a bound on the name score of every posting of
  // every list of the codec.
  virtual float NameScoreBound() const = 0;
};

// The codec of `tile`'s layout over `attachments`. A fixed-width format without `first_bits`,
// or with a width above 32 bits, fails with code 2, detail 0.
StatusOr<std::unique_ptr<PostingListCodec>> MakePostingListCodec(
    const InvertedIndexTile& tile, std::unique_ptr<AttachmentCodec> attachments);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_POSTING_LIST_CODEC_H_
