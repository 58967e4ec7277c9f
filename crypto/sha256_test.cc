/*
 * Checks SHA-256 against known digests and checks that the result does not depend on how a message
 * is split into updates. The comparison tests go through Digest, which runs a full init, update
 * and final cycle on a fresh context. Other tests read or set the SHA256_CTX behind the context,
 * or call the two compression functions directly.
 */
#include "crypto/sha256.h"

#include <string>
#include <vector>

#include "crypto/cpu_caps.h"
#include "crypto/digest.h"
#include "crypto/testing/hex.h"
#include "gtest/gtest.h"

namespace zud {
namespace {

// Feeds the message in pieces whose sizes are taken from the list in turn, starting over at its
// end, with the last piece cut to what is left. Without a list it makes one update, and for an
// empty message none. The list must hold a nonzero size, or pos never advances.
std::string Digest(const std::string& message, const std::vector<size_t>& pieces = {}) {
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  EXPECT_EQ(EVP_DigestInit_ex(&ctx, EVP_sha256(), nullptr), 1);
  size_t pos = 0;
  for (size_t i = 0; pos < message.size(); ++i) {
    const size_t n = pieces.empty() ? message.size() : std::min(pieces[i % pieces.size()],
                                                                 message.size() - pos);
    EXPECT_EQ(EVP_DigestUpdate(&ctx, message.data() + pos, n), 1);
    pos += n;
  }
  uint8_t out[kSha256DigestLength];
  unsigned size = 0;
  EXPECT_EQ(EVP_DigestFinal_ex(&ctx, out, &size), 1);
  EXPECT_EQ(size, 32u);
  EVP_MD_CTX_cleanup(&ctx);
  return ToHex(out, sizeof(out));
}

std::string Repeat(const std::string& s, size_t times) {
  std::string r;
  for (size_t i = 0; i < times; ++i) r += s;
  return r;
}

// Built from a range rather than a C string, so zero bytes would not end the message early.
std::string Bytes(const char* hex) {
  const std::vector<uint8_t> v = Hex(hex);
  return std::string(v.begin(), v.end());
}

// FIPS 180-4 examples, CAVP short messages, and the longer messages of RFC 6234.
struct Vector {
  std::string message;
  const char* digest;
};
// Built once and shared by the tests. FinalZeroesTheStateAndCleanupEmptiesTheContext picks entries
// 0 and 3 by index, so new vectors belong at the end.
const std::vector<Vector>& Vectors() {
  static const std::vector<Vector> vectors = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {Bytes("d3"), "28969cdfa74a12c82f3bad960b0b000aca2ac329deea5c2328ebc6f2ba9802c1"},
      {Bytes("11af"), "5ca7133fa735326081558ac312c620eeca9970d1e70a4b95533d956f072d1f98"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the first padding block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {Repeat("01234567", 80), "594847328451bdfa85056225462cc1d867d877fb388df0ce35f25ab5562bfbb5"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  return vectors;
}

TEST(Sha256Test, PublishedVectors) {
  for (const Vector& v : Vectors()) EXPECT_EQ(Digest(v.message), v.digest) << v.message.size();
}

TEST(Sha256Test, SplitUpdatesGiveTheSameDigest) {
  std::string message;
  // The bytes change from block to block, so a block skipped or taken twice would alter the
  // digest.
  for (int i = 0; i < 1000; ++i) message += static_cast<char>(i * 31 + 7);
  const std::string whole = Digest(message);
  // The sizes reach the different paths of sha256_update: 64 never buffers, 65 leaves a remainder
  // that grows by one byte each time, and 55 then 9 fills the buffer exactly.
  for (const std::vector<size_t>& pieces :
       std::vector<std::vector<size_t>>{{1}, {63}, {64}, {65}, {1, 63, 64, 65}, {55, 9}}) {
    EXPECT_EQ(Digest(message, pieces), whole) << pieces[0];
  }
  for (const Vector& v : Vectors()) EXPECT_EQ(Digest(v.message, {7, 64, 129}), v.digest);
}

// Around the padding boundary the message length decides between one and two final blocks;
// the state after final must not depend on how the message was fed.
TEST(Sha256Test, PaddingBoundaryLengths) {
  // 55 and 119 are the longest messages that leave room for the padding in their last block; 56
  // and 120 are the first that need another.
  for (size_t len : {size_t{55}, size_t{56}, size_t{63}, size_t{64}, size_t{119}, size_t{120}}) {
    const std::string message(len, 'x');
    EXPECT_EQ(Digest(message), Digest(message, {1})) << len;
    EXPECT_EQ(Digest(message), Digest(message, {len - 1})) << len;
  }
  EXPECT_NE(Digest(std::string(55, 'x')), Digest(std::string(56, 'x')));
}

#if defined(__aarch64__)
TEST(Sha256Test, InstructionAndScalarCompressionAgree) {
  // Executing the instructions on a processor without them would fault, so the capability is
  // checked before the direct call.
  if ((crypto_cpu_caps & kCpuCapSha256) == 0) GTEST_SKIP() << "no SHA-256 instructions";
  std::vector<uint8_t> data(64 * 5);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 13 + 1);
  for (size_t blocks = 1; blocks <= 5; ++blocks) {
    // Both start from the same arbitrary state. Running 1 to 5 blocks also compares how the state
    // is carried from one block to the next.
    uint32_t a[8] = {1, 2, 3, 4, 5, 6, 7, 8}, b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    sha256_internal::BlockDataOrderScalar(a, data.data(), blocks);
    sha256_internal::BlockDataOrderHw(b, data.data(), blocks);
    EXPECT_EQ(std::vector<uint32_t>(a, a + 8), std::vector<uint32_t>(b, b + 8)) << blocks;
  }
}
#endif

TEST(Sha256Test, BitCountCarriesIntoHighWord) {
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  ASSERT_EQ(EVP_DigestInit_ex(&ctx, EVP_sha256(), nullptr), 1);
  // Setting the counter directly reaches the carry without hashing 512 MiB.
  SHA256_CTX* state = static_cast<SHA256_CTX*>(ctx.md_data);
  state->Nl = 0xFFFFFFF8u;  // 2^32 - 8 bits already counted
  const uint8_t byte = 0;
  EVP_DigestUpdate(&ctx, &byte, 1);
  EXPECT_EQ(state->Nl, 0u);
  EXPECT_EQ(state->Nh, 1u);
  // 2^32 - 16 bits plus the 16 bits of two bytes wraps to 0 again, and the high word goes from 1
  // to 2.
  state->Nl = 0xFFFFFFF0u;
  const uint8_t two[2] = {};
  EVP_DigestUpdate(&ctx, two, 2);
  EXPECT_EQ(state->Nl, 0u);
  EXPECT_EQ(state->Nh, 2u);
  EVP_MD_CTX_cleanup(&ctx);
}

TEST(Sha256Test, FinalZeroesTheStateAndCleanupEmptiesTheContext) {
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  ASSERT_EQ(EVP_DigestInit_ex(&ctx, EVP_sha256(), nullptr), 1);
  EVP_DigestUpdate(&ctx, "abc", 3);
  uint8_t out[32];
  EVP_DigestFinal_ex(&ctx, out, nullptr);
  EXPECT_EQ(ToHex(out, 32), Vectors()[3].digest);
  const uint8_t* state = static_cast<const uint8_t*>(ctx.md_data);
  // sha256_final itself clears only the buffer and num, so this also covers the wiping of the hash
  // words and lengths done around it.
  for (size_t i = 0; i < sizeof(SHA256_CTX); ++i) ASSERT_EQ(state[i], 0) << i;
  // A new init on the same context starts over.
  ASSERT_EQ(EVP_DigestInit_ex(&ctx, EVP_sha256(), nullptr), 1);
  EVP_DigestFinal_ex(&ctx, out, nullptr);
  EXPECT_EQ(ToHex(out, 32), Vectors()[0].digest);
  EVP_MD_CTX_cleanup(&ctx);
  EXPECT_EQ(ctx.digest, nullptr);
  EXPECT_EQ(ctx.md_data, nullptr);
}

}  // namespace
}  // namespace zud
