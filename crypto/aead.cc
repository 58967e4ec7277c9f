/*
 * Method-independent front end for authenticated encryption: it makes the checks common to all
 * methods, then calls through the function pointers of the method record held in the context. A
 * null method pointer marks an empty context, which seal and open reject and cleanup ignores.
 * Failures in seal and open all leave through one helper that clears the output.
 */
#include "crypto/aead.h"

#include <cstring>

#include "crypto/err.h"

namespace zud {
namespace {

constexpr char kErrFile[] = "crypto/cipher/aead";

// The line is a parameter so that __LINE__ expands at the failing check rather than in this
// helper.
void PutError(int reason, unsigned line) { ERR_put_error(kErrLibCipher, reason, kErrFile, line); }

// True when the buffers share a byte without starting at the same address.
bool OverlapsDifferently(const uint8_t* in, size_t in_len, const uint8_t* out, size_t out_len) {
  if (in == out) return false;
  // Compared as integers, since ordering pointers into unrelated buffers is unspecified in C++.
  const uintptr_t i = reinterpret_cast<uintptr_t>(in), o = reinterpret_cast<uintptr_t>(out);
  // Both ranges are half-open, so buffers that merely touch do not overlap: 16 bytes at 100 and an
  // output at 116 give false.
  return i < o + out_len && o < i + in_len;
}

// Returns 0 so that callers can fail in one statement. For an in-place call this also wipes the
// input, up to max_out_len bytes.
int Fail(uint8_t* out, size_t* out_len, size_t max_out_len) {
  if (out != nullptr && max_out_len != 0) memset(out, 0, max_out_len);
  *out_len = 0;
  return 0;
}

}  // namespace

int EVP_AEAD_CTX_init(EVP_AEAD_CTX* ctx, const EVP_AEAD* aead, const uint8_t* key,
                      size_t key_len, size_t tag_len, void* engine) {
  if (key_len != aead->key_len) {
    PutError(kCipherReasonUnsupportedKeySize, __LINE__);
    ctx->aead = nullptr;
    return 0;
  }
  // Set before the call so that the method's init can already reach its record through ctx.
  ctx->aead = aead;
  if (!aead->init(ctx, key, key_len, tag_len)) {
    ctx->aead = nullptr;
    return 0;
  }
  return 1;
}

int EVP_AEAD_CTX_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len) {
  if (ctx->aead == nullptr) {
    PutError(kCipherReasonNoCipherSet, __LINE__);
    return Fail(out, out_len, max_out_len);
  }
  const size_t overhead = ctx->aead->overhead;
  // The unsigned sum is smaller than in_len only if it wrapped: SIZE_MAX - 3 plus 16 gives 12.
  if (in_len + overhead < in_len) {
    PutError(kCipherReasonTooLarge, __LINE__);
    return Fail(out, out_len, max_out_len);
  }
  // Tests the whole capacity, not just the bytes that sealing would produce.
  if (OverlapsDifferently(in, in_len, out, max_out_len)) {
    PutError(kCipherReasonOutputAliasesInput, __LINE__);
    return Fail(out, out_len, max_out_len);
  }
  // Nonce length and output room are not checked here; they are left to the method.
  if (!ctx->aead->seal(ctx, out, out_len, max_out_len, nonce, nonce_len, in, in_len, ad,
                       ad_len)) {
    return Fail(out, out_len, max_out_len);
  }
  return 1;
}

int EVP_AEAD_CTX_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len,
                      size_t max_out_len, const uint8_t* nonce, size_t nonce_len,
                      const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len) {
  if (ctx->aead == nullptr) {
    PutError(kCipherReasonNoCipherSet, __LINE__);
    return Fail(out, out_len, max_out_len);
  }
  if (OverlapsDifferently(in, in_len, out, max_out_len)) {
    PutError(kCipherReasonOutputAliasesInput, __LINE__);
    return Fail(out, out_len, max_out_len);
  }
  if (!ctx->aead->open(ctx, out, out_len, max_out_len, nonce, nonce_len, in, in_len, ad,
                       ad_len)) {
    return Fail(out, out_len, max_out_len);
  }
  return 1;
}

void EVP_AEAD_CTX_cleanup(EVP_AEAD_CTX* ctx) {
  if (ctx->aead == nullptr) return;
  ctx->aead->cleanup(ctx);
  // Cleared last, since the call above goes through this pointer; a repeated cleanup then returns
  // early.
  ctx->aead = nullptr;
}

}  // namespace zud
