/*
 * Feeds the stream data stored by a fake XOR transformer and compares what comes out with the
 * plain text at the same offsets. The cases cover chunk sizes, moves back and forth, the handover
 * to the inner stream on destruction, and misuse of BackUp.
 */
#include "offline/common/io/offset_decrypting_input_stream.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "offline/common/io/compression_oracles.h"
#include "offline/common/io/fake_transformers.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

TEST(OffsetDecryptingInputStreamTest, DeciphersAtAbsoluteOffsets) {
  const std::string plain = SampleData(200000, 4);
  const std::string stored = KeyedXorTransformer::Store(plain, 0, 0);
  // The last size exceeds both the data and the output buffer, so Next has to split one inner
  // chunk.
  for (int chunk : {1, 1000, 1 << 20}) {
    SCOPED_TRACE(chunk);
    ArrayInputStream inner(stored.data(), static_cast<int>(stored.size()), chunk);
    OffsetDecryptingInputStream stream(&inner, std::make_unique<KeyedXorTransformer>(0, 0));
    std::string out;
    const void* data;
    int size;
    while (stream.Next(&data, &size)) {
      EXPECT_LE(size, OffsetDecryptingInputStream::kOutputBufferSize);
      out.append(static_cast<const char*>(data), size);
    }
    EXPECT_EQ(out, plain);
    EXPECT_EQ(stream.ByteCount(), static_cast<int64_t>(plain.size()));
  }
}

TEST(OffsetDecryptingInputStreamTest, BackUpSkipAndHandOverToTheNextReader) {
  const std::string plain = SampleData(5000, 5);
  const std::string stored = KeyedXorTransformer::Store(plain, 0, 0);
  ArrayInputStream inner(stored.data(), static_cast<int>(stored.size()), 1000);
  int last = 0;
  {
    OffsetDecryptingInputStream stream(&inner, std::make_unique<KeyedXorTransformer>(0, 0));
    const void* data;
    int size;
    ASSERT_TRUE(stream.Next(&data, &size));
    ASSERT_EQ(size, 1000);
    // The last 400 of 1000 bytes are returned, so the next call must yield bytes 600 to 999.
    stream.BackUp(400);
    ASSERT_TRUE(stream.Next(&data, &size));
    ASSERT_EQ(size, 400);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), plain.substr(600, 400));
    stream.BackUp(100);
    EXPECT_EQ(stream.ByteCount(), 900);
    // From 900, the skip takes the 100 backed-up bytes, finds the chunk used up, and passes 1500
    // to the inner stream: 900 + 1600 = 2500.
    ASSERT_TRUE(stream.Skip(100 + 1500));
    EXPECT_EQ(stream.ByteCount(), 2500);
    ASSERT_TRUE(stream.Next(&data, &size));
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), plain.substr(2500, size));
    last = size;
    // Left pending at the end of the scope, so the destructor has to return these 200 bytes.
    stream.BackUp(200);
  }
  // The inner stream was given back what was not handed out.
  EXPECT_EQ(inner.ByteCount(), 2500 + last - 200);
}

TEST(OffsetDecryptingInputStreamTest, BackUpTwiceFails) {
  const std::string stored = KeyedXorTransformer::Store("abcdef", 0, 0);
  ArrayInputStream inner(stored.data(), static_cast<int>(stored.size()));
  OffsetDecryptingInputStream stream(&inner, std::make_unique<KeyedXorTransformer>(0, 0));
  const void* data;
  int size;
  ASSERT_TRUE(stream.Next(&data, &size));
  stream.BackUp(1);
  // No Next came in between, so this call fails the stream for good.
  stream.BackUp(1);
  EXPECT_TRUE(stream.failed());
  EXPECT_FALSE(stream.Next(&data, &size));
}

}  // namespace
}  // namespace zud
