#include "offline/common/io/cipher_factories.h"

#include <utility>

#include "offline/common/io/ctr_cipher.h"
#include "offline/common/io/detail_codes.h"
#include "offline/common/io/gcm_segment_cipher.h"
#include "offline/common/io/whole_file.h"

namespace zud {

StatusOr<std::unique_ptr<BlockTransformer>> CreateDecrypter(const EncryptionParams& params) {
  switch (params.kind) {
    case kEncryptionNone:
      return Status(kCodeFailure, kCipherNoEncryption);
    case kEncryptionCtr:
      return CreateCtrDecrypter(params.key, params.nonce);
    case kEncryptionSegmentedGcm:
      return CreateGcmSegmentDecrypter(params.key, params.nonce, params.segment_size);
    default:
      return Status(kCodeFailure, 0);
  }
}

StatusOr<std::unique_ptr<BlockTransformer>> CreateCtrDecrypter(const std::string& key,
                                                               const std::string& nonce) {
  if (key.size() != kCipherKeyLength) return Status(kCodeFailure, kCipherCtrBadKeyLength);
  if (nonce.size() != kCtrNonceLength) return Status(kCodeFailure, kCipherCtrBadNonceLength);
  auto decrypter = std::make_unique<CtrDecrypter>(key, nonce);
  ZUD_RETURN_IF_ERROR(decrypter->stream()->SeekTo(0));
  return std::unique_ptr<BlockTransformer>(std::move(decrypter));
}

StatusOr<std::unique_ptr<BlockTransformer>> CreateGcmSegmentDecrypter(
    const std::string& key, const std::string& nonce_prefix, int32_t segment_size) {
  if (segment_size < 1) return Status(kCodeFailure, kCipherBadSegmentSize);
  auto decrypter = std::make_unique<GcmSegmentDecrypter>(segment_size);
  ZUD_RETURN_IF_ERROR(decrypter->Init(key, nonce_prefix));
  return std::unique_ptr<BlockTransformer>(std::move(decrypter));
}

StatusOr<std::unique_ptr<ResourceEncryptor>> CreateEncryptorWithKey(const EncryptionParams& params) {
  if (params.key.empty()) return Status(kCodeFailure, 0);
  if (params.kind == kEncryptionSegmentedGcm && params.segment_size < 1) {
    return Status(kCodeFailure, kCipherBadSegmentSize);
  }
  ZUD_ASSIGN_OR_RETURN(EncryptionParams checked,
                       MakeEncryptionParams(params.key, params.nonce, params.kind,
                                            params.segment_size));
  if (checked.kind == kEncryptionCtr) {
    auto encryptor = std::make_unique<CtrEncryptor>(std::move(checked));
    ZUD_RETURN_IF_ERROR(encryptor->stream()->SeekTo(0));
    return std::unique_ptr<ResourceEncryptor>(std::move(encryptor));
  }
  if (checked.kind == kEncryptionSegmentedGcm) {
    auto encryptor = std::make_unique<GcmSegmentEncryptor>(std::move(checked));
    ZUD_RETURN_IF_ERROR(encryptor->Init());
    return std::unique_ptr<ResourceEncryptor>(std::move(encryptor));
  }
  return Status(kCodeFailure, 0);
}

StatusOr<std::unique_ptr<ResourceEncryptor>> CreateCtrEncryptor(const std::string& nonce,
                                                                SystemCalls::Holder* holder) {
  ZUD_ASSIGN_OR_RETURN(std::string key, ReadRandomBytes(holder));
  EncryptionParams params;
  params.key = std::move(key);
  params.nonce = nonce;
  params.kind = kEncryptionCtr;
  return CreateEncryptorWithKey(params);
}

StatusOr<std::unique_ptr<ResourceEncryptor>> CreateSegmentedEncryptor(
    const std::string& nonce_prefix, int32_t segment_size, SystemCalls::Holder* holder) {
  ZUD_ASSIGN_OR_RETURN(std::string key, ReadRandomBytes(holder));
  EncryptionParams params;
  params.key = std::move(key);
  params.nonce = nonce_prefix;
  params.kind = kEncryptionSegmentedGcm;
  params.segment_size = segment_size;
  return CreateEncryptorWithKey(params);
}

}  // namespace zud
