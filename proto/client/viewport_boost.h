// The viewport boost lookup of the search ranking: a table of boost functions keyed by their
// bucket's key, and the widening search for the most specific function that has the component
// the scorer needs.
//
// A bucket's key is the concatenation of its key prefix, its level in decimal, a category letter
// ("L", "R", "C" for 1, 2, 3, "A" otherwise) and a flag letter ("f" for true, "c" for false),
// each only when the field is present; a bucket with level 7, category 3 and flag false has the
// key "7Cc". A table is built once and then only read: any number of threads may look up in it
// at once.
#ifndef ZUD_PROTO_CLIENT_VIEWPORT_BOOST_H_
#define ZUD_PROTO_CLIENT_VIEWPORT_BOOST_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "proto/client/viewportboost.pb.h"

namespace zud {

using ViewportBoostBucket = lumo::quality::scoring::viewport::ViewportBoostBucket;
using ViewportBoostFunction = lumo::quality::scoring::viewport::ViewportBoostFunction;
using ViewportBoostFunctionSet = lumo::quality::scoring::viewport::ViewportBoostFunctionSet;

// The largest viewport level; lookups widen a level up to it.
constexpr int32_t kMaxViewportBoostLevel = 12;

std::string ViewportBoostFunctionKey(const ViewportBoostBucket& bucket);

// A map from bucket key to a copy of the function, hashed with Hash32String.
class ViewportBoostFunctionTable {
 public:
  ViewportBoostFunctionTable() = default;

  // Stores a copy of every function under the key of its bucket (of the default bucket when it
  // has none); a later function with the same key replaces the earlier one.
  explicit ViewportBoostFunctionTable(const ViewportBoostFunctionSet& set);

  // The function stored under `key`, or null.
  const ViewportBoostFunction* Find(const std::string& key) const;
  size_t size() const { return functions_.size(); }

 private:
  struct KeyHash {
    size_t operator()(const std::string& key) const;
  };
  std::unordered_map<std::string, ViewportBoostFunction, KeyHash> functions_;
};

// The first function for which `predicate` holds, trying in turn: the bucket's own key; the key
// without the key prefix; with each larger level up to 12 (when the bucket has a level); without
// a level. Returns the default function (all components 0) when none qualifies; the predicate
// is not asked about it. Never fails; changes neither the table nor the bucket.
const ViewportBoostFunction& FindViewportBoostFunction(
    const ViewportBoostFunctionTable& table, const ViewportBoostBucket& bucket,
    const std::function<bool(const ViewportBoostFunction&)>& predicate);

}  // namespace zud

#endif  // ZUD_PROTO_CLIENT_VIEWPORT_BOOST_H_
