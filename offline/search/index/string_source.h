// StringSource: a column of byte strings addressed by a 32-bit ordinal, read from a grouped
// string source file one group at a time (layout: doc/formats/search_string_sources.md), and
// the shared cache of strings that a caching source puts in front of one.
//
// Grouped sources keep no state between calls of Get, so one may serve several threads when
// its byte source allows concurrent reads. StringCache serialises every use through its mutex.
// Failures made here are Status(kCodeFailure, 0); those of byte sources, decompressors,
// decrypters and string decoders pass unchanged.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_STRING_SOURCE_H_
#define ZUD_OFFLINE_SEARCH_INDEX_STRING_SOURCE_H_

#include <cstdint>
#include <memory>
#include <string>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/common/io/byte_source.h"
#include "offline/common/io/encryption_params.h"
#include "proto/search/search_encodings.pb.h"
#include "util/cache/lru_key_hashes.h"
#include "util/cache/simple_lru_cache.h"
#include "util/statusor.h"

namespace zud {

class StringSource {
 public:
  virtual ~StringSource() = default;
  // The string of ordinal `index`; an error for an index at or past the number of strings.
  virtual StatusOr<std::string> Get(uint32_t index) = 0;
};

// The strings of several sources, keyed by (source id, ordinal), with a capacity in bytes.
class StringCache {
 public:
  // `max_idle_time` in cycle-clock ticks drops entries unused for longer; -1 keeps them.
  explicit StringCache(int64_t capacity_bytes, int64_t max_idle_time = -1);
  StringCache(const StringCache&) = delete;
  StringCache& operator=(const StringCache&) = delete;
  ~StringCache();

  // A number no other source of this cache has.
  uint32_t NewSourceId();

  // The cached string of (source_id, index) into *value; false when absent.
  bool Lookup(uint32_t source_id, uint32_t index, std::string* value);
  // Caches a copy of `value` under (source_id, index).
  void Insert(uint32_t source_id, uint32_t index, const std::string& value);

  size_t size();

 private:
  class Table : public SimpleLRUCache<LruWord2Key, std::string, LruWord2Hash> {
   public:
    using SimpleLRUCache::SimpleLRUCache;
    ~Table() override { Clear(); }

   protected:
    void RemoveCallback(const LruWord2Key&, std::string* value) override { delete value; }
  };

  Mutex mutex_;
  Table table_ ZUD_GUARDED_BY(mutex_);
  uint32_t next_source_id_ ZUD_GUARDED_BY(mutex_) = 0;
};

// Opens a grouped file whose trailing descriptor has been split off (SplitTrailingDescriptor):
// it ends with the trailer of end ordinals, group offsets and group count. Takes *source only on
// success. Fails for a source shorter than 8 bytes, a trailer that does not fit, end ordinals or
// group offsets that are not ascending or leave the source, a header that does not parse, a
// compression other than BLOCK_COMPRESSED and ZLIB, `partitioned` without `transcoded`, or
// `transcoded` without a string format; the decoder builder's error passes unchanged.
StatusOr<std::unique_ptr<StringSource>> OpenGroupedStringSource(
    const lumo_zud_offline::search::StringSourceProto::Grouped& descriptor,
    std::unique_ptr<ByteSource>* source);

// Opens a stored, enciphered grouped file: *source holds the whole stored file, trailing
// descriptor included, as `params` encipher it. Every byte is read deciphered: the descriptor
// framing is split off the plain bytes, then the file opens as OpenGroupedStringSource opens
// it. Takes *source only on success; the cipher factory's error passes unchanged.
StatusOr<std::unique_ptr<StringSource>> OpenEncryptedGroupedStringSource(
    const lumo_zud_offline::search::StringSourceProto::Grouped& descriptor,
    const EncryptionParams& params, std::unique_ptr<ByteSource>* source);

// A source that answers from `cache` under an id of its own and otherwise asks *inner (taken),
// caching its answers but not its failures. Fails for a null cache, which must outlive it.
StatusOr<std::unique_ptr<StringSource>> MakeCachingStringSource(
    std::unique_ptr<StringSource>* inner, StringCache* cache);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_STRING_SOURCE_H_
