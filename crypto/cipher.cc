#include "crypto/cipher.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "crypto/err.h"
#include "crypto/mem.h"

namespace zud {
namespace {

constexpr char kErrFile[] = "crypto/cipher/cipher";

void PutError(int reason, unsigned line) { ERR_put_error(kErrLibCipher, reason, kErrFile, line); }

}  // namespace

void EVP_CIPHER_CTX_init(EVP_CIPHER_CTX* ctx) { memset(ctx, 0, sizeof(*ctx)); }

int EVP_CIPHER_CTX_cleanup(EVP_CIPHER_CTX* ctx) {
  if (ctx->cipher != nullptr && ctx->cipher->cleanup != nullptr) ctx->cipher->cleanup(ctx);
  if (ctx->cipher_data != nullptr) {
    if (ctx->cipher != nullptr) SecureZero(ctx->cipher_data, ctx->cipher->ctx_size);
    free(ctx->cipher_data);
  }
  SecureZero(ctx, sizeof(*ctx));
  return 1;
}

int EVP_CipherInit_ex(EVP_CIPHER_CTX* ctx, const EVP_CIPHER* cipher, void* engine,
                      const uint8_t* key, const uint8_t* iv, int enc) {
  ctx->encrypt = enc;
  if (cipher != nullptr) {
    if (ctx->cipher != nullptr) {
      EVP_CIPHER_CTX_cleanup(ctx);
      ctx->encrypt = enc;
    }
    ctx->cipher = cipher;
    ctx->cipher_data = nullptr;
    if (cipher->ctx_size != 0) {
      ctx->cipher_data = malloc(cipher->ctx_size);
      if (ctx->cipher_data == nullptr) {
        ctx->cipher = nullptr;
        PutError(kErrReasonMallocFailure, __LINE__);
        return 0;
      }
    }
    ctx->key_len = cipher->key_len;
    ctx->flags = 0;
    if ((cipher->flags & kCipherFlagCtrlInit) != 0 &&
        !EVP_CIPHER_CTX_ctrl(ctx, kCipherCtrlInit, 0, nullptr)) {
      // The method data stays with the context; cleanup frees it.
      ctx->cipher = nullptr;
      free(ctx->cipher_data);
      ctx->cipher_data = nullptr;
      PutError(kCipherReasonInitializationError, __LINE__);
      return 0;
    }
  } else if (ctx->cipher == nullptr) {
    PutError(kCipherReasonNoCipherSet, __LINE__);
    return 0;
  }
  const EVP_CIPHER* method = ctx->cipher;
  if ((method->flags & kCipherFlagCustomIv) == 0) {
    const uint32_t iv_len = method->iv_len <= kCipherMaxIvLength ? method->iv_len
                                                                 : kCipherMaxIvLength;
    switch (method->flags & kCipherModeMask) {
      case kCipherModeStream:
      case kCipherModeEcb:
        break;
      case kCipherModeCfb:
        ctx->num = 0;
        [[fallthrough]];
      case kCipherModeCbc:
        if (iv != nullptr) memcpy(ctx->oiv, iv, iv_len);
        memcpy(ctx->iv, ctx->oiv, iv_len);
        break;
      case kCipherModeOfb:
      case kCipherModeCtr:
        ctx->num = 0;
        if (iv != nullptr) memcpy(ctx->iv, iv, iv_len);
        break;
      default:
        return 0;
    }
  }
  if (key != nullptr || (method->flags & kCipherFlagAlwaysCallInit) != 0) {
    if (!method->init(ctx, key, iv, enc)) return 0;
  }
  ctx->buf_len = 0;
  ctx->final_used = 0;
  ctx->block_mask = static_cast<int32_t>(method->block_size) - 1;
  return 1;
}

int EVP_CIPHER_CTX_ctrl(EVP_CIPHER_CTX* ctx, int type, int arg, void* ptr) {
  if (ctx->cipher == nullptr || ctx->cipher->ctrl == nullptr) {
    PutError(kCipherReasonCtrlNotImplemented, __LINE__);
    return 0;
  }
  const int ret = ctx->cipher->ctrl(ctx, type, arg, ptr);
  if (ret == -1) {
    PutError(kCipherReasonCtrlOperationNotImplemented, __LINE__);
    return 0;
  }
  return ret;
}

int EVP_EncryptUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                      int in_len) {
  const EVP_CIPHER* method = ctx->cipher;
  if (method == nullptr) {
    *out_len = 0;
    PutError(kCipherReasonNoCipherSet, __LINE__);
    return 0;
  }
  if ((method->flags & kCipherFlagCustomCipher) != 0) {
    const int ret = method->cipher(ctx, out, in, in_len < 0 ? 0 : static_cast<size_t>(in_len));
    if (ret < 0) return 0;
    *out_len = ret;
    return 1;
  }
  if (in_len <= 0) {
    *out_len = 0;
    return in_len == 0;
  }
  const int bl = static_cast<int>(method->block_size);
  int i = ctx->buf_len;
  if (i == 0 && (in_len & ctx->block_mask) == 0) {
    if (method->cipher(ctx, out, in, static_cast<size_t>(in_len))) {
      *out_len = in_len;
      return 1;
    }
    *out_len = 0;
    return 0;
  }
  if (bl > kCipherMaxBlockLength || in_len > INT_MAX - bl) {
    // The output count would not fit the signed length.
    *out_len = 0;
    PutError(kCipherReasonTooLarge, __LINE__);
    return 0;
  }
  if (i != 0) {
    if (bl - i > in_len) {
      memcpy(ctx->buf + i, in, static_cast<size_t>(in_len));
      ctx->buf_len += in_len;
      *out_len = 0;
      return 1;
    }
    const int fill = bl - i;
    memcpy(ctx->buf + i, in, static_cast<size_t>(fill));
    if (!method->cipher(ctx, out, ctx->buf, static_cast<size_t>(bl))) return 0;
    in_len -= fill;
    in += fill;
    out += bl;
    *out_len = bl;
  } else {
    *out_len = 0;
  }
  const int rest = in_len & ctx->block_mask;
  const int whole = in_len - rest;
  if (whole > 0) {
    if (!method->cipher(ctx, out, in, static_cast<size_t>(whole))) return 0;
    *out_len += whole;
  }
  if (rest != 0) memcpy(ctx->buf, in + whole, static_cast<size_t>(rest));
  ctx->buf_len = rest;
  return 1;
}

