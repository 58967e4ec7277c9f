/*
 * Picks a boost function for a bucket by turning the bucket into a text key and trying ever looser
 * keys. The table is filled through ViewportBoostFunctionKey and searched with the same function,
 * so any change to the key format applies to both sides at once. FindViewportBoostFunction relaxes
 * only the prefix and the level; category and flag stay as given.
 */
#include "proto/client/viewport_boost.h"

#include "util/hash/hash.h"

namespace zud {
namespace {

const char* CategoryLetter(int category) {
  switch (category) {
    case 1:
      return "L";
    case 2:
      return "R";
    case 3:
      return "C";
    default:
      return "A";
  }
}

}  // namespace

// Unset parts add nothing, while set ones count even when zero or false. Prefix "x", level 12,
// category 2 and a true flag give "x12Rf".
std::string ViewportBoostFunctionKey(const ViewportBoostBucket& bucket) {
  std::string key;
  if (bucket.has_key_prefix()) key += bucket.key_prefix();
  if (bucket.has_level()) key += std::to_string(bucket.level());
  if (bucket.has_category()) key += CategoryLetter(bucket.category());
  if (bucket.has_key_flag()) key += bucket.key_flag() ? "f" : "c";
  return key;
}

size_t ViewportBoostFunctionTable::KeyHash::operator()(const std::string& key) const {
  return Hash32String(key.data(), key.size());
}

ViewportBoostFunctionTable::ViewportBoostFunctionTable(const ViewportBoostFunctionSet& set) {
  for (int i = 0; i < set.function_size(); ++i) {
    const ViewportBoostFunction& function = set.function(i);
    // CopyFrom replaces the entry, so the last function with a given key wins, and the table does
    // not depend on `set` afterwards.
    functions_[ViewportBoostFunctionKey(function.bucket())].CopyFrom(function);
  }
}

// The pointer leads into the table and must not outlive it.
const ViewportBoostFunction* ViewportBoostFunctionTable::Find(const std::string& key) const {
  auto it = functions_.find(key);
  return it == functions_.end() ? nullptr : &it->second;
}

const ViewportBoostFunction& FindViewportBoostFunction(
    const ViewportBoostFunctionTable& table, const ViewportBoostBucket& bucket,
    const std::function<bool(const ViewportBoostFunction&)>& predicate) {
  auto qualifying = [&](const ViewportBoostBucket& query) -> const ViewportBoostFunction* {
    const ViewportBoostFunction* found = table.Find(ViewportBoostFunctionKey(query));
    // A function the predicate turns down counts as missing, so the search goes on.
    return found != nullptr && predicate(*found) ? found : nullptr;
  };
  if (const ViewportBoostFunction* found = qualifying(bucket)) return *found;
  ViewportBoostBucket query(bucket);
  if (query.has_key_prefix()) {
    // The prefix stays cleared for all later tries: "x3L" is followed by "3L", "4L" and so on up
    // to the highest level, then "L".
    query.clear_key_prefix();
    if (const ViewportBoostFunction* found = qualifying(query)) return *found;
  }
  if (query.has_level()) {
    // 64-bit so that a level near the largest int32 does not overflow.
    for (int64_t n = int64_t{query.level()} + 1; n <= kMaxViewportBoostLevel; ++n) {
      query.set_level(static_cast<int32_t>(n));
      if (const ViewportBoostFunction* found = qualifying(query)) return *found;
    }
    query.clear_level();
    if (const ViewportBoostFunction* found = qualifying(query)) return *found;
  }
  // The predicate is not asked about this default.
  return ViewportBoostFunction::default_instance();
}

}  // namespace zud
