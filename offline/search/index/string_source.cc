/*
 * Serves single strings by index from a source made of a header, compressed groups and a trailer.
 * Opening validates the trailer, parses the header and, for transcoded strings, builds a decoder.
 * A lookup then searches the trailer for the group, reads and decompresses it unless it was the
 * last one used, and walks the body to the wanted string. While opening, the caller's byte source
 * is only lent, so a failed open gives it back. A caching wrapper can be put in front, with one
 * cache shared by several sources that are told apart by id.
 */
#include "offline/search/index/string_source.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/decrypting_byte_source.h"
#include "offline/search/index/string_coder.h"
#include "offline/search/index/string_group.h"
#include "offline/search/index/trailing_descriptor.h"
#include "base/port/mutex.h"
#include "strings/memblock.h"
#include "util/coding/varint.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::GroupedStringSourceHeaderProto;
using ::lumo_zud_offline::search::SkipHeaderProto;
using ::lumo_zud_offline::search::StringSourceProto;
using ::lumo_zud_offline::search::UngroupedStringSourceHeaderProto;

Status Failure() { return Status(kCodeFailure, 0); }

// Assembles the value byte by byte, so neither the alignment of p nor the host's byte order
// matters. The unsigned cast keeps bytes from 0x80 up from being sign-extended. The bytes 01 02 00
// 00 give 513.
uint32_t LoadFixed32(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}

// The trailer of a grouped source, read in place from its block:
//   G end ordinals | G + 1 group offsets | G      (uint32 each, little-endian)
class Trailer {
 public:
  Trailer(std::unique_ptr<MemBlock> block, uint32_t groups)
      : block_(std::move(block)), groups_(groups) {}
  uint32_t groups() const { return groups_; }
  // End ordinals are exclusive: group g holds the strings from end_ordinal(g - 1), or 0 for the
  // first group, up to but not including end_ordinal(g).
  uint32_t end_ordinal(uint32_t g) const { return LoadFixed32(block_->data() + 4 * size_t{g}); }
  // The offsets follow the G ordinals. Here g may equal groups(), since the extra last offset
  // marks the end of the last group.
  uint32_t offset(uint32_t g) const {
    return LoadFixed32(block_->data() + 4 * (size_t{groups_} + g));
  }

 private:
  std::unique_ptr<MemBlock> block_;
  uint32_t groups_;
};

// Steps shared by both openers: the trailer at the end of `source`, checked so that every
// group lies inside the source and the ordinals can be searched.
StatusOr<std::unique_ptr<Trailer>> ReadTrailer(ByteSource* source) {
  const int64_t size = source->Size();
  // Even with no groups the trailer has one offset and the count, which makes 8 bytes.
  if (size < 8) return Failure();
  char count_bytes[4];
  ZUD_RETURN_IF_ERROR(source->Read(size - 4, 4, count_bytes));
  const uint32_t groups = LoadFixed32(count_bytes);
  // 4G bytes of ordinals, 4(G + 1) of offsets and 4 for the count make 8(G + 1), so two groups
  // take 24 bytes. The 64-bit arithmetic keeps a huge count from wrapping to a small size that
  // would pass the check below.
  const int64_t trailer_size = (int64_t{groups} + 1) * 8;
  const int64_t start = size - trailer_size;
  if (start < 0) return Failure();
  std::unique_ptr<MemBlock> block = source->ReadRange(start, trailer_size);
  if (block == nullptr || block->length() != static_cast<size_t>(trailer_size)) {
    return Failure();
  }
  auto trailer = std::make_unique<Trailer>(std::move(block), groups);
  // Strictly rising ordinals mean that no group after the first is empty and that Get can search
  // them by halving. Strictly rising offsets make each group's byte length positive.
  for (uint32_t g = 0; g < groups; ++g) {
    if (g > 0 && trailer->end_ordinal(g) <= trailer->end_ordinal(g - 1)) return Failure();
    if (trailer->offset(g) >= trailer->offset(g + 1)) return Failure();
  }
  // The first group has no predecessor to compare with, so its emptiness is checked here. As the
  // offsets rise, bounding the last one by the trailer's start keeps all groups clear of the
  // trailer.
  if (groups > 0 && (trailer->end_ordinal(0) == 0 || trailer->offset(groups) > start)) {
    return Failure();
  }
  return trailer;
}

