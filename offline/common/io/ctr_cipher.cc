/*
 * Encrypts and decrypts at arbitrary byte offsets with AES-128 in counter mode, where both
 * directions are the same XOR with a key stream. Apply does the work for the decrypter, which
 * passes an offset per call, and for the encryptor, which keeps its own running position. A call
 * that continues where the last one ended reuses the cipher context; any other offset goes through
 * SeekTo.
 */
#include "offline/common/io/ctr_cipher.h"

#include <algorithm>
#include <cstring>

#include "crypto/aes_ctr.h"
#include "crypto/err.h"
#include "crypto/mem.h"
#include "offline/common/io/detail_codes.h"

namespace zud {
namespace {

constexpr int64_t kPiece = 1024;

void ClearCipherErrors() {
  // Empties the library's error queue, so that a failure reported here does not surface in a
  // later, unrelated check.
  while (ERR_get_error() != 0) {
  }
}

}  // namespace

CtrKeyStream::CtrKeyStream(const std::string& key, const std::string& nonce) {
  DeriveCipherKey(key, key_);
  // Reads 12 bytes without a check, so the caller must have verified the nonce length.
  memcpy(nonce_, nonce.data(), kCtrNonceLength);
  EVP_CIPHER_CTX_init(&ctx_);
}

CtrKeyStream::~CtrKeyStream() {
  EVP_CIPHER_CTX_cleanup(&ctx_);
  SecureZero(key_, sizeof(key_));
}

Status CtrKeyStream::SeekTo(int64_t offset) {
  position_ = -1;
  uint8_t counter[16];
  memcpy(counter, nonce_, kCtrNonceLength);
  // Offset 37 is block 2 with 5 bytes to skip: the counter ends in 00 00 00 02, and 5 key-stream
  // bytes are thrown away. Only 32 bits of the block number are kept, so callers must hold the
  // offset to kLimit.
  const uint64_t block = static_cast<uint64_t>(offset) / 16;
  for (int i = 0; i < 4; ++i) counter[12 + i] = static_cast<uint8_t>(block >> (24 - 8 * i));
  // The key is scheduled once; later seeks only set the counter block (and drop the rest of
  // the current key-stream block).
  const int initialised =
      keyed_ ? EVP_CipherInit_ex(&ctx_, nullptr, nullptr, nullptr, counter, 1)
             : EVP_CipherInit_ex(&ctx_, EVP_aes_128_ctr(), nullptr, key_, counter, 1);
  if (initialised != 1) {
    // Makes the next seek pass the cipher and key again.
    keyed_ = false;
    ClearCipherErrors();
    return Status(kCodeFailure, kCipherReinitFailed);
  }
  keyed_ = true;
  const int skip = static_cast<int>(offset % 16);
  if (skip > 0) {
    uint8_t zeros[16] = {};
    uint8_t discard[16];
    int produced = 0;
    const int ok = EVP_EncryptUpdate(&ctx_, discard, &produced, zeros, skip);
    SecureZero(discard, sizeof(discard));
    if (ok != 1) {
      ClearCipherErrors();
      return Status(kCodeFailure, kCipherUpdateFailed);
    }
    if (produced != skip) return Status(kCodeFailure, kCipherUnexpectedLength);
  }
  position_ = offset;
  return Status();
}

Status CtrKeyStream::Apply(int64_t offset, int64_t n, const char* in, char* out) {
  if (offset < 0) return Status(kCodeFailure, kCipherNegativeOffset);
  if (n < 0) return Status(kCodeFailure, kCipherNegativeLength);
  // Subtracting from the limit, instead of adding offset and n, cannot overflow.
  if (offset > kLimit || n > kLimit - offset) return Status(kCodeFailure, kCipherOutOfRange);
  if (n == 0) return Status();
  if (out == nullptr || in == nullptr) return Status(kCodeFailure, kCipherNoOutput);
  if (offset != position_) ZUD_RETURN_IF_ERROR(SeekTo(offset));
  position_ = -1;  // set again below once every byte went through
  const uint8_t* from = reinterpret_cast<const uint8_t*>(in);
  uint8_t* to = reinterpret_cast<uint8_t*>(out);
  // EVP takes an int length, so longer runs go piecewise through scratch, as do calls in place.
  // The scratch may hold plain text and is wiped on each way out.
  if (n <= 0x7fffffff && in != out) {
    int produced = 0;
    if (EVP_EncryptUpdate(&ctx_, to, &produced, from, static_cast<int>(n)) != 1) {
      ClearCipherErrors();
      return Status(kCodeFailure, kCipherUpdateFailed);
    }
    if (produced != n) return Status(kCodeFailure, kCipherUnexpectedLength);
  } else {
    uint8_t scratch[kPiece];
    for (int64_t at = 0; at < n; at += kPiece) {
      const int step = static_cast<int>(std::min(kPiece, n - at));
      int produced = 0;
      if (EVP_EncryptUpdate(&ctx_, scratch, &produced, from + at, step) != 1) {
        SecureZero(scratch, sizeof(scratch));
        ClearCipherErrors();
        return Status(kCodeFailure, kCipherUpdateFailed);
      }
      if (produced != step) {
        SecureZero(scratch, sizeof(scratch));
        return Status(kCodeFailure, kCipherUnexpectedLength);
      }
      memcpy(to + at, scratch, static_cast<size_t>(step));
    }
    SecureZero(scratch, sizeof(scratch));
  }
  position_ = offset + n;
  return Status();
}

Status CtrDecrypter::Transform(int64_t plain_offset, int64_t plain_length, int64_t input_length,
                               const char* in, char* out) {
  if (plain_length > input_length) return Status(kCodeFailure, kCipherInputTooShort);
  return stream_.Apply(plain_offset, plain_length, in, out);
}

StatusOr<int64_t> CtrEncryptor::Transform(int64_t plain_length, const char* in, int64_t capacity,
                                          char* out) {
  if (plain_length > capacity) return Status(kCodeFailure, kCipherInputTooShort);
  // On an error position_ stays put, so the next call starts at the same offset again.
  ZUD_RETURN_IF_ERROR(stream_.Apply(position_, plain_length, in, out));
  position_ += plain_length;
  return plain_length;
}

// Moves forward by `count` from the current position; it is not an absolute offset. Landing
// exactly on the limit is allowed, but no byte can follow.
Status CtrEncryptor::Seek(int64_t count) {
  if (count < 0) return Status(kCodeFailure, kCipherNegativeSeek);
  if (count > CtrKeyStream::kLimit - position_) return Status(kCodeFailure, kCipherOutOfRange);
  ZUD_RETURN_IF_ERROR(stream_.SeekTo(position_ + count));
  position_ += count;
  return Status();
}

}  // namespace zud
