// SimpleLRUCache: a keyed cache of owned values with pin counts, a capacity in caller-defined
// units and eviction of unpinned values in least-recently-released order.
//
// A value enters with Insert, already pinned once for the caller; Lookup pins it again. Every
// pin is ended by one Release. A value removed (or replaced) while pinned is deferred: it stays
// alive, still counted in units(), until its last Release, and only then is it handed to
// RemoveCallback. The cache may exceed its capacity while values are pinned; an unpinned value
// leaves as soon as the cache needs room, oldest release first.
//
//   class TileCache : public SimpleLRUCache<std::string, Tile> {
//     ...
//     void RemoveCallback(const std::string& key, Tile* value) override { delete value; }
//   };
//   Tile* tile = cache.Lookup(name);           // pinned, or null
//   if (tile == nullptr) cache.Insert(name, tile = Load(name), size);
//   ... use tile ...
//   cache.Release(name, tile);
//
// Misuse is fatal: releasing a value that is neither cached nor deferred, releasing with
// another value than the cached one, releasing more often than pinned, clearing with pinned or
// deferred values, and destroying a cache that Clear has not emptied.
//
// Not thread-safe: callers that share a cache hold a Mutex around every call.
#ifndef ZUD_UTIL_CACHE_SIMPLE_LRU_CACHE_H_
#define ZUD_UTIL_CACHE_SIMPLE_LRU_CACHE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/cycleclock.h"

namespace zud {

namespace lru_internal {

// The cache's fatal checks; their logged texts and lines are fixed in simple_lru_cache.cc.
enum class CheckSite {
  kDeferredReleasePinned,  // a deferred value released more often than pinned
  kReleaseSameValue,       // released value differs from the cached one
  kReleasePinned,          // a cached value released more often than pinned
  kDiscardUnpinned,        // an entry leaves the cache while pinned
  kEvictInTable,           // an entry on the recency list is not in the table
  kEvictSameEntry,         // ... or the table holds another entry for its key
  kExpireUnpinned,         // a pinned entry on the recency list in recency mode
  kClearNoDeferred,        // Clear with deferred values
  kDestroyEmptyTable,      // destruction with cached values
  kDestroyEmptyDefer,      // destruction with deferred values
};

[[noreturn]] void FailCheck(CheckSite site);
[[noreturn]] void FailReleaseNotCached(const void* value);

// Appends "0x%p: pin: %d, is_deferred: %d\n".
void AppendEntryLine(const void* value, int32_t pin, bool deferred, std::string* out);

// Links of the recency list and of the circular lists of deferred entries.
struct Link {
  Link* prev = nullptr;
  Link* next = nullptr;
};

}  // namespace lru_internal

template <typename Key, typename Value, typename Hash = std::hash<Key>,
          typename Equal = std::equal_to<Key>>
class SimpleLRUCache {
 public:
  using key_type = Key;
  using value_type = Value;
  // The source of last-use stamps; tests inject their own.
  using Clock = uint64_t (*)();

  // `max_units` is the capacity. `max_idle_time` (in clock ticks) makes every Lookup first
  // remove the entries last used longer ago than that; -1 disables it. `lru` selects recency
  // mode (an entry waits on the recency list only while unpinned and joins its tail when
  // released) instead of insertion-order mode (entries stay in insertion order, pinned or not).
  explicit SimpleLRUCache(int64_t max_units, int64_t max_idle_time = -1, bool lru = true,
                          Clock clock = &CycleClock::Now)
      : max_units_(max_units), max_idle_time_(max_idle_time), lru_(lru), clock_(clock) {
    head_.prev = head_.next = &head_;
  }
  SimpleLRUCache(const SimpleLRUCache&) = delete;
  SimpleLRUCache& operator=(const SimpleLRUCache&) = delete;
  // Fatal unless Clear has emptied the cache and nothing is deferred.
  virtual ~SimpleLRUCache();

  // The value cached under `key`, pinned once more; null when absent.
  Value* Lookup(const Key& key);

  // Caches `value` (owned from now on) under `key`, pinned once for the caller. An older value
  // of the key is removed first (deferred while pinned). Then unpinned entries are evicted
  // until the cache fits.
  void Insert(const Key& key, Value* value, int64_t units = 1);

  // Ends one pin of `value`, obtained from Lookup or Insert of `key`. With `update`, the
  // release counts as a use: the entry becomes the newest on the recency list. Without it the
  // entry goes back to the front, first in line for eviction and idle expiry. A value released
  // while the cache is over capacity leaves the cache at once.
  void Release(const Key& key, Value* value, bool update = true);

  // Takes `key` out of the cache; a pinned value is deferred until its last Release.
  void Remove(const Key& key);

  // Frees every entry. Fatal when any is pinned or deferred.
  void Clear();

  int64_t units() const { return units_; }
  int64_t max_units() const { return max_units_; }
  int64_t pinned_units() const { return pinned_units_; }
  // Number of keys that hold a value (deferred values not included).
  size_t size() const { return table_.size(); }
  // Number of keys with at least one deferred value.
  size_t deferred_keys() const { return defer_.size(); }

