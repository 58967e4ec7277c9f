/*
 * Builds a checked parameter set for a cipher and turns a caller's key into the one the cipher is
 * given. EncryptionParamsForKind passes the zero nonce from MakeNonce through
 * MakeEncryptionParams, so both entry points share the same checks. The parameters keep the key as
 * supplied, so DeriveCipherKey must still be applied when a cipher is set up.
 */
#include "offline/common/io/encryption_params.h"

#include <utility>

namespace zud {

StatusOr<EncryptionParams> MakeEncryptionParams(std::string key, std::string nonce,
                                                uint32_t kind, int32_t segment_size) {
  if (!key.empty()) {
    const bool key_ok = key.size() == kCipherKeyLength;
    if (kind == kEncryptionCtr && (!key_ok || nonce.size() != kCtrNonceLength)) {
      return Status(kCodeFailure, 0);
    }
    if (kind == kEncryptionSegmentedGcm &&
        (!key_ok || nonce.size() != kGcmNoncePrefixLength || segment_size < 1)) {
      return Status(kCodeFailure, 0);
    }
  }
  EncryptionParams params;
  params.key = std::move(key);
  params.nonce = std::move(nonce);
  params.kind = kind;
  params.segment_size = segment_size;
  return params;
}

std::string MakeNonce(uint32_t kind) {
  if (kind == kEncryptionCtr) return std::string(kCtrNonceLength, '\0');
  if (kind == kEncryptionSegmentedGcm) return std::string(kGcmNoncePrefixLength, '\0');
  return std::string();
}

StatusOr<EncryptionParams> EncryptionParamsForKind(std::string key, uint32_t kind,
                                                   int32_t segment_size) {
  return MakeEncryptionParams(std::move(key), MakeNonce(kind), kind, segment_size);
}

void DeriveCipherKey(const std::string& key, uint8_t derived[kCipherKeyLength]) {
  for (int i = 0; i < kCipherKeyLength; ++i) {
    // The neighbour is read from `key`, not `derived`, so earlier results don't feed later ones.
    // Bytes 0xFF and 0x02 sum to 0x101, stored as 0x01.
    const uint8_t next = i + 1 < kCipherKeyLength ? static_cast<uint8_t>(key[i + 1]) : 0;
    derived[i] = static_cast<uint8_t>(static_cast<uint8_t>(key[i]) + next);
  }
}

}  // namespace zud
