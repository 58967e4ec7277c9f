// InterpolativeIterator: the PostingIterator over one encoded posting list, and the list
// layout it shares with the list codecs.
//
// A posting list is, in order: gamma(N); the first document number f (gamma(f), or f - 1 in
// `first_bits` bits in the fixed-width layout); when N >= 2 gamma(L - f + 2 - N), L the last
// document; the interpolative body of the document numbers; the attachment block. It fills the
// whole bytes that hold its last bit.
//
// The iterator reads the list in a shared block, whose bytes bound every read; a list that is
// cut or malformed ends the iterator with a failure status. Clones share the block and the
// attachment codec (which must outlive them) and nothing else.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_INTERPOLATIVE_ITERATOR_H_
#define ZUD_OFFLINE_SEARCH_INDEX_INTERPOLATIVE_ITERATOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "offline/search/index/bit_reader.h"
#include "offline/search/index/interpolative_set.h"
#include "offline/search/index/posting_attachment.h"
#include "offline/search/index/posting_iterator.h"
#include "strings/memblock.h"

namespace zud {

// How the first document number of a list is written.
struct PostingListLayout {
  bool fixed_width = false;
  uint32_t first_bits = 0;  // the fixed width, 0 to 32

  // Reads the count and first document at `reader` and starts a decoder on the rest, whose
  // value() is the current document number. A document number past 2^32 - 1 fails the decoder.
  InterpolativeSetDecoder Open(const BitReader& reader) const;
};

class InterpolativeIterator final : public PostingIterator {
 public:
  // Over the list at the start of `block`, with keys (tile_key << 32) | document number.
  InterpolativeIterator(std::shared_ptr<const MemBlock> block, uint32_t tile_key,
                        PostingListLayout layout, const AttachmentCodec* attachments);

  uint64_t EstimatedSize() override;
  void Reset() override;
  void Next() override;
  void SkipTo(uint64_t target) override;
  double Score() override { return 0.0; }
  std::string DebugString() const override { return "Interpolative"; }
  void FillAttachments(PostingToken* token) override;
  float NameScoreBound() const override { return attachments_->NameScoreBound(); }
  std::unique_ptr<PostingIterator> Clone() const override;

 private:
  BitReader Start() const;
  // Reads the header again and sets the key, or done.
  void Restart();
  void Update();

  std::shared_ptr<const MemBlock> block_;
  uint32_t tile_key_;
  PostingListLayout layout_;
  const AttachmentCodec* attachments_;
  InterpolativeSetDecoder documents_;
  std::unique_ptr<AttachmentDecoder> attachment_decoder_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_INTERPOLATIVE_ITERATOR_H_
