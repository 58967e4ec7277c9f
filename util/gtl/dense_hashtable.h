// dense_hashtable: an open-addressing hash map with quadratic probing that keeps its entries
// inline in one power-of-two array of buckets.
//
// Two key values are reserved by the user: the empty key marks free buckets and must be set
// (set_empty_key) before the first insertion; the deleted key marks erased buckets and must be
// set (set_deleted_key) before the first erase. Neither may be inserted. Erasing never moves
// entries, so iterators and value references stay valid across erase; any insertion may move
// every entry. Growth doubles; a table whose elements fall below the shrink factor halves at
// the next insertion.
//
// Key and Value must be trivially copyable: buckets are moved with memcpy and realloc.
//
// Not thread-safe: one thread at a time, or readers only.
#ifndef ZUD_UTIL_GTL_DENSE_HASHTABLE_H_
#define ZUD_UTIL_GTL_DENSE_HASHTABLE_H_

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>

#include "base/logging.h"
#include "util/gtl/hashtable_common.h"

namespace zud {
namespace gtl {

namespace dense_internal {
// Fatal records of the table; their texts and lines are fixed in dense_hashtable.cc.
[[noreturn]] void FailGrowOverflow();
[[noreturn]] void FailMaxSize();
// Resizes the bucket array at `ptr` (null for a new one) to `n` buckets of `bucket_size` bytes.
// Failure, including a byte count that does not fit in size_t, is fatal.
void* ReallocBucketsOrDie(void* ptr, size_t n, size_t bucket_size);
}  // namespace dense_internal

// Bucket counts above this are never reached by doubling a count.
inline constexpr size_t kMaxDoublableBuckets = size_t{1} << 63;
// Tables above this many buckets may shrink.
inline constexpr size_t kShrinkFloorBuckets = 32;

template <typename Table, typename Bucket>
class dense_hashtable_iterator {
 public:
  dense_hashtable_iterator(const Table* ht, Bucket* pos, Bucket* end)
      : ht_(ht), pos_(pos), end_(end) {
    advance_past_empty_and_deleted();
  }
  Bucket& operator*() const { return *pos_; }
  Bucket* operator->() const { return pos_; }
  dense_hashtable_iterator& operator++() {
    ++pos_;
    advance_past_empty_and_deleted();
    return *this;
  }
  bool operator==(const dense_hashtable_iterator& o) const { return pos_ == o.pos_; }
  bool operator!=(const dense_hashtable_iterator& o) const { return pos_ != o.pos_; }

  // Moves over free and erased buckets to the next live one (or the end).
  void advance_past_empty_and_deleted() {
    while (pos_ != end_ && (ht_->test_empty(*pos_) || ht_->test_deleted(*pos_))) ++pos_;
  }

 private:
  const Table* ht_;
  Bucket* pos_;
  Bucket* end_;
};

template <typename Key, typename Value, typename Hash, typename Equal = std::equal_to<Key>>
class dense_hashtable {
  static_assert(std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<Value>,
                "buckets move with memcpy and realloc");

 public:
  struct value_type {
    Key key;
    Value value;
  };
  using size_type = size_t;
  using iterator = dense_hashtable_iterator<dense_hashtable, value_type>;
  using const_iterator = dense_hashtable_iterator<dense_hashtable, const value_type>;

  // Sized for `expected_max_items` without growing (min_buckets(expected_max_items, 0)
  // buckets); the array itself is made by set_empty_key. `default_value` is what find_or_insert
  // gives a new key. Factors: 0 <= shrink < enlarge < 1, so that a free bucket always remains
  // to end every probe.
  dense_hashtable(size_type expected_max_items, float enlarge, float shrink,
                  Value default_value = Value(), const Hash& hash = Hash(),
                  const Equal& equal = Equal())
      : enlarge_factor_(enlarge),
        shrink_factor_(shrink),
        default_value_(default_value),
        hash_(hash),
        equal_(equal) {
    CHECK(shrink >= 0.0f && shrink < enlarge && enlarge < 1.0f);
    num_buckets_ = min_buckets(expected_max_items, 0);
    reset_thresholds();
  }
  dense_hashtable(const dense_hashtable&) = delete;
  dense_hashtable& operator=(const dense_hashtable&) = delete;
  ~dense_hashtable() { std::free(table_); }

