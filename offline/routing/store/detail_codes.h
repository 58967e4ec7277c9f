// The detail codes of the road-graph store and its tile writer. Every Status of this
// directory carries canonical code kCodeFailure (or kCodeUnsupportedVersion / kCodeNotFound
// where a function says so) and one of these, or 0 where a function says so. Plain constants.
#ifndef ZUD_OFFLINE_ROUTING_STORE_DETAIL_CODES_H_
#define ZUD_OFFLINE_ROUTING_STORE_DETAIL_CODES_H_

namespace zud {

// The section protocol of the block builder was broken: no slot prepared, an unknown
// section, or a region without one start and one end per slot.
constexpr int kStoreSectionProtocol = 2000;
// A store transaction is not open.
constexpr int kStoreNoTransaction = 2001;
// A store file could not be deleted.
constexpr int kStoreDeleteFailed = 2002;
// A store directory could not be opened or read.
constexpr int kStoreDirectoryUnreadable = 2003;
// A store directory could not be synchronised.
constexpr int kStoreSyncFailed = 2004;
// A payload file could not be opened or positioned at its end.
constexpr int kStorePayloadOpenFailed = 2010;
// A payload file rejected an append.
constexpr int kStorePayloadAppendFailed = 2011;
// Closing a payload file failed at commit.
constexpr int kStorePayloadCloseFailed = 2012;
// The columnar payload of a resource cannot be decoded.
constexpr int kStoreColumnarFailed = 2020;
// A resource identifier or resource message cannot be parsed.
constexpr int kStoreResourceUnparsable = 2021;
// A resource's format versions do not include the one this store reads (canonical 3).
constexpr int kStoreResourceVersion = 2023;
// The routiles of a tile contradict each other or the tile's limits (node bound, twin keys,
// arc limit fields, slots, index limits, feature ids, country indexes).
constexpr int kStoreBadTileData = 2024;
// An element could not be encoded: no element index, misplaced shared words, or an arc that
// fits no packed form or does not read back.
constexpr int kStoreEncodingFailed = 2030;
// No stored cell for the key (canonical 5).
constexpr int kStoreNoCellEntry = 2025;
// Tile coordinates or levels outside the grid.
constexpr int kStoreBadTileCoordinates = 2040;
// The index or a superblock file could not be read (canonical code as read).
constexpr int kStoreFileUnreadable = 2041;
// Writing a superblock or the index file failed (canonical code as written).
constexpr int kStoreFileWriteFailed = 2042;
// A stored-message container is too short, claims an impossible length or does not inflate
// to its length.
constexpr int kStoreContainerCorrupt = 2043;
// A superblock message does not parse.
constexpr int kStoreSuperblockUnparsable = 2044;

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_DETAIL_CODES_H_