  // One line per entry, cached ones then deferred ones (see AppendEntryDescription).
  std::string DebugString() const;

 protected:
  // Frees a value that leaves the cache. Called exactly once per inserted value.
  virtual void RemoveCallback(const Key& key, Value* value) = 0;

  // Appends "0x<value>: pin: <pin>, is_deferred: <0|1>\n".
  virtual void AppendEntryDescription(const Value* value, int32_t pin, bool deferred,
                                      std::string* out) const {
    lru_internal::AppendEntryLine(value, pin, deferred, out);
  }

  // Whether the cache must shed unpinned entries; by default when units exceed the capacity.
  virtual bool IsOverfull() const { return units_ > max_units_; }

 private:
  struct Entry : lru_internal::Link {
    Entry(const Key& k, Value* v, int64_t u, uint64_t now)
        : key(k), value(v), units(u), last_use(now) {}
    Key key;
    Value* value;
    int32_t pin = 1;
    int64_t units;
    uint64_t last_use;
  };
  using Table = std::unordered_map<Key, Entry*, Hash, Equal>;

  static Entry* AsEntry(lru_internal::Link* link) { return static_cast<Entry*>(link); }
  static void Unlink(lru_internal::Link* e) {
    if (e->prev == nullptr) return;
    e->prev->next = e->next;
    e->next->prev = e->prev;
    e->prev = e->next = nullptr;
  }
  void LinkAtTail(Entry* e) {
    e->prev = head_.prev;
    e->next = &head_;
    head_.prev->next = e;
    head_.prev = e;
  }
  void LinkAtFront(Entry* e) {
    e->prev = &head_;
    e->next = head_.next;
    head_.next->prev = e;
    head_.next = e;
  }
  bool Fits() const { return !(units_ > max_units_) && !IsOverfull(); }

  bool ReleaseDeferred(const Key& key, Value* value);
  void Discard(Entry* e);
  void Evict();
  void ExpireIdle(int64_t age);

  Table table_;
  Table defer_;  // key -> first entry of a circular list of deferred entries
  int64_t units_ = 0;
  int64_t max_units_;
  int64_t pinned_units_ = 0;
  lru_internal::Link head_;  // recency list sentinel: front is head_.next
  int64_t max_idle_time_;
  bool lru_;
  Clock clock_;
};

// Pins the value of a key for its own lifetime and releases it with the update flag.
template <typename Cache>
class LruCacheHandle {
 public:
  using Key = typename Cache::key_type;
  using Value = typename Cache::value_type;

  LruCacheHandle(Cache* cache, const Key& key)
      : cache_(cache), key_(key), value_(cache->Lookup(key)) {}
  LruCacheHandle(const LruCacheHandle&) = delete;
  LruCacheHandle& operator=(const LruCacheHandle&) = delete;
  ~LruCacheHandle() {
    if (value_ != nullptr) cache_->Release(key_, value_, true);
  }
  // Null when the key was absent.
  Value* value() const { return value_; }

