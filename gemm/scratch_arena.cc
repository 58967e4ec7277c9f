/*
 * Hands out up to kMaxBlocks ranges of one allocation that grows on demand and is kept between
 * uses. Reserve records offsets and adds up sizes, Commit allocates for the total, Pointer turns a
 * handle into an address, and Decommit resets the bookkeeping but leaves the storage. Checks on
 * committed_ stop Reserve, Commit, Pointer and Release when they are called in the wrong phase.
 * PackedAccumulators reserves its block on construction and looks its address up again at each
 * access.
 */
#include "gemm/scratch_arena.h"

#include <cstdio>
#include <cstdlib>

#include "base/logging.h"

namespace zud::gemm {
namespace {

uint64_t ElementSize(ArenaType type) { return type == ArenaType::kInt32 ? 4 : 1; }

// The smallest power of two not below n (n >= 1), or 0 when there is none in 64 bits.
uint64_t PowerOfTwoAtLeast(uint64_t n) {
  uint64_t p = 1;
  while (p < n) {
    // Here p is 2^63 and still below n; another shift would make it 0 and the loop would never
    // end.
    if (p > (UINT64_MAX >> 1)) return 0;
    p <<= 1;
  }
  return p;
}

}  // namespace

void AbortOnAllocationFailure() {
  std::fprintf(stderr, "Vardex error: %s\n", "allocation failure");
  std::abort();
}

ArenaHandle ScratchArena::Reserve(ArenaType type, int64_t count) {
  CHECK(!committed_);
  CHECK_LT(block_count_, kMaxBlocks);
  CHECK_GE(count, 0);
  const int64_t index = block_count_;
  block_offsets_[index] = reserved_bytes_;
  block_count_ += 1;
  // count * size rounded up to 64, and the running total, in 64 bits with overflow caught:
  // a 32-bit product could wrap into an undersized block.
  uint64_t bytes = 0;
  // Adding 63 and clearing the low six bits rounds up: 100 bytes become 163, then 128. The flag
  // stays set until Decommit, so a later small reservation cannot hide an overflow.
  if (__builtin_mul_overflow(static_cast<uint64_t>(count), ElementSize(type), &bytes) ||
      __builtin_add_overflow(bytes, kAlignment - 1, &bytes) ||
      __builtin_add_overflow(reserved_bytes_, bytes & ~(kAlignment - 1), &reserved_bytes_)) {
    overflowed_ = true;
  }
  return ArenaHandle{index, generation_, type};
}

void ScratchArena::Commit() {
  CHECK(!committed_);
  if (overflowed_) AbortOnAllocationFailure();
  if (reserved_bytes_ > capacity_) {
    std::free(storage_);
    storage_ = nullptr;
    capacity_ = PowerOfTwoAtLeast(reserved_bytes_);
    if (capacity_ == 0) AbortOnAllocationFailure();
    void* p = nullptr;
    if (posix_memalign(&p, kAlignment, capacity_) == 0) storage_ = static_cast<uint8_t*>(p);
  }
  // capacity_ was set before the allocation, so a nonzero capacity with null storage means that it
  // failed. An arena with nothing reserved passes with both at zero.
  if (capacity_ != 0 && storage_ == nullptr) AbortOnAllocationFailure();
  committed_ = true;
}

void ScratchArena::Decommit() {
  committed_ = false;
  block_count_ = 0;
  reserved_bytes_ = 0;
  overflowed_ = false;
  // Handles from before this point now fail the generation check in Pointer, even if a new block
  // has the same index.
  generation_ += 1;
}

void* ScratchArena::Pointer(const ArenaHandle& handle) const {
  CHECK(committed_);
  CHECK_EQ(handle.generation, generation_);
  CHECK_LT(handle.index, block_count_);
  return storage_ + block_offsets_[handle.index];
}

void ScratchArena::Release() {
  // The destructor comes through here too, so a committed arena must be decommitted before it is
  // destroyed.
  CHECK(!committed_);
  std::free(storage_);
  storage_ = nullptr;
  capacity_ = 0;
}

PackedAccumulators::PackedAccumulators(ScratchArena* arena, const BlockSizes* sizes)
    : arena_(arena),
      handle_(arena->Reserve(ArenaType::kInt32, int64_t{sizes->l2_rows} * sizes->l2_cols)),
      sizes_(sizes) {}

int32_t* PackedAccumulators::data() const {
  return static_cast<int32_t*>(arena_->Pointer(handle_));
}

MatrixView<int32_t, MapOrder::kColMajor> PackedAccumulators::View() const {
  // The sizes are read again at each call, so they must not change after the constructor has
  // reserved the block.
  return {data(), sizes_->l2_rows, sizes_->l2_cols, sizes_->l2_rows};
}

}  // namespace zud::gemm
