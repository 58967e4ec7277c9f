// LazyBlockArray: one array of a decoded road-graph tile, cut into blocks as its memory region
// describes them. A block is loaded through the tile's block source and decoded on first
// access; raw arrays read their elements in place in the cached slice bytes, decoded arrays
// point into records their decoder keeps in the tile's per-block storage.
//
// Block counts come from the region: field 4's count for the block, else
// (end - start) / element size. A region whose count for a block exceeds what the block's
// bytes can hold, or whose block reaches past the bytes its slice can hold, is refused at
// Init. Element pointers stay valid as long as the tile and the road graph's slice cache. Not
// thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_TILE_LAZY_BLOCK_ARRAY_H_
#define ZUD_OFFLINE_ROUTING_TILE_LAZY_BLOCK_ARRAY_H_

#include <cstdint>
#include <utility>
#include <vector>

#include "proto/routing/routing.pb.h"

namespace zud {

class RoadGraphTile;

class LazyBlockArray {
 public:
  // Returns the block's first element, or null for a block that cannot be decoded.
  using Decoder = const char* (*)(RoadGraphTile* tile, const char* bytes, uint32_t length,
                                  uint32_t count, uint32_t block);

  // `count_size` divides a block's byte length when the region gives no count; `stride` is
  // the distance of two elements in memory (equal for raw arrays). A null decoder marks a
  // raw array, whose blocks must hold count x stride bytes. `min_record_bytes` (at least 1)
  // is the fewest bytes one element takes in a block. False, leaving the array without
  // blocks, when some block's count exceeds its byte length / min_record_bytes (a block
  // whose end lies before its start, or that has no end, holds no bytes), or when its start
  // or end lies past the size its slice can hold (the source's DeclaredSliceSize, when that
  // is known): no decoder could fill such a block, and its count would otherwise size
  // whatever the tile builds, or counts, per element.
  bool Init(RoadGraphTile* tile, const lumo_zud_offline::routing::MemoryRegionProto* region,
            uint32_t count_size, uint32_t stride, uint32_t min_record_bytes, Decoder decoder);

  // (block, offset) of element i; the block is block_count() when i is past the end.
  // Block 0 is answered at once; later blocks by a binary search of the cumulative ends.
  std::pair<uint32_t, uint32_t> Locate(uint32_t i) const {
    if (!blocks_.empty() && i < blocks_[0].end) return {0, i};
    return LocateBeyondFirst(i);
  }

  // The element, or null when out of range or its block cannot be had.
  const char* At(uint32_t i) { return AtPair(Locate(i)); }
  const char* AtPair(std::pair<uint32_t, uint32_t> located) {
    const auto [k, offset] = located;
    if (k >= blocks_.size() || offset >= block_size(k)) return nullptr;
    const char* pointer = blocks_[k].pointer;
    if (pointer == nullptr && (pointer = LoadBlock(k)) == nullptr) return nullptr;
    return pointer + size_t{offset} * stride_;
  }
  const uint8_t* At1(uint32_t i) { return reinterpret_cast<const uint8_t*>(At(i)); }
  const char* At4(uint32_t i) { return At(i); }
  const char* At24(uint32_t i) { return At(i); }
  const char* At4Pair(std::pair<uint32_t, uint32_t> located) { return AtPair(located); }

  // Asks the processor to fetch element i when its block is decoded already (a hint only:
  // loads and decodes nothing).
  void Prefetch(uint32_t i) const {
    const auto [k, offset] = Locate(i);
    if (k < blocks_.size() && blocks_[k].pointer != nullptr) {
      __builtin_prefetch(blocks_[k].pointer + size_t{offset} * stride_);
    }
  }

  // The first element of block k, loading and decoding it; null on failure.
  const char* LoadBlock(uint32_t k);
  // The index of the element at p in a decoded block, or 0xFFFFFFFF.
  uint32_t IndexOf(const void* p) const;

  uint32_t block_count() const { return static_cast<uint32_t>(blocks_.size()); }
  // Elements in blocks 0..k.
  uint32_t cumulative_end(uint32_t k) const { return blocks_[k].end; }
  uint32_t first_index(uint32_t k) const { return k == 0 ? 0 : blocks_[k - 1].end; }
  uint32_t block_size(uint32_t k) const { return cumulative_end(k) - first_index(k); }
  uint32_t size() const { return blocks_.empty() ? 0 : blocks_.back().end; }
  bool decoded(uint32_t k) const { return blocks_[k].pointer != nullptr; }
  // Forgets block k's pointer; the next access reloads it.
  void ClearBlock(uint32_t k) { blocks_[k].pointer = nullptr; }
  const lumo_zud_offline::routing::MemoryRegionProto& region() const { return *region_; }

 private:
  std::pair<uint32_t, uint32_t> LocateBeyondFirst(uint32_t i) const;
  // The slice that holds block k: the region's field 3, 0 when the list is shorter.
  int32_t SliceOf(uint32_t k) const;

  struct Block {
    const char* pointer = nullptr;
    uint32_t end = 0;
  };
  std::vector<Block> blocks_;
  RoadGraphTile* tile_ = nullptr;
  const lumo_zud_offline::routing::MemoryRegionProto* region_ = nullptr;
  uint32_t stride_ = 1;
  Decoder decoder_ = nullptr;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TILE_LAZY_BLOCK_ARRAY_H_