// Owns the byte source, the trailer and the optional decoder, none of which is replaced after
// construction. Only the last group's number and body change, and the mutex covers them together
// with the read that fills them, so concurrent lookups take turns.
class GroupedStringSource : public StringSource {
 public:
  GroupedStringSource(uint32_t compression, std::unique_ptr<ByteSource> source,
                      std::unique_ptr<Trailer> trailer, std::unique_ptr<StringDecoder> decoder,
                      bool partitioned)
      : compression_(compression),
        source_(std::move(source)),
        trailer_(std::move(trailer)),
        decoder_(std::move(decoder)),
        partitioned_(partitioned) {}

  StatusOr<std::string> Get(uint32_t index) override;

 private:
  // Cannot collide with a real group: the count fits in 32 bits, so the highest group number is at
  // most UINT32_MAX - 1.
  static constexpr uint32_t kNoGroup = UINT32_MAX;

  StatusOr<std::string> GetPlain(StringPiece body, uint32_t position) const;
  StatusOr<std::string> GetTranscoded(StringPiece body, uint32_t position) const;

  const uint32_t compression_;
  const std::unique_ptr<ByteSource> source_;
  const std::unique_ptr<Trailer> trailer_;
  const std::unique_ptr<StringDecoder> decoder_;
  const bool partitioned_;
  // The group read last, decompressed: neighbouring strings (the ranges and houses of one
  // street, a query's candidates in document order) often share a group, and reading a group
  // means deciphering and inflating it.
  Mutex mutex_;
  uint32_t last_group_ ZUD_GUARDED_BY(mutex_) = kNoGroup;
  std::string last_body_ ZUD_GUARDED_BY(mutex_);
};

StatusOr<std::string> GroupedStringSource::Get(uint32_t index) {
  // The first group whose end ordinal is above the index.
  uint32_t low = 0;
  uint32_t high = trailer_->groups();
  while (low < high) {
    const uint32_t mid = low + (high - low) / 2;
    if (trailer_->end_ordinal(mid) > index) {
      high = mid;
    } else {
      low = mid + 1;
    }
  }
  // The index is at or past the last end ordinal, or the source has no groups at all.
  if (low == trailer_->groups()) return Failure();
  const uint32_t g = low;
  // With end ordinals 3 and 5, index 4 falls in group 1 at position 1.
  const uint32_t position = index - (g == 0 ? 0 : trailer_->end_ordinal(g - 1));

  MutexLock lock(&mutex_);
  if (g != last_group_) {
    // Forgets the old group before the body is touched. If the read or decompression fails, the
    // next call reads again instead of trusting a half-filled body.
    last_group_ = kNoGroup;
    const int64_t begin = trailer_->offset(g);
    std::unique_ptr<MemBlock> group = source_->ReadRange(begin, trailer_->offset(g + 1) - begin);
    if (group == nullptr) return Failure();
    StringPiece bytes(group->data(), group->length());
    uint32_t length;
    // A stored group is a varint32 length followed by the compressed bytes, and the length has to
    // match what the trailer's offsets leave, neither shorter nor longer.
    if (!ConsumeVarint32(&bytes, &length) || length != bytes.size()) return Failure();
    last_body_.clear();
    ZUD_RETURN_IF_ERROR(DecompressGroup(compression_, bytes, &last_body_));
    last_group_ = g;
  }
  // Still under the lock, because the body is shared; the result is a string of its own, so
  // nothing refers to the body after the return.
  return decoder_ == nullptr ? GetPlain(last_body_, position)
                             : GetTranscoded(last_body_, position);
}

StatusOr<std::string> GroupedStringSource::GetPlain(StringPiece body, uint32_t position) const {
  bool found = false;
  std::string result;
  // Returning false at the wanted string ends the walk with success, so whatever follows that
  // string in the body is not examined.
  ZUD_RETURN_IF_ERROR(ForEachPlainString(body, [&](uint32_t i, StringPiece value) {
    if (i != position) return true;
    result.assign(value.data(), value.size());
    found = true;
    return false;
  }));
  // The walk can succeed without a match when the body holds fewer strings than the trailer's
  // ordinals promise.
  if (!found) return Failure();
  return result;
}

