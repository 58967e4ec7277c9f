// Encryption kind 1: AES-128 in counter mode over the whole byte stream. The byte at plain
// offset p is enciphered with key-stream block p / 16, whose counter block is the 12-byte
// nonce followed by p / 16 as a 32-bit big-endian number, so any range can be deciphered on
// its own. Offsets stay below 2^36 - 16, where the 32-bit counter would wrap.
//
// CtrKeyStream is the shared cipher state; CtrDecrypter is the block transformer of readers,
// CtrEncryptor the sealing side of writers. Errors are Status(kCodeFailure, 305 to 314), see
// detail_codes.h. None is reentrant: the cipher position is state.
#ifndef ZUD_OFFLINE_COMMON_IO_CTR_CIPHER_H_
#define ZUD_OFFLINE_COMMON_IO_CTR_CIPHER_H_

#include <cstdint>
#include <string>

#include "crypto/cipher.h"
#include "offline/common/io/block_transformer.h"
#include "offline/common/io/encryption_params.h"
#include "offline/common/io/resource_encryptor.h"
#include "util/status.h"

namespace zud {

class CtrKeyStream {
 public:
  // The largest plain offset + length the stream covers.
  static constexpr int64_t kLimit = (int64_t{1} << 36) - 16;

  // `key` (16 bytes, before derivation) and `nonce` (12 bytes) are checked by the caller.
  CtrKeyStream(const std::string& key, const std::string& nonce);
  CtrKeyStream(const CtrKeyStream&) = delete;
  CtrKeyStream& operator=(const CtrKeyStream&) = delete;
  // Wipes the key and the cipher state.
  ~CtrKeyStream();

  // Positions the key stream at plain offset `offset` (0 <= offset <= kLimit).
  Status SeekTo(int64_t offset);
  // Enciphers (or deciphers, the same operation) n bytes at plain offset `offset` from `in`
  // to `out`, which may be the same buffer.
  Status Apply(int64_t offset, int64_t n, const char* in, char* out);

 private:
  uint8_t key_[kCipherKeyLength];
  uint8_t nonce_[kCtrNonceLength];
  EVP_CIPHER_CTX ctx_;
  int64_t position_ = -1;  // -1: unknown, the next Apply seeks
  bool keyed_ = false;     // whether ctx_ holds the cipher with the key scheduled
};

class CtrDecrypter : public BlockTransformer {
 public:
  CtrDecrypter(const std::string& key, const std::string& nonce) : stream_(key, nonce) {}

  // 313 when plain_length > input_length; else CtrKeyStream::Apply.
  Status Transform(int64_t plain_offset, int64_t plain_length, int64_t input_length,
                   const char* in, char* out) override;
  int Overhead() override { return 0; }
  bool IsSegmented() override { return false; }
  int32_t SegmentSize() override { return 0; }

  CtrKeyStream* stream() { return &stream_; }

 private:
  CtrKeyStream stream_;
};

class CtrEncryptor : public ResourceEncryptor {
 public:
  // `params` are checked by the caller (kind 1, 16-byte key, 12-byte nonce).
  explicit CtrEncryptor(EncryptionParams params)
      : params_(std::move(params)), stream_(params_.key, params_.nonce) {}

  // Enciphers at the running position and advances it; returns plain_length.
  StatusOr<int64_t> Transform(int64_t plain_length, const char* in, int64_t capacity,
                              char* out) override;
  const EncryptionParams& params() const override { return params_; }
  int Overhead() override { return 0; }
  bool IsSegmented() override { return false; }
  // Moves the running position forward by `count` bytes: 314 when negative, 307 past the
  // stream's range.
  Status Seek(int64_t count);
  int64_t position() const { return position_; }

  CtrKeyStream* stream() { return &stream_; }

 private:
  const EncryptionParams params_;
  CtrKeyStream stream_;
  int64_t position_ = 0;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_CTR_CIPHER_H_
