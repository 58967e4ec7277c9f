/*
 * Seals and opens AES-128-GCM segments, each under a nonce made of a fixed 8-byte prefix and a
 * 4-byte segment number. GcmSegmentKey holds the cipher context and that nonce, and must be
 * initialised before use. The decrypter computes the number from the plain offset, so segments can
 * be opened in any order. The encryptor counts upwards instead, so its segments must be sealed in
 * file order, and it stops after the last one.
 */
#include "offline/common/io/gcm_segment_cipher.h"

#include <cstring>

#include "crypto/err.h"
#include "crypto/mem.h"
#include "offline/common/io/detail_codes.h"

namespace zud {
namespace {

// The library queues errors per thread; draining them keeps a failure handled here from being
// mistaken for that of a later, unrelated call.
void ClearCipherErrors() {
  while (ERR_get_error() != 0) {
  }
}

// True when the ranges share bytes without starting at the same address.
bool PartlyOverlap(const void* a, int64_t a_length, const void* b, int64_t b_length) {
  const uintptr_t x = reinterpret_cast<uintptr_t>(a);
  const uintptr_t y = reinterpret_cast<uintptr_t>(b);
  // Equal starts are allowed, which permits working in place. Ranges that merely touch don't
  // overlap: 16 bytes at 100 and a range starting at 116 share none.
  if (x == y) return false;
  return x < y + static_cast<uint64_t>(b_length) && y < x + static_cast<uint64_t>(a_length);
}

}  // namespace

GcmSegmentKey::~GcmSegmentKey() { EVP_AEAD_CTX_cleanup(&ctx_); }

Status GcmSegmentKey::Init(const std::string& key, const std::string& nonce_prefix) {
  if (nonce_prefix.size() != kGcmNoncePrefixLength) {
    return Status(kCodeFailure, kCipherGcmBadNoncePrefixLength);
  }
  if (key.size() != kCipherKeyLength) return Status(kCodeFailure, kCipherGcmBadKeyLength);
  uint8_t derived[kCipherKeyLength];
  DeriveCipherKey(key, derived);
  EVP_AEAD_CTX_cleanup(&ctx_);
  const int ok = EVP_AEAD_CTX_init(&ctx_, EVP_aead_aes_128_gcm(), derived, sizeof(derived),
                                   kGcmTagLength, nullptr);
  // The derived key is wiped on success and failure alike, since the stack copy is no longer
  // needed once setup has run.
  SecureZero(derived, sizeof(derived));
  if (ok != 1) {
    ClearCipherErrors();
    return Status(kCodeFailure, kCipherAeadKeySetupFailed);
  }
  memcpy(nonce_, nonce_prefix.data(), kGcmNoncePrefixLength);
  SetSegmentNumber(0);
  return Status();
}

void GcmSegmentKey::SetSegmentNumber(uint32_t n) {
  // Stores the number big-endian in nonce bytes 8 to 11: 258 becomes 0, 0, 1, 2. segment_number()
  // reads it back in the same order.
  for (int i = 0; i < 4; ++i) nonce_[8 + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
}

uint32_t GcmSegmentKey::segment_number() const {
  return (uint32_t{nonce_[8]} << 24) | (uint32_t{nonce_[9]} << 16) | (uint32_t{nonce_[10]} << 8) |
         nonce_[11];
}

Status GcmSegmentDecrypter::Transform(int64_t plain_offset, int64_t plain_length,
                                      int64_t input_length, const char* in, char* out) {
  if (plain_offset < 0) return Status(kCodeFailure, kCipherNegativeOffset);
  if (plain_length < 0) return Status(kCodeFailure, kCipherNegativeLength);
  // Testing for a full tag first keeps the subtraction from going below zero.
  if (input_length < kGcmTagLength || plain_length > input_length - kGcmTagLength) {
    return Status(kCodeFailure, kCipherInputTooShort);
  }
  if (plain_length > kMaxSegment) return Status(kCodeFailure, kCipherOutOfRange);
  if (plain_offset % segment_size_ != 0) return Status(kCodeFailure, kCipherMisalignedOffset);
  if (plain_length > segment_size_) return Status(kCodeFailure, kCipherSegmentTooLong);
  // With 4096-byte segments, plain offset 8192 gives segment 2; an offset of 8200 was already
  // refused as misaligned.
  const int64_t segment = plain_offset / segment_size_;
  // A larger number would be cut to 32 bits and select the nonce of a different segment.
  if (segment > UINT32_MAX) return Status(kCodeFailure, kCipherOutOfRange);
  if (in == nullptr || (out == nullptr && plain_length > 0)) {
    return Status(kCodeFailure, kCipherNoOutput);
  }
  key_.SetSegmentNumber(static_cast<uint32_t>(segment));
  // Only the plain length plus the tag is opened; input beyond that is ignored.
  const int64_t stored = plain_length + kGcmTagLength;
  if (PartlyOverlap(in, stored, out, plain_length)) {
    return Status(kCodeFailure, kCipherOpenFailed);
  }
  size_t opened = 0;
  if (EVP_AEAD_CTX_open(key_.ctx(), reinterpret_cast<uint8_t*>(out), &opened,
                        static_cast<size_t>(plain_length), key_.nonce(), 12,
                        reinterpret_cast<const uint8_t*>(in), static_cast<size_t>(stored),
                        nullptr, 0) != 1) {
    ClearCipherErrors();
    // After a failed tag check the output is wiped, so the caller can't pick up unauthenticated
    // bytes.
    if (plain_length > 0) SecureZero(out, static_cast<size_t>(plain_length));
    return Status(kCodeFailure, kCipherOpenFailed);
  }
  if (opened != static_cast<size_t>(plain_length)) {
    return Status(kCodeFailure, kCipherUnexpectedLength);
  }
  return Status();
}

StatusOr<int64_t> GcmSegmentEncryptor::Transform(int64_t plain_length, const char* in,
                                                 int64_t capacity, char* out) {
  if (finished_) return Status(kCodeFailure, kCipherWriteAfterLastSegment);
  if (plain_length < 0) return Status(kCodeFailure, kCipherNegativeLength);
  if (plain_length > params_.segment_size) return Status(kCodeFailure, kCipherSegmentTooLong);
  if (capacity < kGcmTagLength || plain_length > capacity - kGcmTagLength) {
    return Status(kCodeFailure, kCipherInputTooShort);
  }
  if (out == nullptr || (in == nullptr && plain_length > 0)) {
    return Status(kCodeFailure, kCipherNoOutput);
  }
  const int64_t sealed_length = plain_length + kGcmTagLength;
  size_t sealed = 0;
  if (PartlyOverlap(in, plain_length, out, sealed_length) ||
      EVP_AEAD_CTX_seal(key_.ctx(), reinterpret_cast<uint8_t*>(out), &sealed,
                        static_cast<size_t>(capacity), key_.nonce(), 12,
                        reinterpret_cast<const uint8_t*>(in), static_cast<size_t>(plain_length),
                        nullptr, 0) != 1) {
    ClearCipherErrors();
    SecureZero(out, static_cast<size_t>(sealed_length));
    return Status(kCodeFailure, kCipherSealFailed);
  }
  if (sealed != static_cast<size_t>(sealed_length)) {
    return Status(kCodeFailure, kCipherUnexpectedLength);
  }
  // A segment shorter than the full size, even an empty one, ends the stream. With size 4096,
  // lengths 4096 and 100 succeed and a third call fails.
  if (plain_length < params_.segment_size) finished_ = true;
  const uint32_t n = key_.segment_number();
  // Going past the last number would wrap to 0 and reuse a nonce under the same key, which breaks
  // GCM, so the encryptor finishes instead.
  if (n == UINT32_MAX) {
    finished_ = true;
  } else {
    key_.SetSegmentNumber(n + 1);
  }
  return sealed_length;
}

}  // namespace zud
