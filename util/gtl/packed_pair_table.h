// The dense table of the route search: 8-byte keys of two bit-packed 32-bit identifiers,
// 32-bit values that start as all ones, hashed with Hash64 over the key's 8 bytes.
//
// Not thread-safe, like dense_hashtable.
#ifndef ZUD_UTIL_GTL_PACKED_PAIR_TABLE_H_
#define ZUD_UTIL_GTL_PACKED_PAIR_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "util/gtl/dense_hashtable.h"
#include "util/hash/hash.h"

namespace zud {
namespace gtl {

struct PackedPairKey {
  uint32_t first;
  uint32_t second;
  friend bool operator==(const PackedPairKey&, const PackedPairKey&) = default;
};
static_assert(sizeof(PackedPairKey) == 8);

struct PackedPairHash {
  size_t operator()(const PackedPairKey& k) const {
    char bytes[sizeof(k)];
    std::memcpy(bytes, &k, sizeof(k));
    return Hash64(bytes, sizeof(bytes));
  }
};

using PackedPairTable = dense_hashtable<PackedPairKey, uint32_t, PackedPairHash>;

inline constexpr uint32_t kPackedPairDefault = 0xFFFFFFFF;
inline constexpr float kPackedPairEnlarge = 0.8f;
inline constexpr float kPackedPairShrink = 0.32f;
// Sized for this many elements up front: 16,384 buckets.
inline constexpr size_t kPackedPairExpected = 8192;

// A table with the route search's factors, initial size and default value. The caller sets the
// empty and deleted keys.
inline PackedPairTable NewPackedPairTable() {
  return PackedPairTable(kPackedPairExpected, kPackedPairEnlarge, kPackedPairShrink,
                         kPackedPairDefault);
}

}  // namespace gtl
}  // namespace zud

#endif  // ZUD_UTIL_GTL_PACKED_PAIR_TABLE_H_
