// The pool of temporaries: items of 16 records in a doubly linked list that only grows, and a
// stack of frame start indexes. Records keep their words across frames, so repeated products
// allocate nothing once the pool has grown; the words are wiped when the context is freed.
#include <cstdlib>
#include <cstring>

#include "crypto/bn.h"
#include "crypto/err.h"
#include "crypto/mem.h"

namespace zud {

constexpr int kBnPoolItemSize = 16;
constexpr uint32_t kBnStackFirstSize = 32;

struct BnPoolItem {
  BIGNUM vals[kBnPoolItemSize];
  BnPoolItem* prev;
  BnPoolItem* next;
};

namespace {

constexpr char kErrFile[] = "crypto/bn/ctx";

// used counts the records handed out over the whole list, and current is the item holding the
// latest one. With used = 16 and size = 32, current moves to the second item and its slot 0 is
// returned.
BIGNUM* PoolGet(BN_CTX* ctx) {
  auto& pool = ctx->pool;
  if (pool.used == pool.size) {
    BnPoolItem* item = static_cast<BnPoolItem*>(malloc(sizeof(BnPoolItem)));
    if (item == nullptr) return nullptr;
    for (BIGNUM& v : item->vals) BN_init(&v);
    item->prev = pool.tail;
    item->next = nullptr;
    if (pool.head == nullptr) {
      pool.head = item;
    } else {
      pool.tail->next = item;
    }
    pool.tail = item;
    pool.current = item;
    pool.size += kBnPoolItemSize;
    ++pool.used;
    return &item->vals[0];
  }
  if (pool.used == 0) {
    pool.current = pool.head;
  } else if (pool.used % kBnPoolItemSize == 0) {
    pool.current = pool.current->next;
  }
  return &pool.current->vals[pool.used++ % kBnPoolItemSize];
}

// Steps current back one slot per record. With used = 18 and num = 3, offset goes 1, 0, 15, 14,
// crossing into the previous item once. Releasing everything leaves current null, which is why
// PoolGet restarts from head when used is 0. num must not exceed used.
void PoolRelease(BN_CTX* ctx, uint32_t num) {
  auto& pool = ctx->pool;
  uint32_t offset = (pool.used - 1) % kBnPoolItemSize;
  pool.used -= num;
  while (num-- != 0) {
    if (offset == 0) {
      offset = kBnPoolItemSize - 1;
      pool.current = pool.current->prev;
    } else {
      --offset;
    }
  }
}

bool StackPush(BN_CTX* ctx, uint32_t index) {
  auto& stack = ctx->stack;
  if (stack.depth == stack.size) {
    // Capacity grows 32, 48, 72 and so on; a failed allocation keeps the old stack.
    const uint32_t size = stack.size == 0 ? kBnStackFirstSize : stack.size * 3 / 2;
    uint32_t* indexes = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * size));
    if (indexes == nullptr) return false;
    if (stack.depth != 0) memcpy(indexes, stack.indexes, sizeof(uint32_t) * stack.depth);
    free(stack.indexes);
    stack.indexes = indexes;
    stack.size = size;
  }
  stack.indexes[stack.depth++] = index;
  return true;
}

}  // namespace

BN_CTX* BN_CTX_new() {
  // Zeroed memory is already a valid empty pool and stack.
  BN_CTX* ctx = static_cast<BN_CTX*>(calloc(1, sizeof(BN_CTX)));
  if (ctx == nullptr) ERR_put_error(kErrLibBn, kErrReasonMallocFailure, kErrFile, __LINE__);
  return ctx;
}

void BN_CTX_start(BN_CTX* ctx) {
  if (ctx->err_stack != 0 || ctx->too_many != 0) {
    // A frame opened after a failure is counted, not pushed, so its BN_CTX_end must only lower the
    // count.
    ++ctx->err_stack;
  } else if (!StackPush(ctx, ctx->used)) {
    ERR_put_error(kErrLibBn, kBnReasonTooManyTemporaries, kErrFile, __LINE__);
    ++ctx->err_stack;
  }
}

BIGNUM* BN_CTX_get(BN_CTX* ctx) {
  if (ctx->err_stack != 0 || ctx->too_many != 0) return nullptr;
  BIGNUM* ret = PoolGet(ctx);
  if (ret == nullptr) {
    ctx->too_many = 1;
    ERR_put_error(kErrLibBn, kBnReasonTooManyTemporaries, kErrFile, __LINE__);
    return nullptr;
  }
  // Only the value is reset; d and dmax stay, so the words can be reused.
  ret->top = 0;
  ret->neg = 0;
  ++ctx->used;
  return ret;
}

void BN_CTX_end(BN_CTX* ctx) {
  if (ctx->err_stack != 0) {
    --ctx->err_stack;
    return;
  }
  const uint32_t start = ctx->stack.indexes[--ctx->stack.depth];
  if (start < ctx->used) PoolRelease(ctx, ctx->used - start);
  ctx->used = start;
  // Frames opened after the failure have been unwound through err_stack by now, so the frame that
  // failed is closing and its parent can take temporaries again.
  ctx->too_many = 0;
}

void BN_CTX_free(BN_CTX* ctx) {
  if (ctx == nullptr) return;
  free(ctx->stack.indexes);
  for (BnPoolItem* item = ctx->pool.head; item != nullptr;) {
    for (BIGNUM& v : item->vals) {
      if (v.d != nullptr) {
        // Wipes dmax words, not top, because an earlier, longer value may remain above top.
        SecureZero(v.d, sizeof(BN_ULONG) * static_cast<size_t>(v.dmax));
        BN_free(&v);
      }
    }
    BnPoolItem* next = item->next;
    free(item);
    item = next;
  }
  free(ctx);
}

}  // namespace zud