  // Sets the key of free buckets and makes the bucket array. Once only.
  void set_empty_key(const Key& key) {
    CHECK(!use_empty_);
    CHECK(!use_deleted_ || !equal_(key, deleted_key_));
    use_empty_ = true;
    empty_key_ = key;
    table_ = static_cast<value_type*>(
        dense_internal::ReallocBucketsOrDie(nullptr, num_buckets_, sizeof(value_type)));
    fill_range_with_empty(table_, table_ + num_buckets_);
  }
  // Sets the key of erased buckets. Only while nothing is erased.
  void set_deleted_key(const Key& key) {
    CHECK(num_deleted_ == 0);
    CHECK(!use_empty_ || !equal_(key, empty_key_));
    use_deleted_ = true;
    deleted_key_ = key;
  }

  size_type size() const { return num_elements_ - num_deleted_; }
  bool empty() const { return size() == 0; }
  size_type bucket_count() const { return num_buckets_; }
  size_type num_deleted() const { return num_deleted_; }
  int num_table_copies() const { return num_ht_copies_; }
  size_type max_size() const { return std::numeric_limits<size_type>::max() / sizeof(value_type); }

  // The bucket count for `num_elts` elements under this table's enlarge factor.
  size_type min_buckets(size_type num_elts, size_type min_buckets_wanted) const {
    return MinBuckets(num_elts, min_buckets_wanted, enlarge_factor_);
  }

  iterator begin() { return iterator(this, table_, table_ + array_size()); }
  iterator end() { return iterator(this, table_ + array_size(), table_ + array_size()); }
  const_iterator begin() const { return const_iterator(this, table_, table_ + array_size()); }
  const_iterator end() const {
    return const_iterator(this, table_ + array_size(), table_ + array_size());
  }

  iterator find(const Key& key) {
    const size_type pos = find_position(key);
    return pos == kNoPosition ? end() : iterator(this, table_ + pos, table_ + array_size());
  }
  const_iterator find(const Key& key) const {
    const size_type pos = find_position(key);
    return pos == kNoPosition ? end() : const_iterator(this, table_ + pos, table_ + array_size());
  }

  // The value of `key`, inserted with the default value first when absent.
  Value& find_or_insert(const Key& key);
  Value& operator[](const Key& key) { return find_or_insert(key); }

  // Asks the processor to fetch the bucket where a probe for `key` starts (a hint only).
  void prefetch(const Key& key) const {
    if (table_ != nullptr) __builtin_prefetch(table_ + (hash_(key) & (num_buckets_ - 1)));
  }

  // Inserts `key` with `value` when the caller knows the key to be absent: the table then is
  // the one find_or_insert(key) = value leaves, found with fewer tests on the way.
  void insert_absent(const Key& key, const Value& value);

  // Marks the bucket of `key` erased; returns the number of entries erased (0 or 1).
  size_type erase(const Key& key) {
    const size_type pos = find_position(key);
    if (pos == kNoPosition) return 0;
    erase_at(table_ + pos);
    return 1;
  }
  void erase(iterator it) {
    if (it != end()) erase_at(&*it);
  }

  // Empties the table and returns it to the smallest bucket count.
  void clear() {
    const size_type n = min_buckets(0, 0);
    if (table_ != nullptr) {
      if (n != num_buckets_) {
        table_ = static_cast<value_type*>(
            dense_internal::ReallocBucketsOrDie(table_, n, sizeof(value_type)));
      }
      fill_range_with_empty(table_, table_ + n);
    }
    num_buckets_ = n;
    num_elements_ = 0;
    num_deleted_ = 0;
    consider_shrink_ = false;
    reset_thresholds();
  }

