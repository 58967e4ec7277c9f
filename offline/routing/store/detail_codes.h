// The detail codes of the road-graph store and its tile writer. Every Status of this
// directory carries canonical code kCodeFailure (or kCodeUnsupportedVersion / kCodeNotFound
// where a function says so) and one of these, or 0 where a function says so. Plain constants.
#ifndef ZUD_OFFLINE_ROUTING_STORE_DETAIL_CODES_H_
#define ZUD_OFFLINE_ROUTING_STORE_DETAIL_CODES_H_

namespace zud {

// The section protocol of the block builder was broken: no slot prepared, an unknown
// section, or a region without one start and one end per slot.
constexpr int kStoreSectionProtocol = 2000;
// A payload file rejected an append.
constexpr int kStorePayloadAppendFailed = 2011;
// The routiles of a tile contradict each other or the tile's limits (node bound, twin keys,
// arc limit fields, slots, index limits, feature ids, country indexes).
constexpr int kStoreBadTileData = 2024;
// An element could not be encoded: no element index, misplaced shared words, or an arc that
// fits no packed form or does not read back.
constexpr int kStoreEncodingFailed = 2030;

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_DETAIL_CODES_H_