int EVP_DecryptUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                      int in_len) {
  const EVP_CIPHER* method = ctx->cipher;
  if (method == nullptr) {
    *out_len = 0;
    PutError(kCipherReasonNoCipherSet, __LINE__);
    return 0;
  }
  if ((method->flags & kCipherFlagCustomCipher) != 0) {
    const int ret = method->cipher(ctx, out, in, in_len < 0 ? 0 : static_cast<size_t>(in_len));
    if (ret < 0) {
      *out_len = 0;
      return 0;
    }
    *out_len = ret;
    return 1;
  }
  if (in_len <= 0) {
    *out_len = 0;
    return in_len == 0;
  }
  if ((ctx->flags & kCipherCtxFlagNoPadding) != 0) {
    return EVP_EncryptUpdate(ctx, out, out_len, in, in_len);
  }
  const int b = static_cast<int>(method->block_size);
  if (b > kCipherMaxBlockLength) {
    *out_len = 0;
    PutError(kCipherReasonTooLarge, __LINE__);
    return 0;
  }
  bool fix_len = false;
  if (ctx->final_used) {
    memcpy(out, ctx->final, static_cast<size_t>(b));
    out += b;
    fix_len = true;
  }
  if (!EVP_EncryptUpdate(ctx, out, out_len, in, in_len)) return 0;
  // Hold the last whole block back so that a final step can strip padding.
  if (b > 1 && ctx->buf_len == 0 && *out_len >= b) {
    *out_len -= b;
    ctx->final_used = 1;
    memcpy(ctx->final, out + *out_len, static_cast<size_t>(b));
  } else {
    ctx->final_used = 0;
  }
  if (fix_len) *out_len += b;
  return 1;
}

int EVP_CipherUpdate(EVP_CIPHER_CTX* ctx, uint8_t* out, int* out_len, const uint8_t* in,
                     int in_len) {
  return ctx->encrypt ? EVP_EncryptUpdate(ctx, out, out_len, in, in_len)
                      : EVP_DecryptUpdate(ctx, out, out_len, in, in_len);
}

}  // namespace zud
