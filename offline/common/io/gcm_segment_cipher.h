// Encryption kind 2: segmented AES-128-GCM. The plain stream is cut into segments of exactly
// the segment size (the last may be shorter, never empty); segment n is stored as its
// ciphertext followed by its 16-byte tag, sealed with the nonce prefix followed by n as a
// 32-bit big-endian number and no additional data, so a segment opens only at its own place.
//
// GcmSegmentDecrypter is the block transformer of readers (one call per stored segment);
// GcmSegmentEncryptor seals segments in order for writers. Errors are Status(kCodeFailure,
// 305 to 321), see detail_codes.h; a failed open zeroes the output, so no unauthenticated
// plain text is left. Not reentrant: the nonce counter is state.
#ifndef ZUD_OFFLINE_COMMON_IO_GCM_SEGMENT_CIPHER_H_
#define ZUD_OFFLINE_COMMON_IO_GCM_SEGMENT_CIPHER_H_

#include <cstdint>
#include <string>

#include "crypto/aead.h"
#include "offline/common/io/block_transformer.h"
#include "offline/common/io/encryption_params.h"
#include "offline/common/io/resource_encryptor.h"
#include "util/status.h"

namespace zud {

// The keyed AEAD and the 12-byte nonce shared by both directions.
class GcmSegmentKey {
 public:
  GcmSegmentKey() = default;
  GcmSegmentKey(const GcmSegmentKey&) = delete;
  GcmSegmentKey& operator=(const GcmSegmentKey&) = delete;
  ~GcmSegmentKey();

  // 304 for a prefix that is not 8 bytes, 303 for a key that is not 16, 312 when the AEAD
  // refuses the derived key.
  Status Init(const std::string& key, const std::string& nonce_prefix);
  void SetSegmentNumber(uint32_t n);
  uint32_t segment_number() const;

  const EVP_AEAD_CTX* ctx() const { return &ctx_; }
  const uint8_t* nonce() const { return nonce_; }

 private:
  EVP_AEAD_CTX ctx_ = {nullptr, nullptr};
  uint8_t nonce_[12] = {};
};

class GcmSegmentDecrypter : public BlockTransformer {
 public:
  // The largest plain length of one segment.
  static constexpr int64_t kMaxSegment = (int64_t{1} << 36) - 48;

  // `segment_size` >= 1, checked by the caller; Init must succeed before use.
  explicit GcmSegmentDecrypter(int32_t segment_size) : segment_size_(segment_size) {}
  Status Init(const std::string& key, const std::string& nonce_prefix) {
    return key_.Init(key, nonce_prefix);
  }

  // Opens the segment whose first plain byte is at `plain_offset` (a multiple of the segment
  // size) from input_length >= plain_length + 16 stored bytes. `in` and `out` are the same
  // buffer or do not overlap.
  Status Transform(int64_t plain_offset, int64_t plain_length, int64_t input_length,
                   const char* in, char* out) override;
  int Overhead() override { return kGcmTagLength; }
  bool IsSegmented() override { return true; }
  int32_t SegmentSize() override { return segment_size_; }

 private:
  const int32_t segment_size_;
  GcmSegmentKey key_;
};

class GcmSegmentEncryptor : public ResourceEncryptor {
 public:
  // `params` are checked by the caller; Init must succeed before use.
  explicit GcmSegmentEncryptor(EncryptionParams params) : params_(std::move(params)) {}
  Status Init() { return key_.Init(params_.key, params_.nonce); }

  // Seals the next segment into `out` (capacity bytes); returns plain_length + 16. A segment
  // shorter than the segment size is the last: later calls fail with 317, as do calls after
  // segment number 2^32 - 1.
  StatusOr<int64_t> Transform(int64_t plain_length, const char* in, int64_t capacity,
                              char* out) override;
  const EncryptionParams& params() const override { return params_; }
  int Overhead() override { return kGcmTagLength; }
  bool IsSegmented() override { return true; }

 private:
  const EncryptionParams params_;
  GcmSegmentKey key_;
  bool finished_ = false;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_GCM_SEGMENT_CIPHER_H_