StatusOr<std::string> GroupedStringSource::GetTranscoded(StringPiece body,
                                                         uint32_t position) const {
  // The skip header allows jumping over whole partitions instead of decoding through them. With
  // counts 4 and 4 and position 5, the first partition's bytes are dropped and position 1 remains
  // in the second.
  if (partitioned_) {
    uint32_t size;
    if (!ConsumeVarint32(&body, &size) || size > body.size()) return Failure();
    SkipHeaderProto skip;
    if (!skip.ParseFromArray(body.data(), static_cast<int>(size))) return Failure();
    body.remove_prefix(size);
    for (int i = 0; i < skip.partitions_size(); ++i) {
      const SkipHeaderProto::Partition& partition = skip.partitions(i);
      // Must come before the casts below, which would turn a negative count or size into a huge
      // unsigned one.
      if (partition.count() < 0 || partition.size() < 0) return Failure();
      if (position < static_cast<uint32_t>(partition.count())) break;
      const auto bytes = static_cast<uint32_t>(partition.size());
      if (bytes > body.size()) return Failure();
      position -= static_cast<uint32_t>(partition.count());
      body.remove_prefix(bytes);
    }
  }
  // Coded strings have no table of lengths, so the ones ahead of the target must be passed in
  // order, each Skip leaving the body at the start of the next.
  for (uint32_t i = 0; i < position; ++i) ZUD_RETURN_IF_ERROR(decoder_->Skip(&body));
  std::string result;
  ZUD_RETURN_IF_ERROR(decoder_->Decode(&body, &result));
  return result;
}

// Takes ownership at once, so an early return destroys the source; when that is a lent one, its
// destructor hands the inner source back to the caller.
StatusOr<std::unique_ptr<StringSource>> OpenOwned(const StringSourceProto::Grouped& descriptor,
                                                  std::unique_ptr<ByteSource> source) {
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<Trailer> trailer, ReadTrailer(source.get()));
  const int64_t size = source->Size();
  char prefix[Varint::kMax32];
  // The varint's own length is unknown before parsing, so up to the longest possible one is read,
  // but not past the end of a short source.
  const int64_t prefix_size = std::min<int64_t>(size, Varint::kMax32);
  ZUD_RETURN_IF_ERROR(source->Read(0, prefix_size, prefix));
  uint32_t header_size;
  const char* end = Varint::Parse32WithLimit(prefix, prefix + prefix_size, &header_size);
  if (end == nullptr) return Failure();
  const int64_t header_start = end - prefix;
  // Checked before the string below is allocated, so a corrupt length cannot ask for more memory
  // than the source has bytes.
  if (int64_t{header_size} > size - header_start) return Failure();
  // Bounded by the source size: these bytes exist.
  std::string header_bytes(header_size, '\0');
  if (header_size > 0) {
    ZUD_RETURN_IF_ERROR(source->Read(header_start, header_size, header_bytes.data()));
  }
  GroupedStringSourceHeaderProto header;
  UngroupedStringSourceHeaderProto ungrouped;
  if (!header.ParseFromString(header_bytes) ||
      !ungrouped.ParseFromString(header.ungrouped_header())) {
    return Failure();
  }
  std::unique_ptr<StringDecoder> decoder;
  // A decoder left null is what later tells Get that bodies are plain. Transcoded strings need a
  // string format, and partitions are accepted only with transcoding, because the plain walk does
  // not read a skip header.
  if (header.transcoded()) {
    if (!ungrouped.has_string_format()) return Failure();
    ZUD_ASSIGN_OR_RETURN(decoder, MakeStringDecoder(ungrouped.string_format()));
  } else if (header.partitioned()) {
    return Failure();
  }
  const auto compression = static_cast<uint32_t>(descriptor.compression());
  // Refusing an unknown compression here makes the open fail, rather than each later lookup.
  if (!IsKnownGroupCompression(compression)) return Failure();
  return std::unique_ptr<StringSource>(std::make_unique<GroupedStringSource>(
      compression, std::move(source), std::move(trailer), std::move(decoder),
      header.transcoded() && header.partitioned()));
}

// Lends a caller's source to a decorator that wants to own it, and gives it back when the
// decorated source is not kept.
class LentByteSource : public ByteSource {
 public:
  // The caller's pointer is null while the loan lasts. The pointer named by owner must stay valid
  // until this object is destroyed or Keep is called; after Keep it is not used again.
  explicit LentByteSource(std::unique_ptr<ByteSource>* owner) : owner_(owner), inner_(std::move(*owner)) {}
  ~LentByteSource() override {
    if (inner_ != nullptr && returning_) *owner_ = std::move(inner_);
  }
  Status Read(int64_t offset, int64_t n, char* buf) override { return inner_->Read(offset, n, buf); }
  std::unique_ptr<MemBlock> ReadRange(int64_t offset, int64_t n) override {
    return inner_->ReadRange(offset, n);
  }
  int64_t Size() override { return inner_->Size(); }
  // From now on the source stays with the decorator.
  void Keep() { returning_ = false; }

 private:
  std::unique_ptr<ByteSource>* const owner_;
  std::unique_ptr<ByteSource> inner_;
  bool returning_ = true;
};

