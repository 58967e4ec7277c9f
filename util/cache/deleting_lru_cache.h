// DeletingLRUCache: the SimpleLRUCache whose values are heap objects it deletes when they leave
// (through their virtual destructor when Value is polymorphic). Every cache of the stores and
// the search index is one: owned objects, owned strings, and boxes holding a shared reference,
// whose deletion drops the reference.
//
// Not thread-safe, like SimpleLRUCache; call Clear before destroying it.
#ifndef ZUD_UTIL_CACHE_DELETING_LRU_CACHE_H_
#define ZUD_UTIL_CACHE_DELETING_LRU_CACHE_H_

#include <functional>

#include "util/cache/simple_lru_cache.h"

namespace zud {

template <typename Key, typename Value, typename Hash = std::hash<Key>,
          typename Equal = std::equal_to<Key>>
class DeletingLRUCache final : public SimpleLRUCache<Key, Value, Hash, Equal> {
 public:
  using SimpleLRUCache<Key, Value, Hash, Equal>::SimpleLRUCache;

 protected:
  void RemoveCallback(const Key&, Value* value) override { delete value; }
};

}  // namespace zud

#endif  // ZUD_UTIL_CACHE_DELETING_LRU_CACHE_H_
