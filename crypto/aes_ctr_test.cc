/*
 * Checks counter mode against published vectors and then the generic cipher context it runs in.
 * The counter tests cut the data into updates of various sizes, compare the joined output with
 * that of one pass, and read the context's `iv` to see where the counter stopped. The context
 * tests plug in small method records of their own, which makes buffering, control calls, custom
 * output counts and an unknown mode visible one at a time. Tests that read the error queue drain
 * it first, so that errors left by earlier code are not taken for theirs.
 */
#include "crypto/aes_ctr.h"

#include <cstring>
#include <vector>

#include "crypto/cipher.h"
#include "crypto/cpu_caps.h"
#include "crypto/err.h"
#include "crypto/testing/hex.h"
#include "gtest/gtest.h"

namespace zud {
namespace {

// SP 800-38A F.5.1 (CTR-AES128.Encrypt).
constexpr char kKey[] = "2b7e151628aed2a6abf7158809cf4f3c";
// Ends in FE FF, so four blocks carry from the last byte into the one before it, giving FF 03, but
// stay short of the 32-bit wrap, which has its own test.
constexpr char kCounter[] = "f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff";
constexpr char kPlaintext[] =
    "6bc1bee22e409f96e93d7e117393172a ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef f69f2445df4f9b17ad2b417be66c3710";
constexpr char kCiphertext[] =
    "874d6191b620e3261bef6864990db6ce 9806f66b7970fdff8617187bb9fffdff"
    "5ae4df3edbd5d35e5b4f09020db03eab 1e031dda2fbe03d1792170a0f3009cee";

bool AllZero(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i] != 0) return false;
  }
  return true;
}

// A context set up as the offline data store does: AES-128-CTR in the encrypting direction.
class CtrContext {
 public:
  CtrContext(const std::vector<uint8_t>& key, const std::vector<uint8_t>& counter) {
    EVP_CIPHER_CTX_init(&ctx_);
    // The ASSERT macros return from the enclosing function without a value, so this constructor
    // and `Update` use EXPECT, and a test runs on after a failure here.
    EXPECT_EQ(EVP_CipherInit_ex(&ctx_, EVP_aes_128_ctr(), nullptr, key.data(), counter.data(), 1),
              1);
  }
  ~CtrContext() { EVP_CIPHER_CTX_cleanup(&ctx_); }

  std::vector<uint8_t> Update(const uint8_t* in, size_t n) {
    // The extra byte gives the call a real buffer even for n = 0, where the `data()` of an empty
    // vector may be null.
    std::vector<uint8_t> out(n + 1);
    int out_len = -1;
    EXPECT_EQ(EVP_CipherUpdate(&ctx_, out.data(), &out_len, in, static_cast<int>(n)), 1);
    EXPECT_EQ(out_len, static_cast<int>(n));
    out.resize(n);
    return out;
  }

  EVP_CIPHER_CTX* get() { return &ctx_; }

 private:
  EVP_CIPHER_CTX ctx_;
};

TEST(AesCtrTest, ReproducesSp80038aVectors) {
  CtrContext ctx(Hex(kKey), Hex(kCounter));
  const std::vector<uint8_t> plain = Hex(kPlaintext);
  EXPECT_EQ(ToHex(ctx.Update(plain.data(), plain.size())), ToHex(Hex(kCiphertext)));
  // The counter block has moved on by four blocks.
  EXPECT_EQ(ToHex(ctx.get()->iv, 16), "f0f1f2f3f4f5f6f7f8f9fafbfcfdff03");
}

TEST(AesCtrTest, SplitUpdatesGiveTheSameStream) {
  const std::vector<uint8_t> cipher = Hex(kCiphertext), plain = Hex(kPlaintext);
  // In {1, 30, 1} the 30-byte piece uses up the 15 bytes left of the first key-stream block and
  // then 15 bytes of the second, so the last piece finishes that block exactly.
  const std::vector<std::vector<size_t>> splits = {
      {1, 30, 1}, {15, 1, 16}, {16, 16}, {17, 15, 17, 15}, {0, 64}, {5, 50, 9}, {63, 1}};
  for (const auto& split : splits) {
    CtrContext ctx(Hex(kKey), Hex(kCounter));
    std::vector<uint8_t> out;
    size_t pos = 0;
    for (size_t n : split) {
      // The ciphertext goes in and the plaintext comes out although the context was set up to
      // encrypt: XOR with the same stream undoes itself.
      const std::vector<uint8_t> part = ctx.Update(cipher.data() + pos, n);
      out.insert(out.end(), part.begin(), part.end());
      pos += n;
    }
    // Some splits cover only 32 of the 64 bytes, so the comparison stops at `pos`.
    EXPECT_EQ(ToHex(out), ToHex(plain.data(), pos)) << split.size() << " pieces from " << split[0];
  }
}

