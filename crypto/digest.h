// Message-digest contexts: a method record (`EVP_MD`) and a context that owns the method's
// state. The library's one method is SHA-256 (`EVP_sha256`, in sha256.h).
//
// A context goes from empty (all fields null) through `EVP_DigestInit_ex`, any number of
// updates and one `EVP_DigestFinal_ex`, after which its state is zero and a new init is needed.
// A context is used by one thread at a time; method records are constant and shared.
#ifndef ZUD_CRYPTO_DIGEST_H_
#define ZUD_CRYPTO_DIGEST_H_

#include <cstddef>
#include <cstdint>

namespace zud {

struct EVP_MD_CTX;

struct EVP_MD {
  int32_t type;
  uint32_t md_size;  // output bytes
  uint32_t flags;
  void (*init)(EVP_MD_CTX* ctx);
  void (*update)(EVP_MD_CTX* ctx, const void* data, size_t len);
  void (*final)(EVP_MD_CTX* ctx, uint8_t* out);
  uint32_t block_size;
  uint32_t ctx_size;  // bytes of method state the context allocates
};

// Operations of an object attached to a context; none is attached in this library.
struct EvpMdCtxAttachedOps {
  void (*free)(void* attached);
};

struct EVP_MD_CTX {
  const EVP_MD* digest;
  void* md_data;  // owned, digest->ctx_size bytes
  void* attached;
  const EvpMdCtxAttachedOps* attached_ops;
};

// Zeroes every field: the empty context.
void EVP_MD_CTX_init(EVP_MD_CTX* ctx);

// Sets the method, allocates its state and runs its init. 1; 0 with (29, 65) when the state
// cannot be allocated (the method stays set and the state null, so cleanup is safe). A context
// that already holds a state of another method has it wiped and freed first.
int EVP_DigestInit_ex(EVP_MD_CTX* ctx, const EVP_MD* type, void* engine);

// Absorbs `len` bytes. Returns 1.
int EVP_DigestUpdate(EVP_MD_CTX* ctx, const void* data, size_t len);

// Writes the method's md_size bytes to `out` (and their count to `out_size` when not null),
// then zeroes the state. Returns 1.
int EVP_DigestFinal_ex(EVP_MD_CTX* ctx, uint8_t* out, unsigned* out_size);

// Wipes and frees the state, then releases an attached object. Returns 1.
int EVP_MD_CTX_cleanup(EVP_MD_CTX* ctx);

}  // namespace zud

#endif  // ZUD_CRYPTO_DIGEST_H_
