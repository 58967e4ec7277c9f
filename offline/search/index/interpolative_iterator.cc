/*
 * Presents one encoded posting list as ascending 64-bit keys, with the tile in the high half and
 * the document number in the low half. The constructor opens the document decoder and runs a copy
 * of it to the end, because the attachment block starts only where the document numbers stop. Each
 * move advances the document decoder and then calls Update, which turns its state into a key, the
 * end or a failure.
 */
#include "offline/search/index/interpolative_iterator.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace zud {

// Works on a copy of the reader. Read errors are not reported here: the overrun mark goes with the
// reader into Init, which fails the decoder.
InterpolativeSetDecoder PostingListLayout::Open(const BitReader& reader) const {
  BitReader r = reader;
  const uint32_t n = r.ReadGamma();
  uint32_t first;
  if (fixed_width) {
    const uint32_t stored = r.ReadBits(first_bits);
    // f - 1 of 2^32 - 1 would make the first document 2^32.
    if (stored == UINT32_MAX) r.SetOverrun();
    // For the marked case this wraps to 0, which does no harm because Init fails on the overrun.
    first = stored + 1;
  } else {
    first = r.ReadGamma();
  }
  InterpolativeSetDecoder decoder;
  decoder.Init(r, n, first);
  return decoder;
}

InterpolativeIterator::InterpolativeIterator(std::shared_ptr<const MemBlock> block,
                                             uint32_t tile_key, PostingListLayout layout,
                                             const AttachmentCodec* attachments)
    : block_(std::move(block)), tile_key_(tile_key), layout_(layout), attachments_(attachments) {
  documents_ = layout_.Open(Start());
  // The copy leaves documents_ on the first document.
  InterpolativeSetDecoder scratch = documents_;
  scratch.SkipToEnd();
  if (scratch.failed()) {
    Fail(Status(kCodeFailure, 0));
    return;
  }
  auto decoder = attachments_->NewDecoder(scratch.reader());
  if (!decoder.ok()) {
    Fail(std::move(decoder).status());
    return;
  }
  attachment_decoder_ = decoder.ValueOrDie();
  Update();
}

BitReader InterpolativeIterator::Start() const {
  const auto* data = reinterpret_cast<const uint8_t*>(block_->data());
  return BitReader(data, data + block_->length());
}

// A failed decoder is also done, so failure has to be tested inside this branch or it would pass
// for a normal end.
void InterpolativeIterator::Update() {
  if (documents_.done()) {
    if (documents_.failed()) Fail(Status(kCodeFailure, 0));
    set_done(true);
    return;
  }
  // Widening before the shift keeps the tile: tile 5 and document 9 give 0x500000009.
  set_key(uint64_t{tile_key_} << 32 | documents_.value());
}

// Reads the count from the header without moving the iterator; a cut header gives 0.
uint64_t InterpolativeIterator::EstimatedSize() {
  BitReader reader = Start();
  const uint32_t n = reader.ReadGamma();
  return reader.overrun() ? 0 : n;
}

void InterpolativeIterator::Restart() {
  documents_ = layout_.Open(Start());
  // Update sets done but never clears it, so it is cleared first.
  set_done(false);
  Update();
}

void InterpolativeIterator::Reset() {
  if (!status().ok()) return;  // a failed list stays done
  Restart();
}

void InterpolativeIterator::Next() {
  if (done()) return;
  documents_.Next();
  Update();
}

// A later tile ends the iterator and an earlier one leaves it in place; only within the same tile
// are the low 32 bits searched.
void InterpolativeIterator::SkipTo(uint64_t target) {
  if (done()) return;
  const uint64_t tile = target >> 32;
  if (tile > tile_key_) {
    set_done(true);
    return;
  }
  if (tile < tile_key_) return;
  documents_.AdvanceTo(static_cast<uint32_t>(target));
  Update();
}

void InterpolativeIterator::FillAttachments(PostingToken* token) {
  if (done()) return;
  // Attachments are found by the document's rank, which is why Restart can keep the same
  // attachment decoder.
  Status status = attachment_decoder_->Decode(documents_.rank(), token);
  if (!status.ok()) Fail(std::move(status));
}

// The clone opens the list anew and starts at the first document, not at this iterator's position.
std::unique_ptr<PostingIterator> InterpolativeIterator::Clone() const {
  return std::make_unique<InterpolativeIterator>(block_, tile_key_, layout_, attachments_);
}

}  // namespace zud