TEST(AesCtrTest, CounterWrapCarriesIntoUpperBytes) {
  // A counter block ending in FF FF FF FF: blocks use ...FFFFFFFF, then the upper 96 bits
  // incremented with low word 0, then low word 1.
  const std::vector<uint8_t> key = Hex(kKey);
  const std::vector<uint8_t> start = Hex("000102030405060708090aff ffffffff");
  const std::vector<std::vector<uint8_t>> counters = {
      Hex("000102030405060708090affffffffff"), Hex("000102030405060708090b0000000000"),
      Hex("000102030405060708090b0000000001")};
  AES_KEY table;
  ASSERT_EQ(AES_set_encrypt_key(key.data(), 128, &table), 0);
  std::vector<uint8_t> expected;
  for (const auto& counter : counters) {
    uint8_t block[16];
    // The data below is all zeros, so the expected output is the bare key stream. Encrypting the
    // written-out counter blocks directly keeps it independent of the counter arithmetic under
    // test.
    AES_encrypt(counter.data(), block, &table);
    expected.insert(expected.end(), block, block + 16);
  }
  const std::vector<uint8_t> zeros(48, 0);
  // One update, and the same bytes across updates that end inside and at the wrap.
  for (size_t first : {size_t{48}, size_t{16}, size_t{7}, size_t{20}}) {
    CtrContext ctx(key, start);
    std::vector<uint8_t> out = ctx.Update(zeros.data(), first);
    // With first = 20 the wrap falls inside the first update, which ends 4 bytes into the second
    // block; this one takes the 12 bytes left and then the third block. With first = 48 it is
    // empty.
    const std::vector<uint8_t> rest = ctx.Update(zeros.data(), 48 - first);
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_EQ(ToHex(out), ToHex(expected)) << first;
    EXPECT_EQ(ToHex(ctx.get()->iv, 16), "000102030405060708090b0000000002");
  }
  // An all-ones counter block wraps to all zeros.
  CtrContext ctx(key, Hex("ffffffffffffffffffffffffffffffff"));
  ctx.Update(zeros.data(), 16);
  EXPECT_EQ(ToHex(ctx.get()->iv, 16), "00000000000000000000000000000000");
}

TEST(AesCtrTest, RestartAtByteOffsetByReinitialising) {
  const std::vector<uint8_t> key = Hex(kKey), plain = Hex(kPlaintext);
  const std::vector<uint8_t> nonce = Hex("f0f1f2f3f4f5f6f7f8f9fafb");
  auto counter_for_block = [&](uint32_t block) {
    std::vector<uint8_t> c = nonce;
    // Most significant byte first, as the counter is big-endian: block 2 appends 00 00 00 02.
    for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(block >> (24 - 8 * i)));
    return c;
  };
  CtrContext whole(key, counter_for_block(0));
  const std::vector<uint8_t> all = whole.Update(plain.data(), plain.size());
  for (size_t offset : {size_t{0}, size_t{15}, size_t{16}, size_t{37}, size_t{63}}) {
    CtrContext ctx(key, counter_for_block(0));
    ctx.Update(plain.data(), 3);  // some earlier use of the same context
    // Initialising again has to discard the key-stream block of which 3 bytes are spent, or the
    // new stream would begin with leftovers of the old one.
    ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ctr(), nullptr, key.data(),
                                counter_for_block(static_cast<uint32_t>(offset / 16)).data(), 1),
              1);
    // Whole blocks are skipped through the counter, the rest by encrypting throwaway bytes. Offset
    // 37 starts at counter block 2 and discards 5 bytes.
    const std::vector<uint8_t> skip(offset % 16, 0);
    ctx.Update(skip.data(), skip.size());
    const std::vector<uint8_t> tail = ctx.Update(plain.data() + offset, plain.size() - offset);
    EXPECT_EQ(ToHex(tail), ToHex(all.data() + offset, all.size() - offset)) << offset;
  }
}