 private:
  Cache* cache_;
  Key key_;
  Value* value_;
};

template <typename K, typename V, typename H, typename E>
SimpleLRUCache<K, V, H, E>::~SimpleLRUCache() {
  if (table_.size() != 0) lru_internal::FailCheck(lru_internal::CheckSite::kDestroyEmptyTable);
  if (defer_.size() != 0) lru_internal::FailCheck(lru_internal::CheckSite::kDestroyEmptyDefer);
}

template <typename K, typename V, typename H, typename E>
V* SimpleLRUCache<K, V, H, E>::Lookup(const K& key) {
  if (max_idle_time_ >= 0) ExpireIdle(max_idle_time_);
  auto it = table_.find(key);
  if (it == table_.end()) return nullptr;
  Entry* e = it->second;
  if (e->pin == 0) {
    pinned_units_ += e->units;
    if (lru_) Unlink(e);
  }
  ++e->pin;
  return e->value;
}

template <typename K, typename V, typename H, typename E>
void SimpleLRUCache<K, V, H, E>::Insert(const K& key, V* value, int64_t units) {
  Remove(key);
  Entry* e = new Entry(key, value, units, clock_());
  units_ += units;
  pinned_units_ += units;
  table_.emplace(key, e);
  if (!lru_) LinkAtTail(e);
  Evict();
}

template <typename K, typename V, typename H, typename E>
bool SimpleLRUCache<K, V, H, E>::ReleaseDeferred(const K& key, V* value) {
  if (defer_.empty()) return false;  // the common case: skip hashing the key
  auto it = defer_.find(key);
  if (it == defer_.end()) return false;
  Entry* first = it->second;
  // The entries after the first, then the first.
  Entry* e = AsEntry(first->next);
  while (e != first && e->value != value) e = AsEntry(e->next);
  if (e->value != value) return false;
  if (!(e->pin > 0)) lru_internal::FailCheck(lru_internal::CheckSite::kDeferredReleasePinned);
  if (--e->pin > 0) return true;
  if (e->next == e) {
    defer_.erase(it);
  } else {
    if (e == first) it->second = AsEntry(e->next);
    e->prev->next = e->next;
    e->next->prev = e->prev;
  }
  e->prev = e->next = nullptr;
  Discard(e);
  return true;
}

template <typename K, typename V, typename H, typename E>
void SimpleLRUCache<K, V, H, E>::Release(const K& key, V* value, bool update) {
  if (ReleaseDeferred(key, value)) return;
  auto it = table_.find(key);
  if (it == table_.end()) lru_internal::FailReleaseNotCached(value);
  Entry* e = it->second;
  if (!(e->value == value)) lru_internal::FailCheck(lru_internal::CheckSite::kReleaseSameValue);
  if (!(e->pin > 0)) lru_internal::FailCheck(lru_internal::CheckSite::kReleasePinned);
  if (lru_ && update) e->last_use = clock_();
  if (--e->pin > 0) return;
  if (lru_) {
    // A release that is not a use puts the entry first in line rather than leaving it off the
    // list, where neither eviction nor expiry would ever reach it.
    if (update) {
      LinkAtTail(e);
    } else {
      LinkAtFront(e);
    }
  }
  pinned_units_ -= e->units;
  if (!Fits()) Remove(key);
}

template <typename K, typename V, typename H, typename E>
void SimpleLRUCache<K, V, H, E>::Remove(const K& key) {
  auto it = table_.find(key);
  if (it == table_.end()) return;
  Entry* e = it->second;
  table_.erase(it);
  Unlink(e);
  if (e->pin == 0) {
    Discard(e);
    return;
  }
  pinned_units_ -= e->units;
  auto [d, fresh] = defer_.emplace(key, e);
  if (fresh) {
    e->prev = e->next = e;
  } else {
    // Append before the first entry, at the end of the circle.
    Entry* first = d->second;
    e->prev = first->prev;
    e->next = first;
    first->prev->next = e;
    first->prev = e;
  }
}

template <typename K, typename V, typename H, typename E>
void SimpleLRUCache<K, V, H, E>::Discard(Entry* e) {
  if (!(e->pin == 0)) lru_internal::FailCheck(lru_internal::CheckSite::kDiscardUnpinned);
  units_ -= e->units;
  RemoveCallback(e->key, e->value);
  delete e;
}

template <typename K, typename V, typename H, typename E>
void SimpleLRUCache<K, V, H, E>::Evict() {
  lru_internal::Link* link = head_.next;
  while (link != &head_ && !Fits()) {
    Entry* e = AsEntry(link);
    link = link->next;
    if (e->pin != 0) continue;
    auto it = table_.find(e->key);
    if (!(it != table_.end())) lru_internal::FailCheck(lru_internal::CheckSite::kEvictInTable);
    if (!(it->second == e)) lru_internal::FailCheck(lru_internal::CheckSite::kEvictSameEntry);
    table_.erase(it);
    Unlink(e);
    Discard(e);
  }
}

template <typename K, typename V, typename H, typename E>
void SimpleLRUCache<K, V, H, E>::ExpireIdle(int64_t age) {
  const uint64_t now = clock_();
  if (now < static_cast<uint64_t>(age)) return;  // nothing can be that old yet
  const uint64_t oldest = now - static_cast<uint64_t>(age);
  lru_internal::Link* link = head_.next;
  while (link != &head_ && AsEntry(link)->last_use < oldest) {
    Entry* e = AsEntry(link);
    link = link->next;
    if (!(e->pin == 0 || !lru_)) lru_internal::FailCheck(lru_internal::CheckSite::kExpireUnpinned);
    Remove(e->key);
  }
}

template <typename K, typename V, typename H, typename E>
void SimpleLRUCache<K, V, H, E>::Clear() {
  for (auto& [key, e] : table_) {
    Unlink(e);
    Discard(e);
  }
  if (!defer_.empty()) lru_internal::FailCheck(lru_internal::CheckSite::kClearNoDeferred);
  table_.clear();
  units_ = 0;
  pinned_units_ = 0;
  head_.prev = head_.next = &head_;
}

template <typename K, typename V, typename H, typename E>
std::string SimpleLRUCache<K, V, H, E>::DebugString() const {
  std::string out;
  for (const auto& [key, e] : table_) AppendEntryDescription(e->value, e->pin, false, &out);
  for (const auto& [key, first] : defer_) {
    const lru_internal::Link* link = first;
    do {
      const Entry* e = static_cast<const Entry*>(link);
      AppendEntryDescription(e->value, e->pin, true, &out);
      link = link->next;
    } while (link != first);
  }
  return out;
}

}  // namespace zud

#endif  // ZUD_UTIL_CACHE_SIMPLE_LRU_CACHE_H_
