/*
 * Creates the shared empty string through a once-guard and makes the heap copies that fields take
 * when they stop pointing at their default.
 */
#include "serialization/arena_string_ptr.h"

namespace zud {
namespace internal {

std::string* empty_string = nullptr;
RuntimeOnceWord empty_string_once{kRuntimeOnceIdle};

void DeleteEmptyString() {
  if (empty_string != nullptr) delete empty_string;
}

void InitEmptyString() {
  empty_string = new std::string;
  OnShutdown(&DeleteEmptyString);
}

}  // namespace internal

std::string* NewStringCopyOrEmpty(const std::string* initial) {
  return initial == nullptr ? new std::string : new std::string(*initial);
}

}  // namespace zud