  // Writes the empty key and a zero value into [begin, end).
  void fill_range_with_empty(value_type* begin, value_type* end) {
    // One whole bucket stored at a time (its padding included), not field by field.
    value_type empty;
    std::memset(static_cast<void*>(&empty), 0, sizeof(empty));
    empty.key = empty_key_;
    for (value_type* b = begin; b != end; ++b) {
      std::memcpy(static_cast<void*>(b), &empty, sizeof(empty));
    }
  }

  bool test_empty(const value_type& b) const { return equal_(empty_key_, b.key); }
  bool test_deleted(const value_type& b) const {
    return num_deleted_ > 0 && equal_(deleted_key_, b.key);
  }

 private:
  static constexpr size_type kNoPosition = std::numeric_limits<size_type>::max();

  size_type array_size() const { return table_ == nullptr ? 0 : num_buckets_; }
  void reset_thresholds() {
    enlarge_threshold_ = static_cast<size_type>(static_cast<float>(num_buckets_) * enlarge_factor_);
    shrink_threshold_ = static_cast<size_type>(static_cast<float>(num_buckets_) * shrink_factor_);
  }
  void erase_at(value_type* b) {
    CHECK(use_deleted_);
    b->key = deleted_key_;
    ++num_deleted_;
    consider_shrink_ = true;
  }

  // The bucket holding `key`, or kNoPosition.
  size_type find_position(const Key& key) const;
  // Probes for `key`: its bucket when present (*found set), else where to insert it.
  size_type find_position_for_insert(const Key& key, bool* found) const;
  void maybe_shrink();
  void grow_for_one_more();
  // Rehashes every live entry into a new array of `new_num_buckets`.
  void copy_from(size_type new_num_buckets);

  // Settings.
  size_type enlarge_threshold_ = 0;
  size_type shrink_threshold_ = 0;
  float enlarge_factor_;
  float shrink_factor_;
  bool consider_shrink_ = false;
  int num_ht_copies_ = 0;

  Key deleted_key_{};
  Key empty_key_{};
  bool use_deleted_ = false;
  bool use_empty_ = false;
  size_type num_deleted_ = 0;
  size_type num_elements_ = 0;  // erased buckets included
  size_type num_buckets_ = 0;
  value_type* table_ = nullptr;

