#include "offline/common/io/block_verifier.h"

#include <cstring>

#include "crypto/digest.h"
#include "crypto/sha256.h"

namespace zud {
namespace {

// SHA-256 of data[0, n); false when the digest state cannot be allocated. The context's state
// is wiped when it is released.
bool Sha256(const uint8_t* data, size_t n, uint8_t* digest) {
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  const bool ok = EVP_DigestInit_ex(&ctx, EVP_sha256(), nullptr) == 1 &&
                  EVP_DigestUpdate(&ctx, data, n) == 1 &&
                  EVP_DigestFinal_ex(&ctx, digest, nullptr) == 1;
  EVP_MD_CTX_cleanup(&ctx);
  return ok;
}

}  // namespace

Status BlockVerifier::ProcessBlock(int64_t offset, int64_t output_length, int64_t input_length,
                                   const uint8_t* input, uint8_t* output) {
  if (input == nullptr || output == nullptr) return Status(kCodeFailure, 0);
  if (offset < 0 || output_length < 0 || input_length != output_length) {
    return Status(kCodeFailure, 0);
  }
  if (block_size_ < 1 || offset % block_size_ != 0 || output_length > block_size_) {
    return Status(kCodeFailure, 0);
  }
  uint8_t digest[kSha256DigestLength];
  if (!Sha256(input, static_cast<size_t>(input_length), digest)) return Status(kCodeFailure, 0);
  const int64_t index = offset / block_size_;
  if (index >= static_cast<int64_t>(block_digests_.size())) return Status(kCodeFailure, 0);
  const std::string& expected = block_digests_[static_cast<size_t>(index)];
  if (expected.size() != sizeof(digest) ||
      std::memcmp(expected.data(), digest, sizeof(digest)) != 0) {
    return Status(kCodeFailure, 0);
  }
  if (output != input) std::memcpy(output, input, static_cast<size_t>(input_length));
  return Status();
}

Status BlockVerifier::Transform(int64_t plain_offset, int64_t plain_length,
                                int64_t input_length, const char* in, char* out) {
  return ProcessBlock(plain_offset, plain_length, input_length,
                      reinterpret_cast<const uint8_t*>(in), reinterpret_cast<uint8_t*>(out));
}

Status BlockVerifier::AtEndOfStream(int64_t plain_length) {
  if (block_size_ < 1 || plain_length < 0) return Status(kCodeFailure, 0);
  const int64_t blocks = (plain_length + block_size_ - 1) / block_size_;
  if (blocks != static_cast<int64_t>(block_digests_.size())) return Status(kCodeFailure, 0);
  return Status();
}

}  // namespace zud
