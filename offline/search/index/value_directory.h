// ValueDirectory: for every term of a shard's dictionary whose value is long, where the value's
// posting lists lie in it and what a lookup hands out before any posting is read: each list's
// number of documents and first document. It is filled by the pass over the dictionary that
// builds the term summary, so that a lookup of such a term (a house-number range like "??", a
// word of every region) reads neither the dictionary nor the value: it returns
// DeferredListIterators, which read the value only when they first move inside their list.
// A query that asks for documents of one region thus reads the long lists of that region's
// shard alone, not those of every shard.
//
// Immutable after building; shared by every index over the same file.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_VALUE_DIRECTORY_H_
#define ZUD_OFFLINE_SEARCH_INDEX_VALUE_DIRECTORY_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "offline/search/index/posting_iterator.h"
#include "offline/search/index/posting_list_codec.h"
#include "offline/search/index/term_dictionary.h"
#include "strings/memblock.h"
#include "strings/stringpiece.h"

namespace zud {

struct SectionTable;

class ValueDirectory {
 public:
  // Values shorter than this are read with their lookup: a short value costs about what its
  // dictionary leaf costs.
  static constexpr size_t kMinValueBytes = 256;

  struct List {
    uint16_t tile;
    uint32_t section;
    // [offset, offset + length) of the value.
    uint32_t offset;
    uint32_t length;
    uint32_t documents;
    uint32_t first_document;
  };
  struct Value {
    uint64_t length;
    // Where the value lies among the dictionary's stored bytes (TermIterator::value_position),
    // -1 when the dictionary did not say.
    int64_t position;
    // In the value's order.
    std::vector<List> lists;
  };

  // Records the value of `term` when it is at least kMinValueBytes long and its lists decode
  // with the codecs of `sections` (a value that does not is left to its lookup); `position`
  // is the value's place in the dictionary, or -1.
  void Add(const SectionTable& sections, const std::string& term, StringPiece value,
           int64_t position = -1);

  // Null when the term's value is not recorded.
  const Value* Find(const std::string& term) const;

  size_t terms() const { return values_.size(); }
  // The memory the entries take, roughly.
  size_t bytes() const { return bytes_; }

 private:
  std::unordered_map<std::string, Value> values_;
  size_t bytes_ = 0;
};

// A part of the value of one term (one posting list), read from its dictionary at the first
// Bytes() call and kept from then on; shared by a deferred iterator and its clones. With the
// value's position the part is read from there (the bytes a lookup of the term would reach,
// without walking the dictionary to them again), else through ReadValuePart.
class DeferredValuePart {
 public:
  // `dictionary` must outlive this. `position` is the value's place in the dictionary, or -1.
  DeferredValuePart(const TermDictionary* dictionary, std::string term, uint64_t offset,
                    uint64_t length, int64_t position = -1)
      : dictionary_(dictionary),
        term_(std::move(term)),
        offset_(offset),
        length_(length),
        position_(position) {}

  // Null when the part cannot be read.
  const std::shared_ptr<const MemBlock>& Bytes();

 private:
  const TermDictionary* dictionary_;
  const std::string term_;
  const uint64_t offset_;
  const uint64_t length_;
  const int64_t position_;
  bool read_ = false;
  std::shared_ptr<const MemBlock> bytes_;
};

// A posting iterator over one recorded list that reads the list only when it must: it stands
// on the list's first document from the start, knows its size, skips past its tile and scores
// 0 (as a list iterator does) without reading; Next, FillAttachments and a SkipTo inside its
// tile open the list, reading its bytes alone. Once open it forwards to the codec's iterator
// over the list.
class DeferredListIterator final : public PostingIterator {
 public:
  // `bytes` is the part of the value that `list` names.
  DeferredListIterator(std::shared_ptr<DeferredValuePart> bytes, const PostingListCodec* codec,
                       uint32_t tile_key, const ValueDirectory::List& list);

  const Status& status() const override;
  uint64_t EstimatedSize() override { return list_.documents; }
  void Reset() override;
  void Next() override;
  void SkipTo(uint64_t target) override;
  double Score() override;
  std::string DebugString() const override { return "Interpolative"; }
  void FillAttachments(PostingToken* token) override;
  // The codec's bound, without reading the list.
  float NameScoreBound() const override { return codec_->NameScoreBound(); }
  std::unique_ptr<PostingIterator> Clone() const override;

  // Whether the list has been read (for tests).
  bool opened() const { return open_ != nullptr; }

 private:
  // Reads the list; false (and the iterator ended with a failure) when it cannot be read.
  bool Open();
  void Update();

  std::shared_ptr<DeferredValuePart> bytes_;
  const PostingListCodec* codec_;
  const uint32_t tile_key_;
  const ValueDirectory::List list_;
  std::unique_ptr<PostingIterator> open_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_VALUE_DIRECTORY_H_
