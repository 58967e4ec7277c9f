// The logged (detail) codes of the offline data store's I/O layer: every Status that the
// resource reader (200 to 221) and the ciphers of downloaded and stored data (300 to 322)
// return carries one of these with canonical code kCodeFailure. Plain constants.
#ifndef ZUD_OFFLINE_COMMON_IO_DETAIL_CODES_H_
#define ZUD_OFFLINE_COMMON_IO_DETAIL_CODES_H_

namespace zud {

// Resource reader.
constexpr int kResourceNoFileStream = 200;
constexpr int kResourceBadVerificationInfo = 202;
constexpr int kResourceHeaderLengthUnreadable = 203;
constexpr int kResourceHeaderUnreadable = 204;
constexpr int kResourceHeaderUnparsable = 205;
constexpr int kResourceHeaderTooShortForChecksum = 206;
constexpr int kResourceHeaderChecksumMismatch = 207;
constexpr int kResourceNonceWithoutKey = 208;
constexpr int kResourceKeyWithoutNonce = 209;
constexpr int kResourceUnknownCompression = 210;
constexpr int kResourceBadHeaderContinuation = 211;
constexpr int kResourceNotADelta = 212;
constexpr int kResourceNextBeforeBase = 213;
constexpr int kResourceSkipBeforeBase = 214;
constexpr int kResourceVerificationFailed = 215;
constexpr int kResourceDecryptionFailed = 216;
constexpr int kResourceXzFailed = 217;
constexpr int kResourceInflateFailed = 218;
constexpr int kResourceDeltaFailed = 219;
constexpr int kResourceEmptyVerificationInfo = 220;
// Reported in place of a recorded detail of 0.
constexpr int kResourceUnspecified = 221;

// Ciphers.
constexpr int kCipherCtrBadKeyLength = 300;
constexpr int kCipherCtrBadNonceLength = 301;
// 302 (the cipher context could not be allocated) is never produced here: the context is part
// of the decrypter object.
constexpr int kCipherGcmBadKeyLength = 303;
constexpr int kCipherGcmBadNoncePrefixLength = 304;
constexpr int kCipherNegativeOffset = 305;
constexpr int kCipherNegativeLength = 306;
constexpr int kCipherOutOfRange = 307;
constexpr int kCipherNoOutput = 308;
constexpr int kCipherUpdateFailed = 309;
constexpr int kCipherUnexpectedLength = 310;
constexpr int kCipherReinitFailed = 311;
constexpr int kCipherAeadKeySetupFailed = 312;
constexpr int kCipherInputTooShort = 313;
constexpr int kCipherNegativeSeek = 314;
constexpr int kCipherBadSegmentSize = 316;
constexpr int kCipherWriteAfterLastSegment = 317;
constexpr int kCipherSegmentTooLong = 318;
constexpr int kCipherSealFailed = 319;
constexpr int kCipherOpenFailed = 320;
constexpr int kCipherMisalignedOffset = 321;
constexpr int kCipherNoEncryption = 322;

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_DETAIL_CODES_H_
