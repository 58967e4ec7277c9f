// The pieces of runtime machinery every generated message class instantiates for itself:
//
//   - the unknown-field callback: NewUnknownFieldsCallback(accessor, message), run by the
//     parser's LazyStringOutputStream only when the first unknown byte must be written;
//   - creation on an arena: Arena::CreateMessage (arena-enabled classes are built in arena
//     memory with the arena recorded; others get their destructor registered) and
//     NewHeapMessageOwnedByArena (heap creation handed to the arena with Arena::Own);
//   - default instances: a file initialiser per generated file that runs the initialisers of
//     the files it imports first, creates the default instances and default-value strings,
//     wires sub-message fields to the defaults of their types, and registers its shutdown
//     function (which nothing runs). FileInitOnce guards it with a plain one-byte flag: the
//     first run happens during static initialisation on the loading thread, before any other
//     thread enters the library;
//   - the self-merge fatal check of MergeFrom.
//
// Thread-safety: as stated per piece above.
#ifndef ZUD_SERIALIZATION_GENERATED_MESSAGE_UTIL_H_
#define ZUD_SERIALIZATION_GENERATED_MESSAGE_UTIL_H_

#include <string>

#include "serialization/arena.h"
#include "serialization/arena_string_ptr.h"
#include "serialization/runtime_support.h"
#include "serialization/wire_format_lite.h"

namespace zud {
namespace internal {

// The callback type of one message class M: calls `accessor(message)` for the unknown-field
// string. Not self-deleting; the LazyStringOutputStream that receives it deletes it.
template <typename M>
ResultCallback<std::string*>* NewUnknownFieldsCallback(std::string* (*accessor)(M*), M* message) {
  return new FunctionResultCallback_1_0<std::string*, M*>(accessor, false, message);
}

// A heap-only class's creation with an arena: on the heap, deleted by the arena.
template <typename T>
T* NewHeapMessageOwnedByArena(Arena* arena) {
  T* message = new T;
  if (arena != nullptr) arena->Own(message);
  return message;
}

// True the first time it is called for `initialized` (the flag is set before anything else,
// so a call that comes back while the initialiser runs returns at once).
inline bool FileInitOnce(bool* initialized) {
  if (*initialized) return false;
  *initialized = true;
  return true;
}

// The default instance behind `pointer`, running `file_initializer` when it is still null.
template <typename T>
const T& DefaultInstance(T* const* pointer, void (*file_initializer)()) {
  if (*pointer == nullptr) file_initializer();
  return **pointer;
}

// Builds a static-storage object whose constructor runs a file initialiser during static
// initialisation.
struct StaticFileInitializer {
  explicit StaticFileInitializer(void (*file_initializer)()) { file_initializer(); }
};

// The self-merge check of generated MergeFrom: a fatal record "CHECK failed: false: "
// followed by the generated source's path, ":" and the line.
[[noreturn]] void MergeFromFail(const char* source_path, int line);

// A singular sub-message field of `parent_arena`'s message: created on first use.
template <typename T>
T* MaybeCreateSubMessage(T** field, Arena* parent_arena) {
  if (*field == nullptr) *field = Arena::CreateMessage<T>(parent_arena);
  return *field;
}

}  // namespace internal
}  // namespace zud

#endif  // ZUD_SERIALIZATION_GENERATED_MESSAGE_UTIL_H_
