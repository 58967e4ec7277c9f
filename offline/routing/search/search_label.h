// SearchLabel: one (segment, side) state of the route search, and the packing of its cost word:
//
//   bits 0-20 cost (signed; 0xFFFFF = unreached), bit 21 side (0 forward, 1 backward),
//   bit 22 origin, bit 23 stalled, bit 24 low_block
//
// Costs are stored saturating: a value at or above 0xFFFFF is kept as 0xFFFFF (unreached) and
// one below -2^20 as -2^20, so an overflowing sum never reads back as a cheaper cost.
#ifndef ZUD_OFFLINE_ROUTING_SEARCH_SEARCH_LABEL_H_
#define ZUD_OFFLINE_ROUTING_SEARCH_SEARCH_LABEL_H_

#include <cstdint>

#include "offline/routing/tile/tile_key.h"

namespace zud {

constexpr int32_t kLabelUnreached = 0xFFFFF;
constexpr int32_t kLabelCostMin = -(1 << 20);

// The id no segment has: the no-tile key of layer 3 with index 0xFFFFFFFF.
constexpr RoadSegmentId kNoSegmentId = (uint64_t{0xFFFFFFFFu} << 32) | kNoTileKey;

struct SearchLabel {
  static constexpr uint32_t kCostMask = 0x1FFFFF;
  static constexpr uint32_t kSideBit = 1u << 21;
  static constexpr uint32_t kOriginBit = 1u << 22;
  static constexpr uint32_t kStalledBit = 1u << 23;
  static constexpr uint32_t kLowBlockBit = 1u << 24;

  int32_t next = -1;
  int32_t parent = -1;
  RoadSegmentId segment = kNoSegmentId;
  uint32_t word = static_cast<uint32_t>(kLabelUnreached);
  int32_t queue_slot = -1;

  // The stored cost, sign-extended from 21 bits.
  int32_t cost() const {
    return static_cast<int32_t>((word & kCostMask) << 11) >> 11;
  }
  void set_cost(int64_t cost) {
    if (cost >= kLabelUnreached) cost = kLabelUnreached;
    if (cost < kLabelCostMin) cost = kLabelCostMin;
    word = (word & ~kCostMask) | (static_cast<uint32_t>(cost) & kCostMask);
  }
  // The cost minus the stall mark.
  int32_t effective_cost() const { return cost() - (stalled() ? 1 : 0); }
  int side() const { return (word & kSideBit) ? 1 : 0; }
  void set_side(int side) { SetBit(kSideBit, side != 0); }
  bool origin() const { return (word & kOriginBit) != 0; }
  void set_origin(bool on) { SetBit(kOriginBit, on); }
  bool stalled() const { return (word & kStalledBit) != 0; }
  void set_stalled(bool on) { SetBit(kStalledBit, on); }
  bool low_block() const { return (word & kLowBlockBit) != 0; }
  void set_low_block(bool on) { SetBit(kLowBlockBit, on); }

 private:
  void SetBit(uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); }
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_SEARCH_SEARCH_LABEL_H_
