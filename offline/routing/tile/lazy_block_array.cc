#include "offline/routing/tile/lazy_block_array.h"

#include <algorithm>
#include <limits>

#include "offline/routing/tile/road_graph_tile.h"
#include "util/status.h"

namespace zud {

bool LazyBlockArray::Init(RoadGraphTile* tile,
                          const lumo_zud_offline::routing::MemoryRegionProto* region,
                          uint32_t count_size, uint32_t stride, uint32_t min_record_bytes,
                          Decoder decoder) {
  tile_ = tile;
  region_ = region;
  stride_ = stride;
  decoder_ = decoder;
  blocks_.assign(region->block_start_size(), Block());
  uint64_t total = 0;
  for (int k = 0; k < region->block_start_size(); ++k) {
    const uint32_t start = region->block_start(k);
    uint32_t count;
    if (k < region->block_record_count_size()) {
      count = static_cast<uint32_t>(region->block_record_count(k));
    } else {
      const uint32_t end = k < region->block_end_size() ? region->block_end(k) : 0;
      // The length is taken as a signed 32-bit value and divided as unsigned.
      const int32_t length = static_cast<int32_t>(end - start);
      count = static_cast<uint32_t>(length) / count_size;
    }
    // The bytes LoadBlock hands the decoder (a block without an end has none). They must lie
    // in the bytes the block's slice can hold, so that the count is backed by stored bytes
    // and not only by the block's own claim. Start and end are compared with the slice's
    // size each, never added to anything, so no offset wraps.
    const uint32_t end = k < region->block_end_size() ? region->block_end(k) : start;
    const uint32_t bytes = end >= start ? end - start : 0;
    const int64_t slice_size =
        tile->source()->DeclaredSliceSize(tile, SliceOf(static_cast<uint32_t>(k)));
    if (count > bytes / min_record_bytes ||
        (slice_size >= 0 && std::max(start, end) > slice_size)) {
      blocks_.clear();
      return false;
    }
    // Saturate rather than wrap, so that the cumulative ends stay ordered.
    total = std::min<uint64_t>(total + count, std::numeric_limits<uint32_t>::max());
    blocks_[k].end = static_cast<uint32_t>(total);
  }
  return true;
}

int32_t LazyBlockArray::SliceOf(uint32_t k) const {
  const int i = static_cast<int>(k);
  return i < region_->block_slice_size() ? region_->block_slice(i) : 0;
}

std::pair<uint32_t, uint32_t> LazyBlockArray::LocateBeyondFirst(uint32_t i) const {
  // The cumulative ends never decrease (they saturate), so the first block whose end
  // exceeds i is also the one a scan from block 0 finds.
  const auto it = std::upper_bound(blocks_.begin(), blocks_.end(), i,
                                   [](uint32_t v, const Block& b) { return v < b.end; });
  if (it == blocks_.end()) return {block_count(), i - size()};
  const uint32_t k = static_cast<uint32_t>(it - blocks_.begin());
  return {k, i - first_index(k)};
}

const char* LazyBlockArray::LoadBlock(uint32_t k) {
  if (k >= blocks_.size()) return nullptr;
  Block& block = blocks_[k];
  if (block.pointer != nullptr) return block.pointer;
  const SliceEntry* entry = tile_->source()->LoadTile(tile_, SliceOf(k), static_cast<int32_t>(k));
  if (entry == nullptr || entry->bytes == nullptr) return nullptr;
  const uint32_t start = region_->block_start(k);
  const uint32_t end = static_cast<int>(k) < region_->block_end_size() ? region_->block_end(k) : start;
  const uint32_t count = block_size(k);
  const bool raw = decoder_ == nullptr;
  // A block outside its slice, or a raw block shorter than its elements, is malformed.
  if (start > end || end > entry->size ||
      (raw && uint64_t{count} * stride_ > uint64_t{end - start})) {
    tile_->source()->RecordFailure(Status(kCodeFailure, 0));
    return nullptr;
  }
  const char* bytes = entry->bytes.get() + start;
  block.pointer = raw ? bytes : decoder_(tile_, bytes, end - start, count, k);
  return block.pointer;
}

uint32_t LazyBlockArray::IndexOf(const void* p) const {
  const char* q = static_cast<const char*>(p);
  for (uint32_t k = 0; k < blocks_.size(); ++k) {
    const char* begin = blocks_[k].pointer;
    if (begin == nullptr) continue;
    const size_t bytes = size_t{block_size(k)} * stride_;
    if (q >= begin && q < begin + bytes) {
      return first_index(k) + static_cast<uint32_t>((q - begin) / stride_);
    }
  }
  return 0xFFFFFFFF;
}

}  // namespace zud
