// The scratch arena that holds the packed blocks and accumulators of a product, keeping its
// storage from one product to the next, and the 32-bit accumulator block of the kernels.
//
// An arena alternates between reserving (Reserve allowed, pointers invalid) and committed
// (pointers valid). One thread uses an arena at a time; nothing here locks.
#ifndef ZUD_GEMM_SCRATCH_ARENA_H_
#define ZUD_GEMM_SCRATCH_ARENA_H_

#include <cstdint>

#include "gemm/block_sizes.h"
#include "gemm/matrix_view.h"

namespace zud::gemm {

// Element types of arena blocks.
enum class ArenaType : int32_t { kUint8 = 0, kInt32 = 5 };

// A block reserved in an arena: valid while the arena stays committed in the generation in
// which it was reserved.
struct ArenaHandle {
  int64_t index = 0;
  int64_t generation = 0;
  ArenaType type = ArenaType::kUint8;
};

// Writes "Vardex error: allocation failure\n" to the standard error stream and aborts.
[[noreturn]] void AbortOnAllocationFailure();

class ScratchArena {
 public:
  // At most this many blocks between a commit and the next decommit.
  static constexpr int kMaxBlocks = 5;
  static constexpr uint64_t kAlignment = 64;

  ScratchArena() = default;
  ScratchArena(const ScratchArena&) = delete;
  ScratchArena& operator=(const ScratchArena&) = delete;
  ~ScratchArena() { Release(); }

  // Reserves `count` elements of `type`, rounded up to whole 64-byte lines; the block starts
  // where the previous one ended. Only while not committed. The byte counts are 64-bit; a
  // total that no allocation could serve ends in the allocation-failure abort at Commit.
  ArenaHandle Reserve(ArenaType type, int64_t count);

  // Makes the reserved blocks addressable. Grows the storage (discarding its contents) to the
  // smallest power of two not below the reserved total when it is too small, aligned to 64
  // bytes; aborts through AbortOnAllocationFailure when that fails.
  void Commit();

  // Ends the blocks of this generation; the storage stays for the next product.
  void Decommit();

  // The address of a block of the current generation; only while committed.
  void* Pointer(const ArenaHandle& handle) const;

  // Frees the storage (the arena must not be committed).
  void Release();

  bool committed() const { return committed_; }
  uint64_t capacity() const { return capacity_; }
  uint64_t reserved_bytes() const { return reserved_bytes_; }
  int64_t block_count() const { return block_count_; }
  int64_t generation() const { return generation_; }
  const uint8_t* storage() const { return storage_; }

 private:
  bool committed_ = false;
  uint64_t capacity_ = 0;
  uint8_t* storage_ = nullptr;
  int64_t block_count_ = 0;
  uint64_t reserved_bytes_ = 0;
  // Set when a reservation overflowed 64 bits; Commit then aborts.
  bool overflowed_ = false;
  uint64_t block_offsets_[kMaxBlocks] = {};
  int64_t generation_ = 0;
};

// The l2_rows x l2_cols signed 32-bit block the kernels accumulate into, column-major with
// stride l2_rows. The arena and sizes must outlive it; the block is reserved by the
// constructor, so the arena must not be committed yet.
class PackedAccumulators {
 public:
  PackedAccumulators(ScratchArena* arena, const BlockSizes* sizes);

  // Only while the arena is committed.
  MatrixView<int32_t, MapOrder::kColMajor> View() const;
  int32_t* data() const;
  const BlockSizes& sizes() const { return *sizes_; }

 private:
  ScratchArena* arena_;
  ArenaHandle handle_;
  const BlockSizes* sizes_;
};

}  // namespace zud::gemm

#endif  // ZUD_GEMM_SCRATCH_ARENA_H_
