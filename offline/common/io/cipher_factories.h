// Factories of the decrypters and encryptors of downloaded resources and stored data files.
// Every error is Status(kCodeFailure, detail) with a detail of detail_codes.h (or 0 where
// noted). The encryptors draw a fresh 16-byte key from the random source behind `holder`
// ("/dev/urandom" through the SystemCalls seam), which the caller reads back through
// params() and stores with the data. Thread-safe: each call builds independent objects.
#ifndef ZUD_OFFLINE_COMMON_IO_CIPHER_FACTORIES_H_
#define ZUD_OFFLINE_COMMON_IO_CIPHER_FACTORIES_H_

#include <cstdint>
#include <memory>
#include <string>

#include "offline/common/io/block_transformer.h"
#include "offline/common/io/encryption_params.h"
#include "offline/common/io/resource_encryptor.h"
#include "offline/common/io/system_calls.h"
#include "util/statusor.h"

namespace zud {

// Kind 0: 322; kind 1: CreateCtrDecrypter; kind 2: CreateGcmSegmentDecrypter; other kinds:
// detail 0.
StatusOr<std::unique_ptr<BlockTransformer>> CreateDecrypter(const EncryptionParams& params);

// 300 for a key that is not 16 bytes, 301 for a nonce that is not 12, 311 when the cipher
// cannot be positioned at 0.
StatusOr<std::unique_ptr<BlockTransformer>> CreateCtrDecrypter(const std::string& key,
                                                               const std::string& nonce);

// 316 for a segment size below 1, 304 for a prefix that is not 8 bytes, 303 for a key that
// is not 16, 312 when the AEAD refuses the key.
StatusOr<std::unique_ptr<BlockTransformer>> CreateGcmSegmentDecrypter(
    const std::string& key, const std::string& nonce_prefix, int32_t segment_size);

// A kind-1 encryptor under a fresh key; the random source's error, or detail 0 for a nonce
// that is not 12 bytes.
StatusOr<std::unique_ptr<ResourceEncryptor>> CreateCtrEncryptor(
    const std::string& nonce, SystemCalls::Holder* holder = SystemCalls::Default());

// A kind-2 encryptor under a fresh key; the random source's error, 316 for a segment size
// below 1, or detail 0 for a prefix that is not 8 bytes.
StatusOr<std::unique_ptr<ResourceEncryptor>> CreateSegmentedEncryptor(
    const std::string& nonce_prefix, int32_t segment_size,
    SystemCalls::Holder* holder = SystemCalls::Default());

// The encryptor of `params` (kind 1 or 2, as MakeEncryptionParams checks them) under the key
// they hold, for writers that are given their key; detail 0 for other parameters.
StatusOr<std::unique_ptr<ResourceEncryptor>> CreateEncryptorWithKey(const EncryptionParams& params);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_CIPHER_FACTORIES_H_
