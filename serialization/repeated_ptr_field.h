// RepeatedPtrField<T>: the growable array of owned objects behind repeated string, bytes and
// message fields. An untyped base holds the pointer block and the sizes; type handlers create,
// clear, merge and delete the elements.
//
// Clearing keeps the element objects: they stay allocated behind the current size and the
// next Add hands them out again, so a cleared and refilled field allocates nothing new. On an
// arena nothing is freed by the field (the arena's cleanups destroy what was registered there).
// The pointer block doubles (minimum 4 slots); overflowing sizes are fatal checks, and so is
// merging a field into itself.
//
// Not thread-safe: one thread at a time.
#ifndef ZUD_SERIALIZATION_REPEATED_PTR_FIELD_H_
#define ZUD_SERIALIZATION_REPEATED_PTR_FIELD_H_

#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>

#include "serialization/arena.h"
#include "serialization/message_lite.h"
#include "serialization/runtime_support.h"

namespace zud {

template <typename Element>
class RepeatedPtrField;

namespace internal {

// Handler of message elements of class T (which has Clear, MergeFrom and kArenaEnabled).
template <typename T>
struct GenericTypeHandler {
  using Type = T;
  static T* New(const T* prototype, Arena* arena) { return Arena::CreateMessage<T>(arena); }
  static void Delete(T* value, Arena* arena) {
    if (arena == nullptr) delete value;
  }
  static void Clear(T* value) { value->Clear(); }
  static void Merge(const T& from, T* to) { to->MergeFrom(from); }
  static T* NewHeapCopy(const T& value) {
    T* copy = new T;
    copy->MergeFrom(value);
    return copy;
  }
};

// Elements known only through the message interface (the extension set): new elements come
// from a prototype's New.
template <>
struct GenericTypeHandler<MessageLite> {
  using Type = MessageLite;
  static MessageLite* New(const MessageLite* prototype, Arena* arena) {
    return prototype->New(arena);
  }
  static void Delete(MessageLite* value, Arena* arena) {
    if (arena == nullptr) delete value;
  }
  static void Clear(MessageLite* value) { value->Clear(); }
  static void Merge(const MessageLite& from, MessageLite* to) { to->CheckTypeAndMergeFrom(from); }
  static MessageLite* NewHeapCopy(const MessageLite& value) {
    MessageLite* copy = value.New(nullptr);
    copy->CheckTypeAndMergeFrom(value);
    return copy;
  }
};

struct StringTypeHandler {
  using Type = std::string;
  static std::string* New(const std::string* prototype, Arena* arena) {
    return Arena::CreateString(arena);
  }
  static void Delete(std::string* value, Arena* arena) {
    if (arena == nullptr) delete value;
  }
  static void Clear(std::string* value) { value->clear(); }
  static void Merge(const std::string& from, std::string* to) { *to = from; }
  static std::string* NewHeapCopy(const std::string& value) { return new std::string(value); }
};

class RepeatedPtrFieldBase {
 public:
  int size() const { return current_size_; }
  bool empty() const { return current_size_ == 0; }
  int Capacity() const { return total_size_; }
  // Element objects that exist, in use or cleared.
  int AllocatedSize() const { return rep_ == nullptr ? 0 : rep_->allocated_size; }
  int ClearedCount() const { return AllocatedSize() - current_size_; }
  Arena* GetArena() const { return arena_; }

  // Grows the pointer block to at least `new_size` slots.
  void Reserve(int new_size);
  // Exchanges contents with a field of the same arena (or both none).
  void InternalSwap(RepeatedPtrFieldBase* other);

 protected:
  RepeatedPtrFieldBase() = default;
  explicit RepeatedPtrFieldBase(Arena* arena) : arena_(arena) {}
  RepeatedPtrFieldBase(const RepeatedPtrFieldBase&) = delete;
  RepeatedPtrFieldBase& operator=(const RepeatedPtrFieldBase&) = delete;
  ~RepeatedPtrFieldBase() = default;

  // Room for size() + extend_amount pointers; returns the slot of the next element.
  void** InternalExtend(int extend_amount);

  template <typename H>
  typename H::Type* Get(int index) const {
    return static_cast<typename H::Type*>(rep_->elements[index]);
  }
  template <typename H>
  typename H::Type* Add(const typename H::Type* prototype = nullptr);
  template <typename H>
  void UnsafeArenaAddAllocated(typename H::Type* value);
  template <typename H>
  void Clear();
  template <typename H>
  void Destroy();
  template <typename H>
  void RemoveLast();
  template <typename H>
  typename H::Type* ReleaseLast();
  template <typename H>
  void MergeFrom(const RepeatedPtrFieldBase& other);
  template <typename H>
  void MergeFromInnerLoop(void** our_elements, void** other_elements, int length,
                          int already_allocated);
  void MergeFromInternal(const RepeatedPtrFieldBase& other,
                         void (RepeatedPtrFieldBase::*inner_loop)(void**, void**, int, int));

