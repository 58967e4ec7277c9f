// EncryptionParams: how a downloaded resource or a stored data file is enciphered, and the
// key derivation that both cipher kinds apply to the 16 bytes given by the Java side.
//
// Kinds: 0 none; 1 AES-128 in counter mode over the whole byte stream (12-byte nonce, no
// overhead); 2 segmented AES-128-GCM (8-byte nonce prefix, a 16-byte tag after every segment
// of `segment_size` plain bytes). Plain values; safe to copy between threads. The key is
// secret: callers store it with the data it protects and nowhere else.
#ifndef ZUD_OFFLINE_COMMON_IO_ENCRYPTION_PARAMS_H_
#define ZUD_OFFLINE_COMMON_IO_ENCRYPTION_PARAMS_H_

#include <cstdint>
#include <string>

#include "util/statusor.h"

namespace zud {

constexpr uint32_t kEncryptionNone = 0;
constexpr uint32_t kEncryptionCtr = 1;
constexpr uint32_t kEncryptionSegmentedGcm = 2;

constexpr int kCipherKeyLength = 16;
constexpr int kCtrNonceLength = 12;
constexpr int kGcmNoncePrefixLength = 8;
constexpr int kGcmTagLength = 16;

struct EncryptionParams {
  std::string key;
  std::string nonce;
  uint32_t kind = kEncryptionNone;
  int32_t segment_size = 0;
};

// An empty key is accepted as it is (no encryption). Otherwise kind 1 needs a 16-byte key and
// a 12-byte nonce, kind 2 a 16-byte key, an 8-byte nonce prefix and a segment size >= 1; a
// violation is Status(kCodeFailure, 0). Other kinds are not checked.
StatusOr<EncryptionParams> MakeEncryptionParams(std::string key, std::string nonce,
                                                uint32_t kind, int32_t segment_size);

// A nonce of zero bytes: 12 long for kind 1, 8 for kind 2, empty for other kinds. Safe
// because every file gets a fresh key.
std::string MakeNonce(uint32_t kind);

// MakeEncryptionParams with MakeNonce(kind).
StatusOr<EncryptionParams> EncryptionParamsForKind(std::string key, uint32_t kind,
                                                   int32_t segment_size);

// The cipher key of both kinds: byte i (i < 15) becomes (key[i] + key[i + 1]) mod 256 with
// the bytes as given; byte 15 stays. `key` must hold 16 bytes.
void DeriveCipherKey(const std::string& key, uint8_t derived[kCipherKeyLength]);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_ENCRYPTION_PARAMS_H_
