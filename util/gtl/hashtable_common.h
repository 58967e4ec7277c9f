// Sizing rules shared by the open-addressing hash tables: bucket counts are powers of two, at
// least 4, and a table of n buckets takes at most n × enlarge factor (truncated) elements.
//
// Thread-safe: pure functions.
#ifndef ZUD_UTIL_GTL_HASHTABLE_COMMON_H_
#define ZUD_UTIL_GTL_HASHTABLE_COMMON_H_

#include <cstddef>

namespace zud {
namespace gtl {

// The smallest bucket count of all tables.
inline constexpr size_t kMinBuckets = 4;

// The bucket count for `num_elts` elements: starting at 4, doubles while the count is below
// `min_buckets_wanted` or `num_elts` reaches count × `enlarge` (truncated). A doubling past
// 2^63 buckets is fatal.
size_t MinBuckets(size_t num_elts, size_t min_buckets_wanted, float enlarge);

}  // namespace gtl
}  // namespace zud

#endif  // ZUD_UTIL_GTL_HASHTABLE_COMMON_H_