TEST(AesCtrTest, UpdateLengths) {
  CtrContext ctx(Hex(kKey), Hex(kCounter));
  uint8_t in[4] = {}, out[4];
  struct Case {
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. The
    // valid length comes last, which shows that the refused calls leave the context usable.
    int len, result, out_len;
  } cases[] = {{0, 1, 0}, {-1, 0, 0}, {-2147483647 - 1, 0, 0}, {4, 1, 4}};
  for (const Case& c : cases) {
    // Starting from 99 shows that the length is written on failure too, as 0.
    int out_len = 99;
    EXPECT_EQ(EVP_EncryptUpdate(ctx.get(), out, &out_len, in, c.len), c.result) << c.len;
    EXPECT_EQ(out_len, c.out_len) << c.len;
    out_len = 99;
    EXPECT_EQ(EVP_DecryptUpdate(ctx.get(), out, &out_len, in, c.len), c.result) << c.len;
    EXPECT_EQ(out_len, c.out_len) << c.len;
  }
}

TEST(AesCtrTest, DecryptionDirectionGivesTheSameStream) {
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  ASSERT_EQ(EVP_CipherInit_ex(&ctx, EVP_aes_128_ctr(), nullptr, Hex(kKey).data(),
                              Hex(kCounter).data(), 0), 1);
  const std::vector<uint8_t> cipher = Hex(kCiphertext);
  std::vector<uint8_t> out(cipher.size());
  int a = 0, b = 0;
  // The 63 bytes that follow are written at offset 1, which fits only if this call puts out its
  // single byte at once. A stream method holds nothing back when decrypting, unlike a block
  // method.
  ASSERT_EQ(EVP_CipherUpdate(&ctx, out.data(), &a, cipher.data(), 1), 1);
  ASSERT_EQ(EVP_CipherUpdate(&ctx, out.data() + 1, &b, cipher.data() + 1, 63), 1);
  EXPECT_EQ(a + b, 64);
  EXPECT_EQ(ToHex(out), ToHex(Hex(kPlaintext)));
  EVP_CIPHER_CTX_cleanup(&ctx);
}

TEST(AesCtrTest, InitWithoutMethodFailsWithNoCipherSet) {
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  while (ERR_get_error() != 0) {
  }
  EXPECT_EQ(EVP_CipherInit_ex(&ctx, nullptr, nullptr, nullptr, nullptr, 1), 0);
  EXPECT_EQ(ERR_get_error(), ErrPackError(kErrLibCipher, kCipherReasonNoCipherSet));
  int out_len = 1;
  uint8_t byte = 0;
  // The failed init has left no method in the context, so an update is refused for the same
  // reason.
  EXPECT_EQ(EVP_EncryptUpdate(&ctx, &byte, &out_len, &byte, 1), 0);
  EXPECT_EQ(ERR_get_error(), ErrPackError(kErrLibCipher, kCipherReasonNoCipherSet));
}

TEST(AesCtrTest, CleanupLeavesContextZeroAndReusable) {
  const std::vector<uint8_t> plain = Hex(kPlaintext);
  CtrContext ctx(Hex(kKey), Hex(kCounter));
  ctx.Update(plain.data(), 5);
  ASSERT_EQ(EVP_CIPHER_CTX_cleanup(ctx.get()), 1);
  // Compares raw bytes, so every field, pointers included, has to be zero. The context is then
  // initialised again without another EVP_CIPHER_CTX_init.
  EXPECT_TRUE(AllZero(ctx.get(), sizeof(EVP_CIPHER_CTX)));
  ASSERT_EQ(EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ctr(), nullptr, Hex(kKey).data(),
                              Hex(kCounter).data(), 1), 1);
  EXPECT_EQ(ToHex(ctx.Update(plain.data(), plain.size())), ToHex(Hex(kCiphertext)));
}