  void* const* raw_data() const { return rep_ == nullptr ? nullptr : rep_->elements; }

 private:
  struct Rep {
    int allocated_size;
    int padding;
    void* elements[1];  // total_size_ slots
  };
  static constexpr size_t kRepHeaderSize = 8;

  Arena* arena_ = nullptr;
  int current_size_ = 0;
  int total_size_ = 0;
  Rep* rep_ = nullptr;
};

template <typename H>
typename H::Type* RepeatedPtrFieldBase::Add(const typename H::Type* prototype) {
  if (rep_ != nullptr && current_size_ < rep_->allocated_size) {
    // A cleared object, handed out again as it is.
    return static_cast<typename H::Type*>(rep_->elements[current_size_++]);
  }
  if (rep_ == nullptr || rep_->allocated_size == total_size_) {
    ZUD_RUNTIME_CHECK_LT(total_size_, INT_MAX) << "RepeatedPtrField size overflows";
    Reserve(total_size_ + 1);
  }
  ++rep_->allocated_size;
  typename H::Type* result = H::New(prototype, arena_);
  rep_->elements[current_size_++] = result;
  return result;
}

template <typename H>
void RepeatedPtrFieldBase::UnsafeArenaAddAllocated(typename H::Type* value) {
  if (rep_ != nullptr && rep_->allocated_size < total_size_) {
    if (current_size_ < rep_->allocated_size) {
      rep_->elements[rep_->allocated_size] = rep_->elements[current_size_];
    }
    rep_->elements[current_size_++] = value;
    ++rep_->allocated_size;
    return;
  }
  if (rep_ == nullptr || current_size_ == total_size_) {
    ZUD_RUNTIME_CHECK_LT(total_size_, INT_MAX) << "RepeatedPtrField size overflows";
    Reserve(total_size_ + 1);
    ++rep_->allocated_size;
    rep_->elements[current_size_++] = value;
    return;
  }
  // Full only because of cleared objects: replace one instead of growing.
  H::Delete(static_cast<typename H::Type*>(rep_->elements[current_size_]), arena_);
  rep_->elements[current_size_++] = value;
}

template <typename H>
void RepeatedPtrFieldBase::Clear() {
  for (int i = 0; i < current_size_; ++i) H::Clear(static_cast<typename H::Type*>(rep_->elements[i]));
  current_size_ = 0;
}

template <typename H>
void RepeatedPtrFieldBase::RemoveLast() {
  if (current_size_ == 0) return;
  H::Clear(static_cast<typename H::Type*>(rep_->elements[--current_size_]));
}

template <typename H>
typename H::Type* RepeatedPtrFieldBase::ReleaseLast() {
  using Type = typename H::Type;
  if (current_size_ == 0) return nullptr;
  Type* last = static_cast<Type*>(rep_->elements[current_size_ - 1]);
  if (arena_ != nullptr) {
    // The element belongs to the arena: the caller gets a copy of its own, and the element
    // stays, cleared, for reuse.
    Type* copy = H::NewHeapCopy(*last);
    RemoveLast<H>();
    return copy;
  }
  --current_size_;
  --rep_->allocated_size;
  // Cleared elements kept for reuse follow those in use: the last of them fills the hole.
  if (current_size_ < rep_->allocated_size) {
    rep_->elements[current_size_] = rep_->elements[rep_->allocated_size];
  }
  return last;
}

template <typename H>
void RepeatedPtrFieldBase::Destroy() {
  if (rep_ != nullptr) {
    for (int i = 0; i < rep_->allocated_size; ++i) {
      H::Delete(static_cast<typename H::Type*>(rep_->elements[i]), arena_);
    }
    if (arena_ == nullptr) free(rep_);
  }
  rep_ = nullptr;
  current_size_ = 0;
  total_size_ = 0;
}

template <typename H>
void RepeatedPtrFieldBase::MergeFrom(const RepeatedPtrFieldBase& other) {
  // Growing the block would free the very pointers being copied.
  ZUD_RUNTIME_CHECK_NE(&other, this);
  if (other.current_size_ == 0) return;
  MergeFromInternal(other, &RepeatedPtrFieldBase::MergeFromInnerLoop<H>);
}

template <typename H>
void RepeatedPtrFieldBase::MergeFromInnerLoop(void** our_elements, void** other_elements,
                                              int length, int already_allocated) {
  using Type = typename H::Type;
  int i = 0;
  for (; i < already_allocated && i < length; ++i) {
    H::Merge(*static_cast<const Type*>(other_elements[i]), static_cast<Type*>(our_elements[i]));
  }
  for (; i < length; ++i) {
    const Type* from = static_cast<const Type*>(other_elements[i]);
    Type* element = H::New(from, arena_);
    H::Merge(*from, element);
    our_elements[i] = element;
  }
}

template <typename Element>
struct TypeHandlerFor {
  using Type = GenericTypeHandler<Element>;
};
template <>
struct TypeHandlerFor<std::string> {
  using Type = StringTypeHandler;
};

// Iterates over the element pointers, yielding the elements.
template <typename Element>
class RepeatedPtrIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::remove_const_t<Element>;
  using difference_type = std::ptrdiff_t;
  using pointer = Element*;
  using reference = Element&;