  Value default_value_;
  Hash hash_;
  Equal equal_;
};

template <typename K, typename V, typename H, typename E>
size_t dense_hashtable<K, V, H, E>::find_position(const K& key) const {
  if (table_ == nullptr) return kNoPosition;
  const size_type mask = num_buckets_ - 1;
  size_type pos = hash_(key) & mask;
  for (size_type probes = 1;; ++probes) {
    const value_type& b = table_[pos];
    if (test_empty(b)) return kNoPosition;
    if (!test_deleted(b) && equal_(key, b.key)) return pos;
    pos = (pos + probes) & mask;
  }
}

template <typename K, typename V, typename H, typename E>
size_t dense_hashtable<K, V, H, E>::find_position_for_insert(const K& key, bool* found) const {
  const size_type mask = num_buckets_ - 1;
  size_type pos = hash_(key) & mask;
  size_type first_erased = kNoPosition;
  for (size_type probes = 1;; ++probes) {
    const value_type& b = table_[pos];
    if (test_empty(b)) {
      *found = false;
      return first_erased != kNoPosition ? first_erased : pos;
    }
    if (test_deleted(b)) {
      if (first_erased == kNoPosition) first_erased = pos;
    } else if (equal_(key, b.key)) {
      *found = true;
      return pos;
    }
    pos = (pos + probes) & mask;
  }
}

template <typename K, typename V, typename H, typename E>
void dense_hashtable<K, V, H, E>::maybe_shrink() {
  const size_type live = size();
  if (live < shrink_threshold_ && shrink_threshold_ != 0 && num_buckets_ > kShrinkFloorBuckets) {
    size_type sz = num_buckets_ / 2;
    while (sz > kShrinkFloorBuckets &&
           live < static_cast<size_type>(static_cast<float>(sz) * shrink_factor_)) {
      sz /= 2;
    }
    copy_from(sz);
  }
  consider_shrink_ = false;
}

template <typename K, typename V, typename H, typename E>
void dense_hashtable<K, V, H, E>::grow_for_one_more() {
  if (num_buckets_ >= kMinBuckets && num_elements_ + 1 <= enlarge_threshold_) return;
  const size_type needed = min_buckets(num_elements_ + 1, 0);
  if (needed <= num_buckets_) return;
  // Erased buckets vanish in the copy, so size for the live entries.
  size_type resize_to = min_buckets(size() + 1, num_buckets_);
  if (resize_to < needed && resize_to < kMaxDoublableBuckets) {
    const size_type target =
        static_cast<size_type>(static_cast<float>(resize_to * 2) * shrink_factor_);
    if (size() + 1 >= target) resize_to *= 2;
  }
  copy_from(resize_to);
}

template <typename K, typename V, typename H, typename E>
V& dense_hashtable<K, V, H, E>::find_or_insert(const K& key) {
  CHECK(use_empty_);
  CHECK(!equal_(key, empty_key_));
  CHECK(!use_deleted_ || !equal_(key, deleted_key_));
  if (consider_shrink_) maybe_shrink();
  if (num_elements_ >= std::numeric_limits<size_type>::max() - 1)
    dense_internal::FailGrowOverflow();
  grow_for_one_more();
  bool found = false;
  const size_type pos = find_position_for_insert(key, &found);
  value_type& b = table_[pos];
  if (found) return b.value;
  if (size() >= max_size()) dense_internal::FailMaxSize();
  if (test_deleted(b)) {
    --num_deleted_;
  } else {
    ++num_elements_;
  }
  b.key = key;
  b.value = default_value_;
  return b.value;
}

template <typename K, typename V, typename H, typename E>
void dense_hashtable<K, V, H, E>::insert_absent(const K& key, const V& value) {
  // Erased buckets change where an insertion lands; leave those tables to the general path.
  if (consider_shrink_ || num_deleted_ > 0 || !use_empty_) {
    find_or_insert(key) = value;
    return;
  }
  DCHECK(!equal_(key, empty_key_) && find_position(key) == kNoPosition);
  grow_for_one_more();
  const size_type mask = num_buckets_ - 1;
  size_type pos = hash_(key) & mask;
  for (size_type probes = 1; !test_empty(table_[pos]); ++probes) pos = (pos + probes) & mask;
  ++num_elements_;
  table_[pos].key = key;
  table_[pos].value = value;
}

template <typename K, typename V, typename H, typename E>
void dense_hashtable<K, V, H, E>::copy_from(size_type new_num_buckets) {
  if (table_ != nullptr) {
    auto* fresh = static_cast<value_type*>(
        dense_internal::ReallocBucketsOrDie(nullptr, new_num_buckets, sizeof(value_type)));
    fill_range_with_empty(fresh, fresh + new_num_buckets);
    const size_type mask = new_num_buckets - 1;
    for (size_type i = 0; i < num_buckets_; ++i) {
      const value_type& b = table_[i];
      if (test_empty(b) || test_deleted(b)) continue;
      // Every key of the old array is distinct, so the first free bucket is its place.
      size_type pos = hash_(b.key) & mask;
      for (size_type probes = 1; !equal_(empty_key_, fresh[pos].key); ++probes) {
        pos = (pos + probes) & mask;
      }
      fresh[pos] = b;
    }
    std::free(table_);
    table_ = fresh;
  }
  num_buckets_ = new_num_buckets;
  num_elements_ -= num_deleted_;
  num_deleted_ = 0;
  reset_thresholds();
  consider_shrink_ = false;
  ++num_ht_copies_;
}

}  // namespace gtl
}  // namespace zud

#endif  // ZUD_UTIL_GTL_DENSE_HASHTABLE_H_