// Method records that exercise the generic context: a block method (ECB over the table AES),
// and methods with control and custom-cipher flags.
struct TestEcbData {
  AES_KEY key;
};
// Ignores the direction and always makes an encryption schedule, so this method runs the forward
// cipher even in a decrypting context.
int TestEcbInit(EVP_CIPHER_CTX* ctx, const uint8_t* key, const uint8_t*, int) {
  return AES_set_encrypt_key(key, 128, &static_cast<TestEcbData*>(ctx->cipher_data)->key) == 0;
}
int TestEcbCipher(EVP_CIPHER_CTX* ctx, uint8_t* out, const uint8_t* in, size_t len) {
  // A context that handed on a partial block would get a failure here, and its update would not
  // pass the test.
  if (len % 16 != 0) return 0;
  for (size_t i = 0; i < len; i += 16) {
    AES_encrypt(in + i, out + i, &static_cast<TestEcbData*>(ctx->cipher_data)->key);
  }
  return 1;
}
const EVP_CIPHER kTestEcb = {1, 16, 16, 0, sizeof(TestEcbData), kCipherModeEcb, nullptr,
                             TestEcbInit, TestEcbCipher, nullptr, nullptr};

TEST(CipherContextTest, BlockMethodBuffersPartialBlocks) {
  const std::vector<uint8_t> key = Hex(kKey), plain = Hex(kPlaintext);
  // SP 800-38A F.1.1 (ECB-AES128.Encrypt).
  const std::vector<uint8_t> expected = Hex(
      "3ad77bb40d7a3660a89ecaf32466ef97 f5d3d58503b9699de785895a96fdbaaf"
      "43b1cd7f598ece23881b00e3ed030688 7b0c785e27e8ad3f8223207104725dd4");
  // With {15, 2, 47} the first piece cannot fill a block, the second completes one and leaves a
  // byte over, and the third adds to that byte to make three more blocks.
  const std::vector<std::vector<int>> splits = {{64}, {1, 63}, {15, 2, 47}, {16, 48}, {33, 31}};
  for (const auto& split : splits) {
    EVP_CIPHER_CTX ctx;
    EVP_CIPHER_CTX_init(&ctx);
    ASSERT_EQ(EVP_CipherInit_ex(&ctx, &kTestEcb, nullptr, key.data(), nullptr, 1), 1);
    std::vector<uint8_t> out(64 + 16);
    int total = 0, pos = 0;
    for (int n : split) {
      int out_len = -1;
      ASSERT_EQ(EVP_EncryptUpdate(&ctx, out.data() + total, &out_len, plain.data() + pos, n), 1);
      EXPECT_EQ((total + out_len) % 16, 0);
      total += out_len;
      pos += n;
    }
    EXPECT_EQ(total, 64);
    EXPECT_EQ(ToHex(out.data(), 64), ToHex(expected)) << split[0];
    EVP_CIPHER_CTX_cleanup(&ctx);
  }
}

TEST(CipherContextTest, BlockDecryptionHoldsBackTheLastBlock) {
  const std::vector<uint8_t> key = Hex(kKey), plain = Hex(kPlaintext);
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  ASSERT_EQ(EVP_CipherInit_ex(&ctx, &kTestEcb, nullptr, key.data(), nullptr, 0), 1);
  std::vector<uint8_t> out(96);
  int out_len = -1;
  // When decrypting, the context cannot know whether a block is the last one, which could carry
  // padding, so it keeps the newest block back: 32 bytes in give 16 out.
  ASSERT_EQ(EVP_DecryptUpdate(&ctx, out.data(), &out_len, plain.data(), 32), 1);
  EXPECT_EQ(out_len, 16);
  EXPECT_EQ(ctx.final_used, 1);
  int more = -1;
  ASSERT_EQ(EVP_DecryptUpdate(&ctx, out.data() + 16, &more, plain.data() + 32, 32), 1);
  EXPECT_EQ(more, 32);  // the held block, then one of the two new ones
  std::vector<uint8_t> direct(64);
  AES_KEY k;
  ASSERT_EQ(AES_set_encrypt_key(key.data(), 128, &k), 0);
  // The reference is made with AES_encrypt because the test method uses the forward cipher in both
  // directions.
  for (int i = 0; i < 64; i += 16) AES_encrypt(plain.data() + i, direct.data() + i, &k);
  EXPECT_EQ(ToHex(out.data(), 48), ToHex(direct.data(), 48));
  // The fourth block waits in `final` already processed, not as input.
  EXPECT_EQ(ToHex(ctx.final, 16), ToHex(direct.data() + 48, 16));
  EVP_CIPHER_CTX_cleanup(&ctx);
}

// The control callback is a plain function pointer and cannot capture the current case, so its
// result passes through this global.
int g_ctrl_result;
int TestCtrl(EVP_CIPHER_CTX*, int, int, void*) { return g_ctrl_result; }
int TestNoopInit(EVP_CIPHER_CTX*, const uint8_t*, const uint8_t*, int) { return 1; }

