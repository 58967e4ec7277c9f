#include "offline/common/io/block_verifier.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crypto/digest.h"
#include "crypto/sha256.h"
#include "offline/common/io/transforming_input_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

std::string Sha256(const std::string& data) {
  EVP_MD_CTX ctx;
  EVP_MD_CTX_init(&ctx);
  uint8_t digest[kSha256DigestLength];
  EVP_DigestInit_ex(&ctx, EVP_sha256(), nullptr);
  EVP_DigestUpdate(&ctx, data.data(), data.size());
  EVP_DigestFinal_ex(&ctx, digest, nullptr);
  EVP_MD_CTX_cleanup(&ctx);
  return std::string(reinterpret_cast<char*>(digest), sizeof(digest));
}

std::vector<std::string> BlockDigests(const std::string& data, size_t block) {
  std::vector<std::string> digests;
  for (size_t at = 0; at < data.size(); at += block) digests.push_back(Sha256(data.substr(at, block)));
  return digests;
}

std::string Data(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>((i * 131) >> 3));
  return s;
}

TEST(BlockVerifierTest, DigestOfAbcIsTheFipsVector) {
  const std::string expected(
      "\xba\x78\x16\xbf\x8f\x01\xcf\xea\x41\x41\x40\xde\x5d\xae\x22\x23"
      "\xb0\x03\x61\xa3\x96\x17\x7a\x9c\xb4\x10\xff\x61\xf2\x00\x15\xad",
      32);
  EXPECT_EQ(Sha256("abc"), expected);
}

// Reads a whole stream; true when it ended without failing.
bool ReadThrough(const std::string& file, std::unique_ptr<BlockVerifier> verifier,
                 std::string* out) {
  ArrayInputStream inner(file.data(), static_cast<int>(file.size()), 10000);
  CachedBlockInputStream stream(std::move(verifier), &inner);
  const void* data;
  int size;
  while (stream.Next(&data, &size)) out->append(static_cast<const char*>(data), size);
  return !stream.failed();
}

TEST(BlockVerifierTest, StreamsVerifyEveryBlock) {
  const std::string file = Data(65536 + 10);
  const std::vector<std::string> digests = BlockDigests(file, 65536);
  ASSERT_EQ(digests.size(), 2u);
  std::vector<std::string> wrong_last = digests;
  wrong_last[1][31] ^= 1;
  std::vector<std::string> one_short(digests.begin(), digests.begin() + 1);
  std::vector<std::string> one_more = digests;
  one_more.push_back(Sha256("more"));
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> digests;
    bool ok;
  } cases[] = {
      {"two blocks, the second of 10 bytes", file, digests, true},
      {"last digest off by one bit", file, wrong_last, false},
      {"more blocks than digests", file, one_short, false},
      {"file ends before the last listed block", file.substr(0, 65536), digests, false},
      {"file ends one byte short", file.substr(0, file.size() - 1), digests, false},
      {"more digests than blocks", file, one_more, false},
      {"empty file, no digests", "", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(ReadThrough(c.file, std::make_unique<BlockVerifier>(65536, c.digests), &out),
              c.ok);
    if (c.ok) {
      EXPECT_EQ(out, c.file);
    }
  }
}

TEST(BlockVerifierTest, ProcessBlockChecksItsArguments) {
  const std::string block = Data(1000);
  BlockVerifier verifier(65536, BlockDigests(block, 65536));
  const auto* in = reinterpret_cast<const uint8_t*>(block.data());
  struct Case {
    const char* name;
    int64_t offset;
    int64_t output_length;
    int64_t input_length;
    bool null_input;
    bool ok;
  } cases[] = {
      {"good", 0, 1000, 1000, false, true},
      {"misaligned offset", 100, 1000, 1000, false, false},
      {"beyond the digests", 65536, 1000, 1000, false, false},
      {"lengths differ", 0, 999, 1000, false, false},
      {"negative offset", -65536, 1000, 1000, false, false},
      {"longer than a block", 0, 65537, 65537, false, false},
      {"null input", 0, 1000, 1000, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out(66000, '-');
    Status status = verifier.ProcessBlock(c.offset, c.output_length, c.input_length,
                                          c.null_input ? nullptr : in,
                                          reinterpret_cast<uint8_t*>(out.data()));
    EXPECT_EQ(status.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(out.substr(0, 1000), block);
    } else {
      EXPECT_EQ(status.canonical_code(), kCodeFailure);
      EXPECT_EQ(status.logged_code(), 0);
      EXPECT_EQ(out, std::string(66000, '-'));  // nothing written
    }
  }
  EXPECT_EQ(verifier.BlockSize(), 65536);
  EXPECT_EQ(verifier.BlockOverhead(), 0);
}

}  // namespace
}  // namespace zud