  explicit RepeatedPtrIterator(void* const* it) : it_(it) {}
  reference operator*() const { return *static_cast<Element*>(*it_); }
  pointer operator->() const { return &**this; }
  RepeatedPtrIterator& operator++() {
    ++it_;
    return *this;
  }
  RepeatedPtrIterator operator++(int) { return RepeatedPtrIterator(it_++); }
  bool operator==(const RepeatedPtrIterator& other) const { return it_ == other.it_; }
  bool operator!=(const RepeatedPtrIterator& other) const { return it_ != other.it_; }

 private:
  void* const* it_;
};

}  // namespace internal

template <typename Element>
class RepeatedPtrField : public internal::RepeatedPtrFieldBase {
  using TypeHandler = typename internal::TypeHandlerFor<Element>::Type;

 public:
  using iterator = internal::RepeatedPtrIterator<Element>;
  using const_iterator = internal::RepeatedPtrIterator<const Element>;

  RepeatedPtrField() = default;
  explicit RepeatedPtrField(Arena* arena) : RepeatedPtrFieldBase(arena) {}
  RepeatedPtrField(const RepeatedPtrField& other) { MergeFrom(other); }
  RepeatedPtrField& operator=(const RepeatedPtrField& other) {
    CopyFrom(other);
    return *this;
  }
  ~RepeatedPtrField() { Destroy<TypeHandler>(); }

  // Unchecked access for 0 <= index < size().
  const Element& Get(int index) const { return *RepeatedPtrFieldBase::Get<TypeHandler>(index); }
  Element* Mutable(int index) { return RepeatedPtrFieldBase::Get<TypeHandler>(index); }
  const Element& operator[](int index) const { return Get(index); }
  Element& operator[](int index) { return *Mutable(index); }

  // A cleared element when one is kept, else a new one on the field's arena or the heap.
  Element* Add() { return RepeatedPtrFieldBase::Add<TypeHandler>(); }
  // The same, a new element made by `prototype`'s New (interface-typed fields).
  Element* AddFromPrototype(const Element* prototype) {
    return RepeatedPtrFieldBase::Add<TypeHandler>(prototype);
  }
  // Appends an object that belongs to the field's arena (the heap when it has none); the
  // field takes it over.
  void UnsafeArenaAddAllocated(Element* value) {
    RepeatedPtrFieldBase::UnsafeArenaAddAllocated<TypeHandler>(value);
  }
  void AddAllocated(Element* value) { UnsafeArenaAddAllocated(value); }

  void Clear() { RepeatedPtrFieldBase::Clear<TypeHandler>(); }
  void RemoveLast() { RepeatedPtrFieldBase::RemoveLast<TypeHandler>(); }
  // Removes the last element and hands it to the caller, who owns it from then on; when the
  // field lives on an arena the caller gets a heap copy (the arena's element is kept, cleared,
  // for reuse). Null when the field is empty.
  Element* ReleaseLast() { return RepeatedPtrFieldBase::ReleaseLast<TypeHandler>(); }
  // Appends copies of `other`'s elements, reusing cleared elements first.
  void MergeFrom(const RepeatedPtrField& other) {
    RepeatedPtrFieldBase::MergeFrom<TypeHandler>(other);
  }
  void CopyFrom(const RepeatedPtrField& other) {
    if (&other == this) return;
    Clear();
    MergeFrom(other);
  }
  void Swap(RepeatedPtrField* other) { InternalSwap(other); }

  // Null for a field that never had storage.
  iterator begin() { return iterator(raw_data()); }
  iterator end() { return iterator(raw_data() == nullptr ? nullptr : raw_data() + size()); }
  const_iterator begin() const { return const_iterator(raw_data()); }
  const_iterator end() const {
    return const_iterator(raw_data() == nullptr ? nullptr : raw_data() + size());
  }
  void* const* pointer_begin() const { return raw_data(); }
};

}  // namespace zud

#endif  // ZUD_SERIALIZATION_REPEATED_PTR_FIELD_H_
