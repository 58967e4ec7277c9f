#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "offline/common/io/byte_source.h"
#include "offline/common/io/byte_source_slice.h"
#include "offline/common/io/decrypting_byte_source.h"
#include "offline/common/io/fake_transformers.h"

namespace zud {
namespace {

class StringByteSource : public ByteSource {
 public:
  explicit StringByteSource(std::string data) : data_(std::move(data)) {}
  Status Read(int64_t offset, int64_t n, char* buf) override {
    if (offset < 0 || n < 0 || offset + n > static_cast<int64_t>(data_.size())) {
      return Status(kCodeFailure, 0);
    }
    std::memcpy(buf, data_.data() + offset, static_cast<size_t>(n));
    return Status();
  }
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }

 private:
  const std::string data_;
};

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
  EXPECT_FALSE(source->Read(378, 123, buf).ok());
}

}  // namespace
}  // namespace zud
