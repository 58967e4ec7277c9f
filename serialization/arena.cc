#include "serialization/arena.h"

#include <algorithm>
#include <cstdlib>

namespace zud {
namespace {

// The source name and line the initial-block check carries.
constexpr char kArenaFile[] = "arena";
constexpr int kInitialBlockCheckLine = 66;

// Lifecycle ids are never reused, so a thread cache that still names a block of a destroyed
// arena never matches another arena.
std::atomic<int64_t> lifecycle_id_generator{0};

}  // namespace

// Every block starts with this 32-byte header; objects follow it.
struct Arena::Block {
  ThreadCache* owner;  // the thread that may allocate here; null: never reused
  Block* next;         // the next older block
  size_t pos;          // bytes in use, header included
  size_t size;         // total bytes
};

// One per thread, shared by all arenas; its address is the thread's identity for blocks.
struct Arena::ThreadCache {
  int64_t last_lifecycle_id_seen;
  Block* last_block_used;
};

Arena::ThreadCache* Arena::CurrentThreadCache() {
  static thread_local ThreadCache cache = {0, nullptr};
  return &cache;
}

Arena::Arena(const ArenaOptions& options)
    : lifecycle_id_(lifecycle_id_generator.fetch_add(1, std::memory_order_relaxed)),
      options_(options) {
  static_assert(sizeof(Block) == kHeaderSize, "block header layout");
  if (options_.block_alloc == nullptr) options_.block_alloc = &malloc;
  if (options_.block_dealloc == nullptr) {
    options_.block_dealloc = [](void* memory, size_t) { free(memory); };
  }
  // Block sizes below the header could not hold any object.
  options_.start_block_size = std::max(options_.start_block_size, kHeaderSize + 8);
  options_.max_block_size = std::max(options_.max_block_size, options_.start_block_size);
  if (options_.initial_block != nullptr && options_.initial_block_size > 0) {
    ZUD_RUNTIME_CHECK_TEXT_AT(kArenaFile, kInitialBlockCheckLine,
                              options_.initial_block_size >= sizeof(Block),
                              "(options_.initial_block_size) >= (sizeof(Block))")
        << ": Initial block size too small for header.";
    owns_first_block_ = false;
    InitFirstBlock();
  }
  if (options_.on_arena_init != nullptr) hooks_cookie_ = options_.on_arena_init(this);
}

void Arena::InitFirstBlock() {
  Block* block = reinterpret_cast<Block*>(options_.initial_block);
  ThreadCache* cache = CurrentThreadCache();
  block->owner = cache;
  block->next = nullptr;
  block->pos = kHeaderSize;
  block->size = options_.initial_block_size;
  cache->last_lifecycle_id_seen = lifecycle_id_;
  cache->last_block_used = block;
  AddBlock(block);
}

Arena::~Arena() {
  for (CleanupNode* node = cleanup_list_.exchange(nullptr, std::memory_order_acquire);
       node != nullptr; node = node->next) {
    node->cleanup(node->object);
  }
  uint64_t space_allocated = 0;
  Block* block = blocks_.load(std::memory_order_acquire);
  while (block != nullptr) {
    Block* next = block->next;
    space_allocated += block->size;
    // The oldest block is the caller's when the options supplied it.
    if (next != nullptr || owns_first_block_) options_.block_dealloc(block, block->size);
    block = next;
  }
  blocks_.store(nullptr, std::memory_order_relaxed);
  hint_.store(nullptr, std::memory_order_relaxed);
  if (!owns_first_block_) InitFirstBlock();
  if (options_.on_arena_reset != nullptr) {
    options_.on_arena_reset(this, hooks_cookie_, space_allocated);
  }
  if (options_.on_arena_destruction != nullptr) {
    options_.on_arena_destruction(this, hooks_cookie_, space_allocated);
  }
}

void* Arena::AllocateFromBlock(Block* block, size_t n) {
  void* result = reinterpret_cast<char*>(block) + block->pos;
  block->pos += n;
  return result;
}

void* Arena::AllocateAligned(size_t n) {
  // The block size is n plus the header at worst: both must stay representable.
  ZUD_RUNTIME_CHECK_LE(n, SIZE_MAX - kHeaderSize - 7) << "arena allocation size overflows";
  n = (n + 7) & ~static_cast<size_t>(7);
  if (hooks_cookie_ != nullptr && options_.on_arena_allocation != nullptr) {
    options_.on_arena_allocation(nullptr, n, hooks_cookie_);
  }
  ThreadCache* cache = CurrentThreadCache();
  if (cache->last_lifecycle_id_seen == lifecycle_id_ && cache->last_block_used != nullptr) {
    Block* block = cache->last_block_used;
    if (block->size - block->pos >= n) return AllocateFromBlock(block, n);
    return SlowAlloc(n);
  }
  Block* hint = hint_.load(std::memory_order_acquire);
  if (hint != nullptr && hint->owner == cache && hint->size - hint->pos >= n) {
    return AllocateFromBlock(hint, n);
  }
  return SlowAlloc(n);
}

void* Arena::SlowAlloc(size_t n) {
  ThreadCache* cache = CurrentThreadCache();
  Block* own = blocks_.load(std::memory_order_acquire);
  while (own != nullptr && own->owner != cache) own = own->next;
  if (own != nullptr && own->size - own->pos >= n) {
    cache->last_lifecycle_id_seen = lifecycle_id_;
    cache->last_block_used = own;
    hint_.store(own, std::memory_order_release);
    return AllocateFromBlock(own, n);
  }
  size_t size = own == nullptr ? options_.start_block_size
                               : std::min(2 * own->size, options_.max_block_size);
  if (n > size - kHeaderSize) size = n + kHeaderSize;
  Block* block = static_cast<Block*>(options_.block_alloc(size));
  ZUD_RUNTIME_CHECK(block != nullptr) << "arena block allocation failed";
  block->pos = kHeaderSize + n;
  block->size = size;
  // A block that is full at once is never searched again.
  block->owner = block->pos == block->size ? nullptr : cache;
  AddBlock(block);
  if (block->owner == cache) {
    cache->last_lifecycle_id_seen = lifecycle_id_;
    cache->last_block_used = block;
  }
  return reinterpret_cast<char*>(block) + kHeaderSize;
}

void Arena::AddBlock(Block* block) {
  RuntimeMutexLock lock(&blocks_lock_);
  block->next = blocks_.load(std::memory_order_relaxed);
  blocks_.store(block, std::memory_order_release);
  if (block->size != block->pos) hint_.store(block, std::memory_order_release);
}

void Arena::AddCleanup(void* object, void (*cleanup)(void*)) {
  CleanupNode* node = static_cast<CleanupNode*>(AllocateAligned(sizeof(CleanupNode)));
  node->object = object;
  node->cleanup = cleanup;
  // Release: the destructor's acquire sees every node's contents.
  node->next = cleanup_list_.exchange(node, std::memory_order_acq_rel);
}

uint64_t Arena::SpaceAllocated() const {
  uint64_t total = 0;
  for (Block* b = blocks_.load(std::memory_order_acquire); b != nullptr; b = b->next) {
    total += b->size;
  }
  return total;
}

std::vector<Arena::BlockInfo> Arena::BlocksForTesting() const {
  std::vector<BlockInfo> blocks;
  Block* hint = hint_.load(std::memory_order_acquire);
  for (Block* b = blocks_.load(std::memory_order_acquire); b != nullptr; b = b->next) {
    blocks.push_back(
        {b->size, b->pos, b->owner == CurrentThreadCache(), b->owner != nullptr, b == hint});
  }
  return blocks;
}

}  // namespace zud
