/*
 * Records where the posting lists of long values lie, and serves iterators that put off reading
 * them. Add decodes a value once and keeps each list's range, document count and first document; a
 * DeferredListIterator answers from that record until a move needs real postings. Then Open takes
 * the bytes from the DeferredValuePart, which it shares with its clones, and hands them to the
 * codec, whose iterator does the work from there on.
 */
#include "offline/search/index/value_directory.h"

#include <utility>

#include "offline/search/index/shard_inverted_index.h"

namespace zud {

void ValueDirectory::Add(const SectionTable& sections, const std::string& term,
                         StringPiece value, int64_t position) {
  // The upper limit lets every offset and length inside the value fit the 32-bit fields of List.
  if (value.size() < kMinValueBytes || value.size() > UINT32_MAX) return;
  const auto* begin = reinterpret_cast<const uint8_t*>(value.data());
  std::vector<TermValueEntry> entries;
  if (!DecodeTermValue(sections, begin, begin + value.size(), &entries).ok()) return;
  // Any negative position becomes -1. The value is stored only after all its lists pass, so an
  // early return below leaves no partial entry.
  Value recorded{value.size(), position < 0 ? -1 : position, {}};
  recorded.lists.reserve(entries.size());
  for (const TermValueEntry& entry : entries) {
    const PostingListCodec* codec = sections.Codec(entry.tile, entry.section);
    // Opened with tile key 0, so the key read below carries the document number alone; the
    // deferred iterator adds its own tile key later.
    std::unique_ptr<PostingIterator> postings = codec->NewIterator(
        0, std::make_unique<BorrowedMemBlock>(reinterpret_cast<const char*>(entry.start),
                                              static_cast<size_t>(entry.length)));
    // A list always holds a document; one that reads as empty is left to its lookup.
    if (postings->done() || !postings->status().ok()) return;
    const uint64_t documents = postings->EstimatedSize();
    if (documents == 0 || documents > UINT32_MAX) return;
    recorded.lists.push_back({entry.tile, entry.section,
                              static_cast<uint32_t>(entry.start - begin),
                              static_cast<uint32_t>(entry.length),
                              static_cast<uint32_t>(documents),
                              static_cast<uint32_t>(postings->key())});
  }
  bytes_ += term.size() + sizeof(Value) + recorded.lists.size() * sizeof(List) + 32;
  values_.emplace(term, std::move(recorded));
}

const ValueDirectory::Value* ValueDirectory::Find(const std::string& term) const {
  auto it = values_.find(term);
  return it == values_.end() ? nullptr : &it->second;
}

const std::shared_ptr<const MemBlock>& DeferredValuePart::Bytes() {
  if (read_) return bytes_;
  // Set before the attempt, so a failed read is remembered as null and not tried again.
  read_ = true;
  std::unique_ptr<MemBlock> bytes;
  if (position_ >= 0) {
    bytes = dictionary_->ReadStored(static_cast<uint64_t>(position_) + offset_, length_);
  }
  // A dictionary that cannot read by position (or a failed read, which the lookup meets too).
  if (bytes == nullptr) bytes = dictionary_->ReadValuePart(term_, offset_, length_);
  // A part of any other length is dropped, and the caller sees null as for a failed read.
  if (bytes != nullptr && bytes->length() == length_) {
    bytes_ = std::shared_ptr<const MemBlock>(std::move(bytes));
  }
  return bytes_;
}

DeferredListIterator::DeferredListIterator(std::shared_ptr<DeferredValuePart> bytes,
                                           const PostingListCodec* codec, uint32_t tile_key,
                                           const ValueDirectory::List& list)
    : bytes_(std::move(bytes)), codec_(codec), tile_key_(tile_key), list_(list) {
  Update();
}

const Status& DeferredListIterator::status() const {
  return open_ != nullptr ? open_->status() : PostingIterator::status();
}

void DeferredListIterator::Update() {
  if (open_ == nullptr) {
    // The tile key fills the high 32 bits and the document the low ones: tile key 3 and first
    // document 7 give 0x300000007.
    set_key((uint64_t{tile_key_} << 32) | list_.first_document);
    return;
  }
  set_done(open_->done());
  set_key(open_->key());
}

bool DeferredListIterator::Open() {
  if (open_ != nullptr) return true;
  // An earlier failure is final, so the list is not asked for again.
  if (!status().ok()) return false;
  const std::shared_ptr<const MemBlock>& bytes = bytes_->Bytes();
  if (bytes == nullptr) {
    Fail(Status(kCodeFailure, 0));
    return false;
  }
  open_ = codec_->NewIterator(
      tile_key_, std::make_unique<SharedMemBlock>(bytes, bytes->data(), bytes->length()));
  // Unopened, the iterator stood on the first document (or past its tile, in which case it
  // is not asked to move).
  return true;
}

void DeferredListIterator::Reset() {
  if (open_ != nullptr) {
    open_->Reset();
    Update();
    return;
  }
  if (!status().ok()) return;  // a failure stays recorded, and the iterator ended
  // Undoes a skip past the tile, which ended the iterator without opening it; the key returns to
  // the first document, still with no read.
  set_done(false);
  Update();
}

void DeferredListIterator::Next() {
  if (done() || !Open()) return;
  open_->Next();
  Update();
}

void DeferredListIterator::SkipTo(uint64_t target) {
  if (done()) return;
  if (open_ == nullptr) {
    // Unopened, the target's tile decides. With the key at tile 3, document 7, a target in tile 4
    // ends the iterator, one in tile 2 or at document 7 or below leaves it in place, and document
    // 8 of tile 3 opens the list.
    const uint64_t tile = target >> 32;
    if (tile > tile_key_) {
      set_done(true);
      return;
    }
    if (tile < tile_key_ || target <= key()) return;
    if (!Open()) return;
  }
  open_->SkipTo(target);
  Update();
}

double DeferredListIterator::Score() {
  return open_ != nullptr ? open_->Score() : 0.0;
}

void DeferredListIterator::FillAttachments(PostingToken* token) {
  if (done() || !Open()) return;
  open_->FillAttachments(token);
}

// The clone starts unopened on the first document, wherever this one stands, and shares the part,
// so the two read the bytes at most once.
std::unique_ptr<PostingIterator> DeferredListIterator::Clone() const {
  return std::make_unique<DeferredListIterator>(bytes_, codec_, tile_key_, list_);
}

}  // namespace zud
