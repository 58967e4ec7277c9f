/*
 * Dispatches digest calls through the method record stored in the context, which keeps one heap
 * state that init allocates, final wipes but keeps for reuse by the same method, and cleanup
 * frees.
 */
#include "crypto/digest.h"

#include <cstdlib>
#include <cstring>

#include "crypto/err.h"
#include "crypto/mem.h"

namespace zud {
namespace {

constexpr char kErrFile[] = "crypto/digest/digest";

// The size to wipe comes from ctx->digest, so this must run before the method pointer is replaced.
void FreeState(EVP_MD_CTX* ctx) {
  if (ctx->md_data == nullptr) return;
  if (ctx->digest != nullptr) SecureZero(ctx->md_data, ctx->digest->ctx_size);
  free(ctx->md_data);
  ctx->md_data = nullptr;
}

}  // namespace

void EVP_MD_CTX_init(EVP_MD_CTX* ctx) { memset(ctx, 0, sizeof(*ctx)); }

int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, void* engine) {
  if (ctx->digest != type) FreeState(ctx);
  ctx->digest = type;
  // State left from an earlier message with the same method is reused, so it is the method's init
  // that gives it fresh starting values.
  if (ctx->md_data == nullptr && type->ctx_size != 0) {
    ctx->md_data = malloc(type->ctx_size);
    if (ctx->md_data == nullptr) {
      ERR_put_error(kErrLibDigest, kErrReasonMallocFailure, kErrFile, __LINE__);
      return 0;
    }
  }
  type->init(ctx);
  return 1;
}

int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t len) {
  ctx->digest->update(ctx, data, len);
  return 1;
}

int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, uint8_t* out, unsigned* out_size) {
  ctx->digest->final(ctx, out);
  if (out_size != nullptr) *out_size = ctx->digest->md_size;
  SecureZero(ctx->md_data, ctx->digest->ctx_size);
  return 1;
}

int EVP_MD_CTX_cleanup(EVP_MD_CTX* ctx) {
  if (ctx->digest != nullptr && ctx->digest->ctx_size != 0) FreeState(ctx);
  if (ctx->attached_ops != nullptr) ctx->attached_ops->free(ctx->attached);
  memset(ctx, 0, sizeof(*ctx));
  return 1;
}

}  // namespace zud
