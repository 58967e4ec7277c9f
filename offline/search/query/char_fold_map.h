// CharFoldMap: the process-wide character folding map of the search index readers. It takes
// every hiragana letter to the full-size katakana letter of its syllable without voicing marks,
// every full-width form U+FF01..U+FF5E to its ASCII character, and U+2019 to the apostrophe.
//
// The map is a chained hash map of code points: a bucket vector whose size comes from a fixed
// list of primes (53, 97, 193, ...), bucket = key modulo the bucket count, and growth to the
// next prime of the list once the element count would exceed the bucket count.
//
// Thread-safety: Get() builds the map on first use (the library's load makes that use); it is
// only read afterwards, by any number of threads, and destroyed at process exit.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_CHAR_FOLD_MAP_H_
#define ZUD_OFFLINE_SEARCH_QUERY_CHAR_FOLD_MAP_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zud {

class CharFoldMap {
 public:
  static const CharFoldMap& Get();

  // An empty map with `buckets` rounded up to the prime list.
  explicit CharFoldMap(size_t buckets);
  CharFoldMap(CharFoldMap&&) = default;
  CharFoldMap& operator=(CharFoldMap&&) = default;

  // Adds key -> value unless the key is present (the first value for a key is kept). Keys are
  // code points (0 .. 0x10FFFF).
  void Insert(uint32_t key, uint32_t value);

  // The replacement of `code_point`, or nothing when the map leaves it alone.
  std::optional<uint32_t> Find(uint32_t code_point) const;

  size_t size() const { return nodes_.size(); }
  size_t bucket_count() const { return heads_.size(); }

 private:
  static constexpr int32_t kNone = -1;
  struct Node {
    int32_t next;
    uint32_t key;
    uint32_t value;
  };

  void Rehash(size_t buckets);

  std::vector<int32_t> heads_;  // first node index of each bucket, or kNone
  std::vector<Node> nodes_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_CHAR_FOLD_MAP_H_
