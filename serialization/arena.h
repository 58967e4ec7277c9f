// Arena: the region allocator of the message runtime. Memory comes from blocks that are freed
// all at once when the arena is destroyed, after the registered cleanups have run (newest
// first).
//
// Each thread allocates only from blocks it owns, found through a per-thread cache without
// locking; a thread's blocks double from the start size (256) to the maximum (8192), and a
// request larger than a block gets a block of exactly its size plus the 32-byte header, never
// reused. Sizes are rounded up to multiples of 8.
//
// Thread-safety: AllocateAligned, AddCleanup, Own and the Create functions may run on any
// number of threads at once. Construction and destruction may not overlap any other use.
// Exhausted memory and size arithmetic that would overflow are fatal checks.
#ifndef ZUD_SERIALIZATION_ARENA_H_
#define ZUD_SERIALIZATION_ARENA_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "serialization/runtime_support.h"

namespace zud {

class Arena;

struct ArenaOptions {
  size_t start_block_size = 256;
  size_t max_block_size = 8192;
  // A caller-owned first block (at least the 32-byte header), or null.
  char* initial_block = nullptr;
  size_t initial_block_size = 0;
  void* (*block_alloc)(size_t) = nullptr;          // null: malloc
  void (*block_dealloc)(void*, size_t) = nullptr;  // null: free
  // Hooks, each optional: the init hook's result is the cookie the others receive.
  void* (*on_arena_init)(Arena* arena) = nullptr;
  void (*on_arena_reset)(Arena* arena, void* cookie, uint64_t space_used) = nullptr;
  void (*on_arena_destruction)(Arena* arena, void* cookie, uint64_t space_used) = nullptr;
  void (*on_arena_allocation)(const void* type, uint64_t bytes, void* cookie) = nullptr;
};

namespace internal {
// Cleanup functions an arena runs for the objects it holds.
template <typename T>
void arena_destruct_object(void* object) {
  static_cast<T*>(object)->~T();
}
template <typename T>
void arena_delete_object(void* object) {
  delete static_cast<T*>(object);
}
}  // namespace internal

class Arena {
 public:
  static constexpr size_t kHeaderSize = 32;

  Arena() : Arena(ArenaOptions()) {}
  explicit Arena(const ArenaOptions& options);
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  // Runs the cleanups (newest first), frees the blocks, then calls the reset and destruction
  // hooks with the total size of all blocks.
  ~Arena();

  // `n` rounded up to a multiple of 8, 8-byte aligned, valid until the arena is destroyed.
  void* AllocateAligned(size_t n);
  // Registers `cleanup(object)` to run at destruction.
  void AddCleanup(void* object, void (*cleanup)(void*));

  // Hands a heap object to the arena, which deletes it at destruction; null does nothing.
  template <typename T>
  void Own(T* object) {
    if (object != nullptr) AddCleanup(object, &internal::arena_delete_object<T>);
  }

  // An empty string on `arena` (destroyed by it) or, for a null arena, on the heap.
  static std::string* CreateString(Arena* arena) {
    if (arena == nullptr) return new std::string;
    std::string* s = new (arena->AllocateAligned(sizeof(std::string))) std::string;
    arena->AddCleanup(s, &internal::arena_destruct_object<std::string>);
    return s;
  }

  // A runtime container (RepeatedField, RepeatedPtrField) built in arena memory, bound to the
  // arena, its destructor registered; on the heap for a null arena.
  template <typename T>
  static T* CreateContainer(Arena* arena) {
    if (arena == nullptr) return new T;
    T* object = new (arena->AllocateAligned(sizeof(T))) T(arena);
    arena->AddCleanup(object, &internal::arena_destruct_object<T>);
    return object;
  }

  // A message of class T: arena-enabled classes (T::kArenaEnabled) are built in arena memory
  // with the arena recorded and no cleanup; other classes are built in arena memory with their
  // destructor registered. On the heap for a null arena.
  template <typename T>
  static T* CreateMessage(Arena* arena) {
    if (arena == nullptr) return new T;
    void* memory = arena->AllocateAligned(sizeof(T));
    if constexpr (T::kArenaEnabled) {
      return new (memory) T(arena);
    } else {
      T* object = new (memory) T;
      arena->AddCleanup(object, &internal::arena_destruct_object<T>);
      return object;
    }
  }

  // Raw storage of `count` objects of T with trivial destruction: no cleanup.
  template <typename T>
  static T* CreateArray(Arena* arena, size_t count);

  // Total bytes of all blocks.
  uint64_t SpaceAllocated() const;

  // One block as tests see it, newest first.
  struct BlockInfo {
    size_t size;
    size_t pos;
    bool owned_by_this_thread;
    bool has_owner;
    bool is_hint;
  };
  std::vector<BlockInfo> BlocksForTesting() const;

 private:
  struct Block;
  struct CleanupNode {
    void* object;
    void (*cleanup)(void*);
    CleanupNode* next;
  };
  struct ThreadCache;

  static ThreadCache* CurrentThreadCache();
  void* AllocateFromBlock(Block* block, size_t n);
  void* SlowAlloc(size_t n);
  void AddBlock(Block* block);
  void InitFirstBlock();

  int64_t lifecycle_id_;
  std::atomic<Block*> blocks_{nullptr};
  std::atomic<Block*> hint_{nullptr};
  std::atomic<CleanupNode*> cleanup_list_{nullptr};
  bool owns_first_block_ = true;
  RuntimeMutex blocks_lock_;
  void* hooks_cookie_ = nullptr;
  ArenaOptions options_;
};

template <typename T>
T* Arena::CreateArray(Arena* arena, size_t count) {
  ZUD_RUNTIME_CHECK_LE(count, (SIZE_MAX - 7) / sizeof(T)) << "arena array size overflows";
  if (arena == nullptr) return static_cast<T*>(::operator new(count * sizeof(T)));
  return static_cast<T*>(arena->AllocateAligned(count * sizeof(T)));
}

}  // namespace zud

#endif  // ZUD_SERIALIZATION_ARENA_H_
