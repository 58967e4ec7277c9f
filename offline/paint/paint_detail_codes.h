// The detail codes of the paint tile store. Every failure of the store carries canonical code
// kCodeFailure (2) and one of these, except "not found" answers, which carry kCodeNotFound (5)
// with detail 0 (region lookups) or kPaintResourceNotFound (resource lookups). Plain constants.
#ifndef ZUD_OFFLINE_PAINT_PAINT_DETAIL_CODES_H_
#define ZUD_OFFLINE_PAINT_PAINT_DETAIL_CODES_H_

namespace zud {

// Tile reading.
constexpr int kPaintGroupUnparsable = 1003;
// Resource-file processing and transactions.
constexpr int kPaintNoPaintHeader = 1005;
constexpr int kPaintNoTransaction = 1006;
constexpr int kPaintDirectoryNotDeleted = 1007;
constexpr int kPaintDirectoryNotCreated = 1008;
// Tile fetch.
constexpr int kPaintTileNotInGroup = 1009;
// File names.
constexpr int kPaintEmptyId = 1010;
constexpr int kPaintNameEncodingFailed = 1011;
// Tile reading.
constexpr int kPaintGroupTooShort = 1012;
// Frustum writing.
constexpr int kPaintBaseUnopenable = 1013;
constexpr int kPaintTemporaryUnopenable = 1015;
constexpr int kPaintFrustumWriteFailed = 1016;
constexpr int kPaintFrustumRenameFailed = 1017;
// Frustum files.
constexpr int kPaintFrustumNotDeleted = 1018;
constexpr int kPaintTileOutsideFrustum = 1019;
constexpr int kPaintBadMetadata = 1020;
constexpr int kPaintFrustumFileMissing = 1021;
constexpr int kPaintGroupInflateFailed = 1022;
constexpr int kPaintFileSizeUnknown = 1025;
// Region list.
constexpr int kPaintRegionUnparsable = 1027;
constexpr int kPaintRegionNotListed = 1028;
constexpr int kPaintResourceListUnavailable = 1029;
constexpr int kPaintDeletingActiveRegion = 1030;
constexpr int kPaintRegionListUnparsable = 1032;
constexpr int kPaintResourceListShort = 1033;
constexpr int kPaintFrustumOutsideRegion = 1034;
constexpr int kPaintRebuiltGroupMissing = 1035;
constexpr int kPaintRebuiltCellMissing = 1036;
constexpr int kPaintRegionIncomplete = 1037;
constexpr int kPaintResourceListUnparsable = 1038;
constexpr int kPaintResourceListNotCached = 1039;
constexpr int kPaintGroupIndexBeyondList = 1040;
constexpr int kPaintCellBeyondGroup = 1041;
constexpr int kPaintResourceListNotDeleted = 1045;
constexpr int kPaintRegionWithoutId = 1046;
// Resource archives.
constexpr int kPaintNoArchiveDescription = 1047;
constexpr int kPaintArchiveWithoutSet = 1048;
constexpr int kPaintArchiveTemporaryUnopenable = 1049;
constexpr int kPaintArchiveWriteFailed = 1050;
constexpr int kPaintArchiveRenameFailed = 1051;
constexpr int kPaintArchiveNotDeleted = 1052;
constexpr int kPaintArchiveListUnparsable = 1053;
constexpr int kPaintArchiveFileMissing = 1054;
constexpr int kPaintResourceInflateFailed = 1055;
constexpr int kPaintResourceNotFound = 1056;
constexpr int kPaintGroupCountMismatch = 1058;
// Tile reading.
constexpr int kPaintRecordLengthsMissing = 1059;
// Frustum writing: the tile group builder.
constexpr int kPaintBuilderNoGroupLeft = 1060;
constexpr int kPaintBuilderGroupUnparsable = 1061;
constexpr int kPaintBuilderFinished = 1062;
constexpr int kPaintBuilderGroupOutOfOrder = 1063;
constexpr int kPaintBuilderGroupBeyondFrustum = 1064;
constexpr int kPaintBuilderWrongTileCount = 1065;
constexpr int kPaintBuilderTileOutsideGroup = 1066;
// Resource-file processing and transactions.
constexpr int kPaintDeltaBaseUnknown = 1072;
constexpr int kPaintTransactionOpen = 1073;

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_PAINT_DETAIL_CODES_H_
