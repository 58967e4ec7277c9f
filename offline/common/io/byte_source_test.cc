#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "offline/common/io/byte_source.h"
#include "offline/common/io/byte_source_slice.h"
#include "offline/common/io/cached_byte_source.h"
#include "offline/common/io/decrypting_byte_source.h"
#include "offline/common/io/fake_transformers.h"
#include "offline/common/io/memory_byte_source.h"

namespace zud {
namespace {

class StringByteSource : public ByteSource {
 public:
  explicit StringByteSource(std::string data, int* reads = nullptr)
      : data_(std::move(data)), reads_(reads) {}
  Status Read(int64_t offset, int64_t n, char* buf) override {
    if (reads_ != nullptr) ++*reads_;
    if (offset < 0 || n < 0 || offset + n > static_cast<int64_t>(data_.size())) {
      return Status(kCodeFailure, 0);
    }
    std::memcpy(buf, data_.data() + offset, static_cast<size_t>(n));
    return Status();
  }
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }

 private:
  const std::string data_;
  int* const reads_;
};

std::string BlockText(const std::unique_ptr<MemBlock>& block) {
  return block == nullptr ? "<null>" : std::string(block->data(), block->length());
}

std::string Plain(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

TEST(ByteSourceSliceTest, ReadsInsideItsWindowOnly) {
  ByteSourceSlice slice(std::make_unique<StringByteSource>("0123456789"), 3, 4);
  EXPECT_EQ(slice.Size(), 4);
  char buf[4];
  ASSERT_TRUE(slice.Read(0, 4, buf).ok());
  EXPECT_EQ(std::string(buf, 4), "3456");
  struct Case {
    int64_t offset;
    int64_t n;
    bool ok;
  } cases[] = {{3, 1, true}, {0, 0, true}, {0, 5, false}, {4, 0, false}, {-1, 1, false},
               {1, -1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(slice.Read(c.offset, c.n, buf).ok(), c.ok) << c.offset << "," << c.n;
  }
}

TEST(ByteSourceTest, ReadRangeChecksBoundsBeforeReading) {
  int reads = 0;
  StringByteSource source("0123456789", &reads);
  ByteSourceSlice slice(std::make_unique<StringByteSource>("0123456789"), 2, 6);
  struct Case {
    int64_t offset;
    int64_t n;
    const char* whole;  // ReadRange of the source
    const char* window;  // ReadRange of the slice
  } cases[] = {
      {0, 10, "0123456789", "<null>"}, {9, 1, "9", "<null>"},     {2, 3, "234", "456"},
      {5, 1, "5", "7"},                {0, 0, "", ""},            {10, 0, "<null>", "<null>"},
      {0, 11, "<null>", "<null>"},     {-1, 1, "<null>", "<null>"}, {3, -1, "<null>", "<null>"},
      {0, int64_t{1} << 62, "<null>", "<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "," << c.n);
    EXPECT_EQ(BlockText(source.ReadRange(c.offset, c.n)), c.whole);
    EXPECT_EQ(BlockText(slice.ReadRange(c.offset, c.n)), c.window);
  }
  EXPECT_EQ(reads, 5);  // only the ranges in bounds were read
}

TEST(MemoryByteSourceTest, ReadsAndViewsInsideTheBlockOnly) {
  auto source = MemoryByteSource::FromString("0123456789");
  char buf[16] = {};
  struct Case {
    int64_t offset;
    int64_t n;
    bool ok;
  };
  for (const Case& c : {Case{0, 0, true}, Case{0, 10, true}, Case{9, 1, true}, Case{10, 0, false},
                        Case{9, 2, false}, Case{-1, 1, false}, Case{2, -1, false},
                        Case{1, INT64_MAX, false}}) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(source->Read(c.offset, c.n, buf).ok(), c.ok);
    EXPECT_EQ(source->ReadRange(c.offset, c.n) != nullptr, c.ok);
  }
  EXPECT_FALSE(source->Read(0, 1, nullptr).ok());
  std::unique_ptr<MemBlock> view = source->ReadRange(2, 3);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(std::string(view->data(), view->length()), "234");
  ASSERT_TRUE(source->Read(4, 3, buf).ok());
  EXPECT_EQ(std::string(buf, 3), "456");
  EXPECT_FALSE(MemoryByteSource::FromString("")->Read(0, 0, buf).ok());
}

TEST(CachedByteSourceTest, ServesRepeatedRangesFromTheCache) {
  BlockCacheState cache(1000);
  int reads_a = 0;
  int reads_b = 0;
  CachedByteSource a(&cache, std::make_unique<StringByteSource>("aaaaaaaaaa", &reads_a));
  CachedByteSource b(&cache, std::make_unique<StringByteSource>("bbbbbbbbbb", &reads_b));
  char buf[10];
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(a.Read(2, 5, buf).ok());
    EXPECT_EQ(std::string(buf, 5), "aaaaa");
    ASSERT_TRUE(b.Read(2, 5, buf).ok());  // the same range of another source is its own entry
    EXPECT_EQ(std::string(buf, 5), "bbbbb");
  }
  EXPECT_EQ(reads_a, 1);
  EXPECT_EQ(reads_b, 1);
  {
    std::unique_ptr<MemBlock> pinned = a.ReadRange(0, 10);
    EXPECT_EQ(BlockText(pinned), "aaaaaaaaaa");
    EXPECT_EQ(reads_a, 2);
  }
  EXPECT_EQ(a.Size(), 10);
  EXPECT_FALSE(a.Read(5, 6, buf).ok());  // past the end: nothing cached
  EXPECT_FALSE(a.Read(0, 1, nullptr).ok());
  EXPECT_EQ(a.ReadRange(-1, 2), nullptr);
}

// In block mode every range comes from the aligned blocks it overlaps, each read from the
// inner source once: ranges inside a block, across blocks, into the short last block, and the
// edges (empty, the whole source, one byte past the end).
TEST(CachedByteSourceTest, ServesRangesFromAlignedBlocksReadOnce) {
  BlockCacheState cache(1000);
  int reads = 0;
  const std::string data = "0123456789abcdefghijklmnopqrstuvwxyz";  // 36 bytes: 4 blocks of 10
  CachedByteSource source(&cache, std::make_unique<StringByteSource>(data, &reads), 10);
  struct Case {
    int64_t offset;
    int64_t n;
    int reads_after;
  };
  const Case cases[] = {{2, 5, 1},   {12, 3, 2},  {0, 10, 2},  {5, 20, 3}, {18, 18, 4},
                        {35, 1, 4},  {0, 36, 4},  {10, 0, 4},  {36, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::unique_ptr<MemBlock> block = source.ReadRange(c.offset, c.n);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(BlockText(block), data.substr(c.offset, c.n));
    EXPECT_EQ(reads, c.reads_after);
  }
  char buf[8];
  ASSERT_TRUE(source.Read(28, 8, buf).ok());
  EXPECT_EQ(std::string(buf, 8), "stuvwxyz");
  EXPECT_EQ(source.ReadRange(30, 7), nullptr);
  EXPECT_EQ(source.ReadRange(37, 0), nullptr);
  EXPECT_EQ(source.ReadRange(-1, 2), nullptr);
  EXPECT_EQ(reads, 4);
}

TEST(DecryptingByteSourceTest, PlainSizeFromStoredSize) {
  struct Case {
    int64_t stored;
    int64_t plain;
  } cases[] = {
      {0, 0}, {1, -15}, {17, 1}, {116, 100}, {117, 85}, {133, 101}, {232, 200}, {233, 185},
  };
  for (const Case& c : cases) {
    DecryptingByteSource source(std::make_unique<StringByteSource>(std::string(c.stored, 'x')),
                                std::make_unique<KeyedXorTransformer>(100, 16));
    EXPECT_EQ(source.Size(), c.plain) << c.stored;
    char buf[1];
    if (c.plain <= 0) {
      EXPECT_FALSE(source.Read(0, 1, buf).ok());
    }
  }
}

TEST(DecryptingByteSourceTest, ReadsAnyRangeAcrossSegments) {
  const std::string plain = Plain(1050);
  const std::string stored = KeyedXorTransformer::Store(plain, 100, 16);
  int calls = 0;
  DecryptingByteSource source(std::make_unique<StringByteSource>(stored),
                              std::make_unique<KeyedXorTransformer>(100, 16, &calls));
  ASSERT_EQ(source.Size(), 1050);
  struct Case {
    int64_t offset;
    int64_t n;
    int segments;
  } cases[] = {{0, 1050, 11}, {0, 1, 1}, {99, 2, 2}, {100, 100, 1}, {1049, 1, 1}, {250, 600, 7},
               {1000, 50, 1}, {10, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << "," << c.n);
    std::string out(static_cast<size_t>(c.n), '\0');
    calls = 0;
    ASSERT_TRUE(source.Read(c.offset, c.n, out.data()).ok());
    EXPECT_EQ(out, plain.substr(static_cast<size_t>(c.offset), static_cast<size_t>(c.n)));
    EXPECT_EQ(calls, c.segments);
  }
  EXPECT_EQ(BlockText(source.ReadRange(95, 10)), plain.substr(95, 10));
  char buf[2];
  EXPECT_FALSE(source.Read(1049, 2, buf).ok());
  EXPECT_FALSE(source.Read(-1, 1, buf).ok());
  EXPECT_FALSE(source.Read(0, 1, nullptr).ok());
}

TEST(DecryptingByteSourceTest, PassesOnTheDecrypterError) {
  std::string stored = KeyedXorTransformer::Store(Plain(300), 100, 16);
  stored[116 + 100] ^= 1;  // the second segment's trailer
  auto source = WrapDecryptingStream(std::make_unique<KeyedXorTransformer>(100, 16),
                                     std::make_unique<StringByteSource>(stored));
  char buf[300];
  EXPECT_TRUE(source->Read(0, 100, buf).ok());
  Status status = source->Read(50, 100, buf);
  EXPECT_EQ(status.canonical_code(), kCodeFailure);
  EXPECT_EQ(status.logged_code(), kFakeErrorCode);
}

TEST(OffsetDecryptingByteSourceTest, DeciphersAtTheReadOffset) {
  const std::string plain = Plain(500);
  auto source = WrapDecryptingStream(
      std::make_unique<KeyedXorTransformer>(0, 0),
      std::make_unique<StringByteSource>(KeyedXorTransformer::Store(plain, 0, 0)));
  EXPECT_EQ(source->Size(), 500);
  char buf[123];
  ASSERT_TRUE(source->Read(377, 123, buf).ok());
  EXPECT_EQ(std::string(buf, 123), plain.substr(377));
  EXPECT_EQ(BlockText(source->ReadRange(400, 100)), plain.substr(400));
  EXPECT_EQ(source->ReadRange(400, 101), nullptr);
  EXPECT_FALSE(source->Read(378, 123, buf).ok());
}

}  // namespace
}  // namespace zud
