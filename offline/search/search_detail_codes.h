// Detail codes of the search processor and the stored resource writer. Every such failure is
// Status(kCodeFailure, code) with an empty message.
#ifndef ZUD_OFFLINE_SEARCH_SEARCH_DETAIL_CODES_H_
#define ZUD_OFFLINE_SEARCH_SEARCH_DETAIL_CODES_H_

namespace zud {

inline constexpr int kSearchNoDirectory = 3000;          // the directory an operation needs
inline constexpr int kSearchPlacesDirectory = 3001;      // "places" cannot be created
inline constexpr int kSearchTwoShardResources = 3002;    // a region lists two shard resources
inline constexpr int kSearchUnrecordedResource = 3003;   // a listed resource has no record
inline constexpr int kSearchMixedFormatVersions = 3004;  // listed resources differ in version
inline constexpr int kSearchUnsupportedRegionVersion = 3005;
inline constexpr int kSearchNoShardResource = 3006;      // a region lists no shard resource
inline constexpr int kSearchNoShardRecord = 3007;        // no shard record of that resource
inline constexpr int kSearchActiveShard = 3008;          // deleting the resource of an active shard
inline constexpr int kSearchDeleteFailed = 3009;         // a stored file could not be deleted
inline constexpr int kSearchNoFileHeader = 3010;         // no search file header
inline constexpr int kSearchUnsupportedVersion = 3011;   // unsupported search format version
inline constexpr int kSearchDeleteBulk = 3012;
inline constexpr int kSearchCreateBulk = 3013;
inline constexpr int kSearchDeleteSecure = 3014;
inline constexpr int kSearchCreateSecure = 3015;
inline constexpr int kSearchOutputFile = 3016;           // the stored file cannot be opened
inline constexpr int kSearchBaseFile = 3017;             // the base file cannot be opened
inline constexpr int kSearchBaseRefused = 3018;          // the reader refuses the base stream
inline constexpr int kSearchGrouperFailed = 3019;        // the string-source grouper failed
inline constexpr int kSearchUnrecordedBase = 3020;       // a kind-3 delta's base has no record
inline constexpr int kSearchStoredFileMissing = 3021;    // recorded, but its file is gone

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_SEARCH_DETAIL_CODES_H_
