// ArenaStringPtr: the pointer behind every singular string or bytes field and every
// unknown-field store, and the shared empty string.
//
// While a field holds its default it points at a default string (the shared empty string or a
// per-field default text) and owns nothing; the first write gives it a string of its own, on
// the heap or registered with the message's arena. The default is compared by address, never
// written and never freed by a field. The field stores neither its default nor its arena: the
// message passes both to every operation.
//
// GetEmptyString is safe from any thread; a field follows its message (one thread at a time).
#ifndef ZUD_SERIALIZATION_ARENA_STRING_PTR_H_
#define ZUD_SERIALIZATION_ARENA_STRING_PTR_H_

#include <string>

#include "serialization/arena.h"
#include "serialization/runtime_support.h"

namespace zud {

namespace internal {
extern std::string* empty_string;
extern RuntimeOnceWord empty_string_once;
void InitEmptyString();
// Destroys the shared empty string (leaving the pointer as it is). Registered with
// OnShutdown, which nothing runs.
void DeleteEmptyString();
}  // namespace internal

// The process-wide empty string, created once on first use.
inline const std::string& GetEmptyString() {
  RuntimeOnceInit(&internal::empty_string_once, &internal::InitEmptyString);
  return *internal::empty_string;
}
// The same, for code that has already called GetEmptyString once.
inline const std::string& GetEmptyStringAlreadyInited() { return *internal::empty_string; }

// A new heap string holding a copy of `initial`, or empty when it is null.
std::string* NewStringCopyOrEmpty(const std::string* initial);

class ArenaStringPtr {
 public:
  // Points the field at `default_value` (owning nothing).
  void UnsafeSetDefault(const std::string* default_value) {
    ptr_ = const_cast<std::string*>(default_value);
  }

  const std::string& Get() const { return *ptr_; }
  bool IsDefault(const std::string* default_value) const { return ptr_ == default_value; }

  // The field's own string, created as a copy of the default when it is at the default.
  std::string* Mutable(const std::string* default_value, Arena* arena) {
    if (ptr_ == default_value) CreateInstance(arena, default_value);
    return ptr_;
  }
  std::string* MutableNoArena(const std::string* default_value) {
    if (ptr_ == default_value) ptr_ = NewStringCopyOrEmpty(default_value);
    return ptr_;
  }
  void Set(const std::string* default_value, const std::string& value, Arena* arena) {
    if (ptr_ == default_value) {
      CreateInstance(arena, &value);
    } else {
      *ptr_ = value;
    }
  }
  void SetNoArena(const std::string* default_value, const std::string& value) {
    if (ptr_ == default_value) {
      ptr_ = NewStringCopyOrEmpty(&value);
    } else {
      *ptr_ = value;
    }
  }
  // Copies `from`'s text unless both point at the same string.
  void AssignWithDefault(const std::string* default_value, const ArenaStringPtr& from) {
    if (ptr_ != from.ptr_) SetNoArena(default_value, *from.ptr_);
  }
  // Empties an owned string in place; a field at its default is left alone.
  void ClearToEmptyNoArena(const std::string* default_value) {
    if (ptr_ != default_value) ptr_->clear();
  }
  void ClearToEmpty(const std::string* default_value, Arena* arena) {
    ClearToEmptyNoArena(default_value);
  }
  // Restores an owned string to the default's text in place.
  void ClearToDefaultNoArena(const std::string* default_value) {
    if (ptr_ != default_value) *ptr_ = *default_value;
  }
  // Frees an owned heap string (an arena keeps its own) and points back at the default.
  void Destroy(const std::string* default_value, Arena* arena) {
    if (arena == nullptr && ptr_ != default_value && ptr_ != nullptr) delete ptr_;
    ptr_ = const_cast<std::string*>(default_value);
  }
  // Frees an owned string; the pointer becomes null (the field is about to disappear).
  void DestroyNoArena(const std::string* default_value) {
    if (ptr_ != default_value && ptr_ != nullptr) delete ptr_;
    ptr_ = nullptr;
  }
  void Swap(ArenaStringPtr* other) { std::swap(ptr_, other->ptr_); }

  // The pointer itself, for tests and the generated code's default checks.
  const std::string* UnsafeRawPointer() const { return ptr_; }

 private:
  void CreateInstance(Arena* arena, const std::string* initial) {
    ptr_ = NewStringCopyOrEmpty(initial);
    if (arena != nullptr) arena->Own(ptr_);
  }

  std::string* ptr_;
};

}  // namespace zud

#endif  // ZUD_SERIALIZATION_ARENA_STRING_PTR_H_
