/*
 * Builds, measures and merges interpolative posting lists for one tile, with the attachment block
 * left to the codec it owns. ListEnd and ComputeStats share Measure, which walks the document body
 * first and then the attachment block, since the block starts at the bit where the body ends.
 * EncodeSingle and Merge both write the count, the first document through WriteFirst, the rest of
 * the body, then the attachments. MergeConcatenated uses ListEnd to cut its input and hands the
 * pieces to Merge. The two final classes only choose the layout.
 */
#include "offline/search/index/posting_list_codec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/bit_writer.h"
#include "offline/search/index/interpolative_iterator.h"
#include "offline/search/index/interpolative_set.h"
#include "offline/search/index/range_set.h"

namespace zud {
namespace {

Status Failure() { return Status(kCodeFailure, 0); }

// Both layouts; they differ only in how the first document is written.
class InterpolativePostingListCodec : public PostingListCodec {
 public:
  InterpolativePostingListCodec(PostingListLayout layout,
                                std::unique_ptr<AttachmentCodec> attachments)
      : layout_(layout), attachments_(std::move(attachments)) {}

  StatusOr<const uint8_t*> ListEnd(const uint8_t* list, const uint8_t* end) const override {
    BitReader body_end;
    BitReader block_end;
    ZUD_RETURN_IF_ERROR(Measure(list, end, nullptr, &body_end, &block_end));
    return block_end.NextByte();
  }

  std::unique_ptr<PostingIterator> NewIterator(uint32_t tile_key,
                                               std::unique_ptr<MemBlock> block) const override {
    // The iterator gets a bare pointer to the attachment codec, so this codec must outlive the
    // iterators it makes. The block itself passes to the iterator.
    return std::make_unique<InterpolativeIterator>(std::shared_ptr<const MemBlock>(std::move(block)),
                                                   tile_key, layout_, attachments_.get());
  }

  std::string Merge(const std::vector<PostingListBytes>& lists) const override;
  float NameScoreBound() const override { return attachments_->NameScoreBound(); }

  std::string MergeConcatenated(const std::string& lists) const override {
    const auto* p = reinterpret_cast<const uint8_t*>(lists.data());
    const uint8_t* end = p + lists.size();
    std::vector<PostingListBytes> pieces;
    while (p < end) {
      StatusOr<const uint8_t*> next = ListEnd(p, end);
      if (!next.ok()) return std::string();
      // The piece's end is the end of the whole input, not of the list: the decoder finds the
      // list's own end from its count.
      pieces.push_back({p, end});
      p = next.value();  // at least one byte further: a list holds at least gamma(N)
    }
    if (pieces.size() == 1) return lists;
    return Merge(pieces);
  }

  Status EncodeSingle(uint32_t document, const PostingToken& token,
                      std::string* out) const override {
    // Bits gather in a local writer and reach `out` only at the flush, so a document that
    // WriteFirst refuses leaves `out` as it was.
    BitWriter writer;
    writer.WriteGamma(1);
    ZUD_RETURN_IF_ERROR(WriteFirst(document, &writer));
    attachments_->EncodeSingle(token, &writer);
    writer.Flush(out);
    return Status();
  }

  Status ComputeStats(const uint8_t* list, const uint8_t* end,
                      PostingListStats* stats) const override {
    uint32_t documents = 0;
    BitReader body_end;
    BitReader block_end;
    ZUD_RETURN_IF_ERROR(Measure(list, end, &documents, &body_end, &block_end));
    stats->set_documents(documents);
    stats->set_bytes(static_cast<uint64_t>(block_end.NextByte() - list));
    // This is a difference of bit positions, so it counts the block's inner alignment bits but not
    // the unused bits after it in the last byte.
    stats->set_attachment_bits(block_end.BitOffsetFrom(list) - body_end.BitOffsetFrom(list));
    return Status();
  }

 private:
  // Reads the list at `list`: its number of documents and the positions after its document
  // body and after its attachment block.
  Status Measure(const uint8_t* list, const uint8_t* end, uint32_t* documents,
                 BitReader* body_end, BitReader* block_end) const {
    InterpolativeSetDecoder decoder = layout_.Open(BitReader(list, end));
    if (documents != nullptr) *documents = decoder.size();
    decoder.SkipToEnd();
    if (decoder.failed()) return Failure();
    *body_end = decoder.reader();
    *block_end = attachments_->Skip(*body_end);
    if (block_end->overrun()) return Failure();
    return Status();
  }

