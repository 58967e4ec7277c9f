// SparseSet and SparseArray: sets of small integers (and maps from them) with constant-time
// insert, membership and clear, whose arrays are never initialised. Iteration runs in insertion
// order. When the environment variable RUNNING_ON_VALGRIND is set to anything but "0", new slots
// are filled with 0xAB bytes so that memory checkers see defined values.
//
// Not thread-safe; each matcher owns its own.
#ifndef ZUD_REGEX_SPARSE_SET_H_
#define ZUD_REGEX_SPARSE_SET_H_

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

namespace zud::quorl {

// Whether new container slots are filled (RUNNING_ON_VALGRIND read once per process).
bool FillSparseSlots();

template <typename T>
std::unique_ptr<T[]> NewSparseSlots(int n) {
  std::unique_ptr<T[]> a(new T[n]);
  if (FillSparseSlots() && n > 0) memset(static_cast<void*>(a.get()), 0xAB, n * sizeof(T));
  return a;
}

class SparseSet {
 public:
  explicit SparseSet(int max_size)
      : max_size_(max_size > 0 ? max_size : 0),
        sparse_(NewSparseSlots<int>(max_size_)),
        dense_(NewSparseSlots<int>(max_size_)) {}

  using const_iterator = const int*;
  const_iterator begin() const { return dense_.get(); }
  const_iterator end() const { return dense_.get() + size_; }

  int size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int max_size() const { return max_size_; }
  void clear() { size_ = 0; }

  bool contains(int i) const {
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(max_size_)) return false;
    uint32_t s = static_cast<uint32_t>(sparse_[i]);
    return s < static_cast<uint32_t>(size_) && dense_[s] == i;
  }
  // Adds i, which must not be present; ignored outside 0..max_size-1.
  void insert_new(int i) {
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(max_size_)) return;
    sparse_[i] = size_;
    dense_[size_++] = i;
  }
  void insert(int i) {
    if (!contains(i)) insert_new(i);
  }
  // The element at position k of the insertion order.
  int at(int k) const { return dense_[k]; }

 private:
  int size_ = 0;
  int max_size_;
  std::unique_ptr<int[]> sparse_;
  std::unique_ptr<int[]> dense_;
};

template <typename Value>
class SparseArray {
 public:
  struct IndexValue {
    int index_;
    Value value_;
    int index() const { return index_; }
    Value& value() { return value_; }
    const Value& value() const { return value_; }
  };
  using iterator = IndexValue*;
  using const_iterator = const IndexValue*;

  explicit SparseArray(int max_size = 0) { resize(max_size); }

  iterator begin() { return dense_.get(); }
  iterator end() { return dense_.get() + size_; }
  const_iterator begin() const { return dense_.get(); }
  const_iterator end() const { return dense_.get() + size_; }

  int size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int max_size() const { return max_size_; }
  void clear() { size_ = 0; }

  // Grows (or shrinks) the index range, keeping the entries whose index still fits.
  void resize(int new_max_size) {
    if (new_max_size < 0) new_max_size = 0;
    std::unique_ptr<int[]> sparse = NewSparseSlots<int>(new_max_size);
    std::unique_ptr<IndexValue[]> dense = NewSparseSlots<IndexValue>(new_max_size);
    int n = 0;
    for (int k = 0; k < size_; k++) {
      if (dense_[k].index_ < new_max_size) {
        dense[n] = std::move(dense_[k]);
        sparse[dense[n].index_] = n;
        n++;
      }
    }
    sparse_ = std::move(sparse);
    dense_ = std::move(dense);
    size_ = n;
    max_size_ = new_max_size;
  }

  bool has_index(int i) const {
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(max_size_)) return false;
    uint32_t s = static_cast<uint32_t>(sparse_[i]);
    return s < static_cast<uint32_t>(size_) && dense_[s].index_ == i;
  }
  // Adds index i, which must not be present; ignored outside 0..max_size-1.
  iterator set_new(int i, const Value& v) {
    if (static_cast<uint32_t>(i) >= static_cast<uint32_t>(max_size_)) return end();
    sparse_[i] = size_;
    dense_[size_].index_ = i;
    dense_[size_].value_ = v;
    return &dense_[size_++];
  }
  Value& get_existing(int i) { return dense_[sparse_[i]].value_; }
  const Value& get_existing(int i) const { return dense_[sparse_[i]].value_; }

 private:
  int size_ = 0;
  int max_size_ = 0;
  std::unique_ptr<int[]> sparse_;
  std::unique_ptr<IndexValue[]> dense_;
};

}  // namespace zud::quorl

#endif  // ZUD_REGEX_SPARSE_SET_H_
