// Posting attachments: the block at the end of every posting list, by the section's attachment
// kind, and the codecs, decoders and merge builders of the three kinds.
//
//   NO_ATTACHMENT    empty
//   NAME_ATTACHMENT  flag bit; flag 0: every posting scores the coder's min. Flag 1: a
//                    gamma-headed set of the 1-based ranks of the postings with a stored score,
//                    then per listed posting, in rank order, q - 1 in `bits` bits
//   REL_ATTACHMENT   zero bits to a byte boundary, PrefixVarint L, then L bytes of triples
//                    (first rank, count, value) of PrefixVarints: the postings of ranks first ..
//                    first + count - 1 carry the relation value
//
// Positions are BitReaders just after a list's document-number body; they carry the end of the
// list's bytes, and a block that runs past it fails with code 2, detail 0. Codecs are immutable
// and may be shared between threads; decoders and builders belong to one caller.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_POSTING_ATTACHMENT_H_
#define ZUD_OFFLINE_SEARCH_INDEX_POSTING_ATTACHMENT_H_

#include <cstdint>
#include <memory>

#include "offline/search/index/bit_reader.h"
#include "offline/search/index/bit_writer.h"
#include "offline/search/index/hit_rank_coder.h"
#include "offline/search/index/posting_iterator.h"
#include "offline/search/index/range_set.h"
#include "proto/search/search_encodings.pb.h"
#include "util/statusor.h"

namespace zud {

// Fills the attachment of one posting, addressed by its rank in the list.
class AttachmentDecoder {
 public:
  virtual ~AttachmentDecoder() = default;
  // Sets the name score or appends the relation values of posting `rank` to `token`.
  virtual Status Decode(uint32_t rank, PostingToken* token) = 0;
};

// Carries the attachments of several lists through their merge. Merges run on index data at
// query time, so a builder holds at most kMaxMergeEntries runs of relation documents: relation
// triples may overlap, and a few bytes of them could otherwise claim any number of runs.
constexpr uint64_t kMaxMergeEntries = uint64_t{1} << 22;

class AttachmentBuilder {
 public:
  virtual ~AttachmentBuilder() = default;
  // Takes the block at `position` of one input list whose document numbers are `documents`
  // (in rank order). Fails on a block that names ranks outside the list or runs past its end.
  virtual Status Add(const BitReader& position, RangeSet* documents) = 0;
  // Writes the block of the merged list whose document numbers are `merged`, which holds every
  // document added.
  virtual void Finish(RangeSet* merged, BitWriter* writer) = 0;
};

class AttachmentCodec {
 public:
  virtual ~AttachmentCodec() = default;
  virtual StatusOr<std::unique_ptr<AttachmentDecoder>> NewDecoder(
      const BitReader& position) const = 0;
  // Writes the block of a one-document list from the attachment in `token`.
  virtual void EncodeSingle(const PostingToken& token, BitWriter* writer) const = 0;
  // The position after the block; overrun when the block is malformed or cut.
  virtual BitReader Skip(const BitReader& position) const = 0;
  virtual std::unique_ptr<AttachmentBuilder> NewBuilder() const = 0;
  // An upper bound of the name score that any decoder of the codec sets on any posting, never
  // below 0 (the score of a token without a name attachment): the bound lets a caller that
  // only wants high scores pass a posting over without decoding it. Kinds without name scores
  // give 0; +infinity when no finite bound holds.
  virtual float NameScoreBound() const { return 0.0f; }
};

class NoAttachmentCodec final : public AttachmentCodec {
 public:
  StatusOr<std::unique_ptr<AttachmentDecoder>> NewDecoder(const BitReader&) const override;
  void EncodeSingle(const PostingToken&, BitWriter*) const override {}
  BitReader Skip(const BitReader& position) const override { return position; }
  std::unique_ptr<AttachmentBuilder> NewBuilder() const override;
};

class RelAttachmentCodec final : public AttachmentCodec {
 public:
  StatusOr<std::unique_ptr<AttachmentDecoder>> NewDecoder(
      const BitReader& position) const override;
  void EncodeSingle(const PostingToken& token, BitWriter* writer) const override;
  BitReader Skip(const BitReader& position) const override;
  std::unique_ptr<AttachmentBuilder> NewBuilder() const override;
};

class NameAttachmentCodec final : public AttachmentCodec {
 public:
  // A codec over the tile's hit-rank quantisation; a width outside 0 to 32 bits is refused
  // with code 2, detail 0.
  static StatusOr<std::unique_ptr<NameAttachmentCodec>> Create(
      const MinFixedHitRankCoder::MinFixed& hit_rank);

  StatusOr<std::unique_ptr<AttachmentDecoder>> NewDecoder(
      const BitReader& position) const override;
  void EncodeSingle(const PostingToken& token, BitWriter* writer) const override;
  BitReader Skip(const BitReader& position) const override;
  std::unique_ptr<AttachmentBuilder> NewBuilder() const override;
  // The greatest of the coder's min (the unstored score, unclamped), the scores of the least
  // and the greatest stored value (decoding is monotone between them) and 0.
  float NameScoreBound() const override { return bound_; }

  const MinFixedHitRankCoder& coder() const { return *coder_; }

 private:
  explicit NameAttachmentCodec(std::unique_ptr<MinFixedHitRankCoder> coder);
  std::unique_ptr<MinFixedHitRankCoder> coder_;
  float bound_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_POSTING_ATTACHMENT_H_
