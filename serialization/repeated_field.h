// RepeatedField<T>: the growable array of plain values (bool, 32- and 64-bit integers, enum
// numbers, float, double) behind repeated scalar fields.
//
// Storage is one block: an 8-byte arena word followed by the element slots. A block whose
// arena word is set belongs to that arena and is never freed by the field; an empty field
// bound to an arena holds a header-only block naming the arena, so growth stays on it.
// Capacity at least doubles and is never below 4; new slots read as zero. Clear keeps the
// storage. A capacity or byte count that would overflow is a fatal check.
//
// Not thread-safe: a field belongs to one message, used by one thread at a time.
#ifndef ZUD_SERIALIZATION_REPEATED_FIELD_H_
#define ZUD_SERIALIZATION_REPEATED_FIELD_H_

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "serialization/arena.h"
#include "serialization/runtime_support.h"

namespace zud {

namespace internal {
// The source name and line the self-merge check carries.
inline constexpr char kRepeatedFieldFile[] = "repeated_field";
inline constexpr int kRepeatedFieldSelfMergeLine = 1144;

// The next capacity for `needed` elements from `total`: max(2 * total, 4, needed), or a fatal
// check when that no longer fits a signed 32-bit count or `max_elements`.
int NextRepeatedCapacity(int total, int needed, size_t max_elements);
}  // namespace internal

template <typename T>
class RepeatedField {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "RepeatedField holds plain values only");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  RepeatedField() = default;
  explicit RepeatedField(Arena* arena) {
    if (arena != nullptr) {
      rep_ = static_cast<Rep*>(arena->AllocateAligned(kRepHeaderSize));
      rep_->arena = arena;
    }
  }
  RepeatedField(const RepeatedField& other) { MergeFrom(other); }
  RepeatedField& operator=(const RepeatedField& other) {
    if (this != &other) CopyFrom(other);
    return *this;
  }
  ~RepeatedField() { InternalDeallocate(rep_); }

  int size() const { return current_size_; }
  bool empty() const { return current_size_ == 0; }
  int Capacity() const { return total_size_; }
  Arena* GetArena() const { return rep_ == nullptr ? nullptr : rep_->arena; }

  // Unchecked access for 0 <= index < size().
  const T& Get(int index) const { return elements()[index]; }
  T* Mutable(int index) { return &elements()[index]; }
  void Set(int index, const T& value) { elements()[index] = value; }
  const T& operator[](int index) const { return Get(index); }
  T& operator[](int index) { return elements()[index]; }

  void Add(const T& value) {
    if (current_size_ == total_size_) Reserve(GrowthTarget(1));
    elements()[current_size_++] = value;
  }
  // The caller has reserved room (Reserve) for this element.
  void AddAlreadyReserved(const T& value) { elements()[current_size_++] = value; }
  // Appends a zero element and returns it.
  T* Add() {
    Add(T());
    return &elements()[current_size_ - 1];
  }

  void Reserve(int new_size);
  void Clear() { current_size_ = 0; }
  // Keeps the first `new_size` elements (new_size <= size()).
  void Truncate(int new_size) {
    if (new_size >= 0 && new_size < current_size_) current_size_ = new_size;
  }
  void RemoveLast() {
    if (current_size_ > 0) --current_size_;
  }
  // Appends all of `other`'s elements; merging a field into itself is fatal.
  void MergeFrom(const RepeatedField& other);
  void CopyFrom(const RepeatedField& other) {
    if (&other == this) return;
    Clear();
    MergeFrom(other);
  }
  // Exchanges contents with a field of the same arena (or both none).
  void InternalSwap(RepeatedField* other) {
    std::swap(current_size_, other->current_size_);
    std::swap(total_size_, other->total_size_);
    std::swap(rep_, other->rep_);
  }
  void Swap(RepeatedField* other) { InternalSwap(other); }

  T* mutable_data() { return rep_ == nullptr ? nullptr : elements(); }
  const T* data() const { return rep_ == nullptr ? nullptr : elements(); }
  iterator begin() { return mutable_data(); }
  iterator end() { return rep_ == nullptr ? nullptr : elements() + current_size_; }
  const_iterator begin() const { return data(); }
  const_iterator end() const { return rep_ == nullptr ? nullptr : elements() + current_size_; }

 private:
  struct Rep {
    Arena* arena;
    // The element slots follow.
  };
  static constexpr size_t kRepHeaderSize = 8;
  static_assert(sizeof(Rep) == kRepHeaderSize, "arena word layout");

  T* elements() const {
    return reinterpret_cast<T*>(reinterpret_cast<char*>(rep_) + kRepHeaderSize);
  }
  int GrowthTarget(int extra) const {
    ZUD_RUNTIME_CHECK_LE(current_size_, INT_MAX - extra) << "RepeatedField size overflows";
    return current_size_ + extra;
  }
  static void InternalDeallocate(Rep* rep) {
    if (rep != nullptr && rep->arena == nullptr) free(rep);
  }

  int current_size_ = 0;
  int total_size_ = 0;
  Rep* rep_ = nullptr;
};

template <typename T>
void RepeatedField<T>::Reserve(int new_size) {
  if (total_size_ >= new_size) return;
  Arena* arena = GetArena();
  int capacity = internal::NextRepeatedCapacity(total_size_, new_size,
                                                (SIZE_MAX - kRepHeaderSize) / sizeof(T));
  size_t bytes = kRepHeaderSize + static_cast<size_t>(capacity) * sizeof(T);
  Rep* new_rep;
  if (arena != nullptr) {
    new_rep = static_cast<Rep*>(arena->AllocateAligned(bytes));
  } else {
    new_rep = static_cast<Rep*>(malloc(bytes));
    ZUD_RUNTIME_CHECK(new_rep != nullptr) << "RepeatedField allocation failed";
  }
  new_rep->arena = arena;
  Rep* old_rep = rep_;
  T* old_elements = old_rep == nullptr ? nullptr : elements();
  rep_ = new_rep;
  total_size_ = capacity;
  memset(static_cast<void*>(elements()), 0, static_cast<size_t>(capacity) * sizeof(T));
  if (current_size_ > 0) {
    memcpy(static_cast<void*>(elements()), old_elements,
           static_cast<size_t>(current_size_) * sizeof(T));
  }
  InternalDeallocate(old_rep);
}

template <typename T>
void RepeatedField<T>::MergeFrom(const RepeatedField& other) {
  ZUD_RUNTIME_CHECK_TEXT_AT(internal::kRepeatedFieldFile, internal::kRepeatedFieldSelfMergeLine,
                            &other != this, "(&other) != (this)");
  if (other.current_size_ == 0) return;
  Reserve(GrowthTarget(other.current_size_));
  memcpy(static_cast<void*>(elements() + current_size_), other.elements(),
         static_cast<size_t>(other.current_size_) * sizeof(T));
  current_size_ += other.current_size_;
}

}  // namespace zud

#endif  // ZUD_SERIALIZATION_REPEATED_FIELD_H_