  // Writes the first document number in the layout's form.
  Status WriteFirst(uint32_t first, BitWriter* writer) const {
    // Checked first because first - 1 would wrap to 2^32 - 1 for document 0.
    if (first == 0) return Failure();
    if (!layout_.fixed_width) {
      writer->WriteGamma(first);
    } else {
      // With width 4, document 16 fits (15 >> 4 is 0) and 17 does not (16 >> 4 is 1). Width 32
      // skips the test, as every value fits and a 32-bit shift of a 32-bit value is undefined.
      if (layout_.first_bits < 32 && ((first - 1) >> layout_.first_bits) != 0) return Failure();
      writer->WriteBits(first - 1, layout_.first_bits);
    }
    return Status();
  }

  PostingListLayout layout_;
  std::unique_ptr<AttachmentCodec> attachments_;
};

std::string InterpolativePostingListCodec::Merge(
    const std::vector<PostingListBytes>& lists) const {
  std::unique_ptr<AttachmentBuilder> builder = attachments_->NewBuilder();
  RangeSet all;
  RangeSet current;
  for (const PostingListBytes& list : lists) {
    InterpolativeSetDecoder decoder = layout_.Open(BitReader(list.begin, list.end));
    while (!decoder.done()) {
      const IntegerRun run = decoder.NextRun();
      if (decoder.failed()) return std::string();
      current.AddRange(run.start, run.length);
    }
    if (decoder.failed()) return std::string();
    // The reader stands at the attachment block only once the body is fully decoded, so Add must
    // follow the loop. It needs this list's documents alone, because attachments are addressed by
    // rank within their own list.
    if (!builder->Add(decoder.reader(), &current).ok()) return std::string();
    for (const RangeSet::Range& r : current.ranges()) all.AddRange(r.start, r.length);
    current.Clear();
  }
  all.Normalize();
  // Document numbers start at 1 and stay below 2^32.
  uint64_t expected = 1;
  uint64_t total = 0;
  for (const RangeSet::Range& r : all.ranges()) {
    // `expected` is the least start still allowed, so this refuses document 0 as well as ranges
    // that overlap or run out of order.
    if (r.start < expected || r.length == 0) return std::string();
    total += r.length;
    expected = uint64_t{r.start} + r.length;
    if (expected > uint64_t{UINT32_MAX} + 1) return std::string();
  }
  if (total == 0 || total > UINT32_MAX) return std::string();

  BitWriter writer;
  writer.WriteGamma(static_cast<uint32_t>(total));
  const uint32_t first = all.ranges().front().start;
  if (!WriteFirst(first, &writer).ok()) return std::string();
  std::vector<IntegerRun> runs;
  runs.reserve(all.ranges().size());
  for (const RangeSet::Range& r : all.ranges()) runs.push_back({r.start, r.length});
  if (total >= 2) {
    // `expected` is now the last document plus 1, so the value is last - first + 2 - total. For
    // {1, 2, 3, 7} it is 8 + 1 - 1 - 4 = 4, and without gaps it is 1. A one-document list has
    // neither this field nor a body.
    writer.WriteGamma(static_cast<uint32_t>(expected + 1 - first - total));
    EncodeInterpolativeRuns(runs, &writer);
  }
  builder->Finish(&all, &writer);
  std::string out;
  writer.Flush(&out);
  return out;
}

class GammaPostingListCodec final : public InterpolativePostingListCodec {
 public:
  explicit GammaPostingListCodec(std::unique_ptr<AttachmentCodec> attachments)
      : InterpolativePostingListCodec(PostingListLayout{}, std::move(attachments)) {}
};

class FixedWidthPostingListCodec final : public InterpolativePostingListCodec {
 public:
  FixedWidthPostingListCodec(uint32_t first_bits, std::unique_ptr<AttachmentCodec> attachments)
      : InterpolativePostingListCodec(PostingListLayout{true, first_bits},
                                      std::move(attachments)) {}
};

}  // namespace

StatusOr<std::unique_ptr<PostingListCodec>> MakePostingListCodec(
    const InvertedIndexTile& tile, std::unique_ptr<AttachmentCodec> attachments) {
  if (attachments == nullptr) return Failure();
  if (tile.has_posting_list_format() && !tile.posting_list_format().gamma_first()) {
    if (!tile.posting_list_format().has_first_bits()) return Failure();
    // Only the low 8 bits count: 0x104 gives width 4, while 0x121 gives 33 and is refused below.
    const uint32_t width = tile.posting_list_format().first_bits() & 0xFF;
    // A document number has 32 bits; a wider field cannot be read at once.
    if (width > 32) return Failure();
    return std::unique_ptr<PostingListCodec>(
        new FixedWidthPostingListCodec(width, std::move(attachments)));
  }
  return std::unique_ptr<PostingListCodec>(new GammaPostingListCodec(std::move(attachments)));
}

}  // namespace zud