// Answers from the shared cache, else from the inner source.
class CachingStringSource : public StringSource {
 public:
  // The cache is borrowed and must outlive this object, while the inner source is owned. The id is
  // part of each cache key, so equal indexes of different sources do not mix.
  CachingStringSource(uint32_t source_id, std::unique_ptr<StringSource> inner, StringCache* cache)
      : source_id_(source_id), inner_(std::move(inner)), cache_(cache) {}

  StatusOr<std::string> Get(uint32_t index) override {
    std::string value;
    if (cache_->Lookup(source_id_, index, &value)) return value;
    // The inner source is asked outside the cache's lock.
    StatusOr<std::string> fresh = inner_->Get(index);
    // Only successes are stored, so a failed read is tried again on the next call. Two threads
    // that miss the same index may both read it and both insert it.
    if (fresh.ok()) cache_->Insert(source_id_, index, fresh.value());
    return fresh;
  }

 private:
  const uint32_t source_id_;
  const std::unique_ptr<StringSource> inner_;
  StringCache* const cache_;
};

}  // namespace

StringCache::StringCache(int64_t capacity_bytes, int64_t max_idle_time)
    : table_(capacity_bytes, max_idle_time) {}

StringCache::~StringCache() {
  MutexLock lock(&mutex_);
  table_.Clear();
}

uint32_t StringCache::NewSourceId() {
  MutexLock lock(&mutex_);
  return next_source_id_++;
}

bool StringCache::Lookup(uint32_t source_id, uint32_t index, std::string* value) {
  MutexLock lock(&mutex_);
  const LruWord2Key key{source_id, index};
  // The value is copied out before the entry is released, all under the lock, so no pointer into
  // the table leaves this method.
  std::string* cached = table_.Lookup(key);
  if (cached == nullptr) return false;
  *value = *cached;
  table_.Release(key, cached);
  return true;
}

void StringCache::Insert(uint32_t source_id, uint32_t index, const std::string& value) {
  MutexLock lock(&mutex_);
  const LruWord2Key key{source_id, index};
  // The table gets a heap copy of its own, independent of the caller's string. Under the charge
  // below, a string of 3 bytes counts as 4 units.
  auto* copy = new std::string(value);
  // A string counts its bytes, and at least one unit so that empty strings are bounded too.
  table_.Insert(key, copy, static_cast<int64_t>(value.size()) + 1);
  table_.Release(key, copy);
}

size_t StringCache::size() {
  MutexLock lock(&mutex_);
  return table_.size();
}

StatusOr<std::unique_ptr<StringSource>> OpenGroupedStringSource(
    const StringSourceProto::Grouped& descriptor, std::unique_ptr<ByteSource>* source) {
  auto lent = std::make_unique<LentByteSource>(source);
  // Taken before the move, which transfers ownership but leaves the object at the same address.
  // After a successful open the new source keeps that object alive; after a failed one it is
  // already destroyed, so the handle is used only on success.
  LentByteSource* handle = lent.get();
  StatusOr<std::unique_ptr<StringSource>> opened = OpenOwned(descriptor, std::move(lent));
  if (opened.ok()) handle->Keep();
  return opened;
}

StatusOr<std::unique_ptr<StringSource>> OpenEncryptedGroupedStringSource(
    const StringSourceProto::Grouped& descriptor, const EncryptionParams& params,
    std::unique_ptr<ByteSource>* source) {
  // Created before the loan, so bad parameters return with the caller's source never moved.
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<BlockTransformer> decrypter, CreateDecrypter(params));
  auto lent = std::make_unique<LentByteSource>(source);
  LentByteSource* handle = lent.get();
  std::unique_ptr<ByteSource> plain = WrapDecryptingStream(std::move(decrypter), std::move(lent));
  std::string stored_descriptor;
  // Has to precede the open, which looks for the trailer at the very end of the stream it is
  // given. On failure the destruction of the decrypting stream also ends the loan and returns the
  // source.
  if (!SplitTrailingDescriptor(&plain, &stored_descriptor)) return Failure();
  StatusOr<std::unique_ptr<StringSource>> opened = OpenOwned(descriptor, std::move(plain));
  if (opened.ok()) handle->Keep();
  return opened;
}

StatusOr<std::unique_ptr<StringSource>> MakeCachingStringSource(
    std::unique_ptr<StringSource>* inner, StringCache* cache) {
  // Tested before the inner source is moved, so the caller still has it after this failure.
  if (cache == nullptr) return Failure();
  return std::unique_ptr<StringSource>(
      std::make_unique<CachingStringSource>(cache->NewSourceId(), std::move(*inner), cache));
}

}  // namespace zud
