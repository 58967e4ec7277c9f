// TileKey and RoadSegmentId: the 32-bit key of a road-graph tile and the 64-bit id of a road
// segment in it.
//
//   TileKey:        bits 0-14 x, bits 15-29 y (tile coordinates at the tile's level),
//                   bits 30-31 layer (the road graph's dataset slot; 3 = no tile)
//   RoadSegmentId:  low 32 bits the TileKey, high 32 bits the segment's index in its tile
//
// Plain values; stateless functions.
#ifndef ZUD_OFFLINE_ROUTING_TILE_TILE_KEY_H_
#define ZUD_OFFLINE_ROUTING_TILE_TILE_KEY_H_

#include <cstdint>

namespace zud {

using TileKey = uint32_t;
using RoadSegmentId = uint64_t;

// The layer of a key that names no tile.
constexpr uint32_t kNoTileLayer = 3;
// The key of no tile: layer 3, x = y = 0.
constexpr TileKey kNoTileKey = kNoTileLayer << 30;

inline uint32_t TileKeyX(TileKey key) { return key & 0x7FFF; }
inline uint32_t TileKeyY(TileKey key) { return (key >> 15) & 0x7FFF; }
inline uint32_t TileKeyLayer(TileKey key) { return key >> 30; }

// Stores the layer and the low 15 bits of x and y; x = y = 0xFFFFFFFF stores x = y = 0.
inline TileKey PackTileKey(uint32_t x, uint32_t y, uint32_t layer) {
  if (x == 0xFFFFFFFFu && y == 0xFFFFFFFFu) x = y = 0;
  return (x & 0x7FFF) | ((y & 0x7FFF) << 15) | ((layer & 3) << 30);
}

// Layer first, then x, then y.
inline bool TileKeyLess(TileKey a, TileKey b) {
  if (TileKeyLayer(a) != TileKeyLayer(b)) return TileKeyLayer(a) < TileKeyLayer(b);
  if (TileKeyX(a) != TileKeyX(b)) return TileKeyX(a) < TileKeyX(b);
  return TileKeyY(a) < TileKeyY(b);
}

inline RoadSegmentId MakeRoadSegmentId(TileKey key, uint32_t index) {
  return (uint64_t{index} << 32) | key;
}
inline TileKey SegmentTileKey(RoadSegmentId id) { return static_cast<TileKey>(id); }
inline int32_t SegmentIndexOf(RoadSegmentId id) { return static_cast<int32_t>(id >> 32); }

// Tile key by TileKeyLess, then the index as a signed value.
inline bool RoadSegmentIdLess(RoadSegmentId a, RoadSegmentId b) {
  if (SegmentTileKey(a) != SegmentTileKey(b)) {
    return TileKeyLess(SegmentTileKey(a), SegmentTileKey(b));
  }
  return SegmentIndexOf(a) < SegmentIndexOf(b);
}

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TILE_TILE_KEY_H_
