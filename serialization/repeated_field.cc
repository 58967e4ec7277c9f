/*
 * Holds the growth rule shared by both repeated containers and the type-independent part of
 * RepeatedPtrField. Growth moves only the block of pointers, so element objects keep their
 * addresses. The elements in use come first in the block and cleared ones kept for reuse follow,
 * which is why copying and merging work with allocated_size as well as current_size_.
 */
#include "serialization/repeated_field.h"

#include "serialization/repeated_ptr_field.h"

namespace zud {
namespace internal {

int NextRepeatedCapacity(int total, int needed, size_t max_elements) {
  ZUD_RUNTIME_CHECK_GE(needed, 0) << "negative repeated field size";
  // 2 * total in 64 bits: the doubling itself must not wrap.
  int64_t capacity = std::max<int64_t>(std::max<int64_t>(2 * static_cast<int64_t>(total), 4),
                                       needed);
  if (capacity > INT_MAX) capacity = needed;  // doubling past the limit: take only what is needed
  // Capacity is at least 4 here, so the unsigned cast is exact. The caller's limit keeps its later
  // header-plus-slots byte count from wrapping.
  ZUD_RUNTIME_CHECK_LE(static_cast<uint64_t>(capacity), static_cast<uint64_t>(max_elements))
      << "repeated field storage size overflows";
  return static_cast<int>(capacity);
}

void RepeatedPtrFieldBase::Reserve(int new_size) {
  if (new_size > current_size_) InternalExtend(new_size - current_size_);
}

void** RepeatedPtrFieldBase::InternalExtend(int extend_amount) {
  // Tested by subtraction because the sum itself could overflow.
  ZUD_RUNTIME_CHECK_LE(current_size_, INT_MAX - extend_amount) << "RepeatedPtrField size overflows";
  int needed = current_size_ + extend_amount;
  // Reserve and MergeFrom ask for at least one slot, so enough capacity implies that a block
  // exists.
  if (total_size_ >= needed) return &rep_->elements[current_size_];
  Rep* old_rep = rep_;
  int capacity = NextRepeatedCapacity(total_size_, needed,
                                      (SIZE_MAX - kRepHeaderSize) / sizeof(void*));
  size_t bytes = kRepHeaderSize + static_cast<size_t>(capacity) * sizeof(void*);
  if (arena_ != nullptr) {
    rep_ = static_cast<Rep*>(arena_->AllocateAligned(bytes));
  } else {
    rep_ = static_cast<Rep*>(malloc(bytes));
    ZUD_RUNTIME_CHECK(rep_ != nullptr) << "RepeatedPtrField allocation failed";
  }
  total_size_ = capacity;
  if (old_rep != nullptr && old_rep->allocated_size > 0) {
    // Copies the cleared objects' pointers too: with 3 in use and 5 allocated, 5 pointers move.
    // Copying only 3 would lose the other two.
    memcpy(rep_->elements, old_rep->elements, old_rep->allocated_size * sizeof(void*));
    rep_->allocated_size = old_rep->allocated_size;
  } else {
    rep_->allocated_size = 0;
  }
  if (arena_ == nullptr && old_rep != nullptr) free(old_rep);
  return &rep_->elements[current_size_];
}

void RepeatedPtrFieldBase::MergeFromInternal(
    const RepeatedPtrFieldBase& other,
    void (RepeatedPtrFieldBase::*inner_loop)(void**, void**, int, int)) {
  int other_size = other.current_size_;
  void** our_elements = InternalExtend(other_size);
  // Counts the cleared objects available for reuse, so it must be taken before current_size_
  // moves. With size 2, 5 allocated and 4 incoming, 3 are reused and 1 is created; both counts end
  // at 6.
  int already_allocated = rep_->allocated_size - current_size_;
  (this->*inner_loop)(our_elements, other.rep_->elements, other_size, already_allocated);
  current_size_ += other_size;
  if (rep_->allocated_size < current_size_) rep_->allocated_size = current_size_;
}

// arena_ is not exchanged, so with different arenas a block would end up under a field that
// applies the wrong freeing rule to it.
void RepeatedPtrFieldBase::InternalSwap(RepeatedPtrFieldBase* other) {
  std::swap(current_size_, other->current_size_);
  std::swap(total_size_, other->total_size_);
  std::swap(rep_, other->rep_);
}

}  // namespace internal
}  // namespace zud