TEST(CipherContextTest, InitialisationControlFailures) {
  const EVP_CIPHER with_ctrl = {2, 1, 16, 0, 8, kCipherModeStream | kCipherFlagCtrlInit,
                                nullptr, TestNoopInit, TestEcbCipher, nullptr, TestCtrl};
  const EVP_CIPHER without_ctrl = {3, 1, 16, 0, 8, kCipherModeStream | kCipherFlagCtrlInit,
                                   nullptr, TestNoopInit, TestEcbCipher, nullptr, nullptr};
  struct Case {
    const EVP_CIPHER* method;
    int ctrl_result;
    int result;
    // Oldest first, the order in which ERR_get_error hands them out. A control result of -1 or a
    // missing callback queues its own reason ahead of the general one, while 0 queues the general
    // one alone.
    std::vector<int> reasons;
  } cases[] = {
      {&with_ctrl, 1, 1, {}},
      {&with_ctrl, 0, 0, {kCipherReasonInitializationError}},
      {&with_ctrl, -1, 0,
       {kCipherReasonCtrlOperationNotImplemented, kCipherReasonInitializationError}},
      {&without_ctrl, 1, 0, {kCipherReasonCtrlNotImplemented, kCipherReasonInitializationError}},
  };
  const uint8_t key[16] = {};
  for (const Case& c : cases) {
    while (ERR_get_error() != 0) {
    }
    g_ctrl_result = c.ctrl_result;
    EVP_CIPHER_CTX ctx;
    EVP_CIPHER_CTX_init(&ctx);
    EXPECT_EQ(EVP_CipherInit_ex(&ctx, c.method, nullptr, key, nullptr, 1), c.result);
    for (int reason : c.reasons) {
      EXPECT_EQ(ERR_get_error(), ErrPackError(kErrLibCipher, reason)) << c.ctrl_result;
    }
    EXPECT_EQ(ERR_get_error(), 0u);
    // A failed init must also take the method out of the context again.
    EXPECT_EQ(ctx.cipher == nullptr, c.result == 0);
    EVP_CIPHER_CTX_cleanup(&ctx);
  }
}

// Touches no data; only the return value matters. 8 bytes report 4, and 3 bytes report an error.
int TestCustomCipher(EVP_CIPHER_CTX*, uint8_t*, const uint8_t*, size_t len) {
  return len == 3 ? -1 : static_cast<int>(len / 2);
}

TEST(CipherContextTest, CustomCipherReportsItsOwnCount) {
  const EVP_CIPHER custom = {4, 1, 0, 0, 0, kCipherModeStream | kCipherFlagCustomCipher,
                             nullptr, TestNoopInit, TestCustomCipher, nullptr, nullptr};
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  ASSERT_EQ(EVP_CipherInit_ex(&ctx, &custom, nullptr, nullptr, nullptr, 0), 1);
  uint8_t buf[8] = {};
  int out_len = -1;
  // For a method with the custom-cipher flag the output length is the method's return value, not
  // the input length. The negative result for 3 bytes becomes a failed update with length 0.
  EXPECT_EQ(EVP_DecryptUpdate(&ctx, buf, &out_len, buf, 8), 1);
  EXPECT_EQ(out_len, 4);
  EXPECT_EQ(EVP_DecryptUpdate(&ctx, buf, &out_len, buf, 3), 0);
  EXPECT_EQ(out_len, 0);
  EVP_CIPHER_CTX_cleanup(&ctx);
}

TEST(CipherContextTest, UnknownModeFailsWithoutReason) {
  const EVP_CIPHER odd = {5, 1, 16, 0, 0, 9, nullptr, TestNoopInit, TestEcbCipher, nullptr,
                          nullptr};
  while (ERR_get_error() != 0) {
  }
  EVP_CIPHER_CTX ctx;
  EVP_CIPHER_CTX_init(&ctx);
  EXPECT_EQ(EVP_CipherInit_ex(&ctx, &odd, nullptr, nullptr, nullptr, 1), 0);
  // The refusal leaves nothing in the error queue, so callers have to look at the return value to
  // notice it.
  EXPECT_EQ(ERR_get_error(), 0u);
  EVP_CIPHER_CTX_cleanup(&ctx);
}

}  // namespace
}  // namespace zud
