/*
 * Runs the stream over data stored by KeyedXorTransformer and compares what comes out with the
 * plain bytes, for several block sizes, overheads and inner chunk sizes. Further tests check which
 * blocks a skip leaves untransformed, where a skip beyond the end leaves the position, and which
 * misuse or bad input fails the stream. ReadAll reads until Next refuses, so the step at the end
 * of the stream runs as well.
 */
#include "offline/common/io/transforming_input_stream.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "offline/common/io/compression_oracles.h"
#include "offline/common/io/fake_transformers.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

std::string ReadAll(ZeroCopyInputStream* stream) {
  std::string out;
  const void* data;
  int size;
  while (stream->Next(&data, &size)) out.append(static_cast<const char*>(data), size);
  return out;
}

TEST(TransformingInputStreamTest, TransformsEveryBlockAtItsOffset) {
  const std::string plain = SampleData(10000, 1);
  struct Case {
    int32_t segment;
    int overhead;
    int inner_chunk;
  } cases[] = {{1000, 0, 1}, {1000, 16, 333}, {4096, 4, 100000}, {1, 1, 7}, {10000, 16, 64},
               {0, 0, 5000}};
  // The cases range from 10000 blocks of one plain byte to a single block. A segment of 0 makes
  // the stream use 0x10000, which also takes the 10000 bytes as one block.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.segment << "/" << c.overhead << "/" << c.inner_chunk);
    const std::string stored = KeyedXorTransformer::Store(plain, c.segment, c.overhead);
    ArrayInputStream inner(stored.data(), static_cast<int>(stored.size()), c.inner_chunk);
    int64_t ended_at = -1;
    TransformingInputStream stream(
        std::make_unique<KeyedXorTransformer>(c.segment, c.overhead, nullptr, &ended_at), &inner);
    EXPECT_EQ(ReadAll(&stream), plain);
    EXPECT_FALSE(stream.failed());
    EXPECT_EQ(stream.ByteCount(), static_cast<int64_t>(plain.size()));
    EXPECT_EQ(ended_at, static_cast<int64_t>(plain.size()));
  }
}

TEST(TransformingInputStreamTest, SkipPassesOverBlocksWithoutTransforming) {
  const std::string plain = SampleData(10000, 2);
  const std::string stored = KeyedXorTransformer::Store(plain, 1000, 16);
  ArrayInputStream inner(stored.data(), static_cast<int>(stored.size()));
  int calls = 0;
  TransformingInputStream stream(std::make_unique<KeyedXorTransformer>(1000, 16, &calls),
                                 &inner);
  const void* data;
  int size;
  ASSERT_TRUE(stream.Next(&data, &size));
  ASSERT_EQ(size, 1000);
  stream.BackUp(300);
  ASSERT_TRUE(stream.Skip(300 + 3500));  // the backed-up tail, three blocks, half a block
  EXPECT_EQ(calls, 2);                   // the first block and the one Skip ends in
  // 700 bytes stayed consumed after the BackUp, and 3800 were skipped.
  EXPECT_EQ(stream.ByteCount(), 4500);
  ASSERT_TRUE(stream.Next(&data, &size));
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), plain.substr(4500, 500));
  // The stream stands at 5000, so five blocks are left where six are asked for. The sixth skip of
  // the inner stream fails, and the position comes from the stored bytes passed.
  EXPECT_FALSE(stream.Skip(6000));  // past the end
  EXPECT_EQ(stream.ByteCount(), 10000);
  EXPECT_FALSE(stream.Next(&data, &size));
}

TEST(TransformingInputStreamTest, MisuseAndBadBlocksFailForGood) {
  const std::string plain = SampleData(3000, 3);
  const std::string stored = KeyedXorTransformer::Store(plain, 1000, 4);
  std::string damaged = stored;
  // A stored block is 1004 bytes long, so the first one stays intact and the damage shows only on
  // the second refill.
  damaged[1004 + 1000 + 1] ^= 1;  // a trailer byte of the second block
  struct Case {
    const char* name;
    std::string input;
    int backups[2];  // BackUp counts after the first Next; -2 for none
    int skip;        // a Skip after that, -2 for none
  } cases[] = {
      {"backup twice", stored, {10, 10}, -2},
      {"backup more than handed out", stored, {1001, -2}, -2},
      {"negative backup", stored, {-1, -2}, -2},
      {"negative skip", stored, {-2, -2}, -1},
      {"damaged block", damaged, {-2, -2}, -2},
      {"block of overhead only", stored.substr(0, 1004) + "abc", {-2, -2}, -2},
  };
  // In the last case "abc" is shorter than the overhead of 4, which gives a plain length of -1. In
  // the first, the second BackUp fails because the first one used up the allowance.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArrayInputStream inner(c.input.data(), static_cast<int>(c.input.size()));
    TransformingInputStream stream(std::make_unique<KeyedXorTransformer>(1000, 4), &inner);
    const void* data;
    int size;
    ASSERT_TRUE(stream.Next(&data, &size));
    for (int count : c.backups) {
      if (count != -2) stream.BackUp(count);
    }
    if (c.skip != -2) {
      EXPECT_FALSE(stream.Skip(c.skip));
    }
    // The two cases with a bad second block fail only here; after misuse the stream has already
    // failed and this reads nothing.
    ReadAll(&stream);
    EXPECT_TRUE(stream.failed());
    EXPECT_FALSE(stream.Next(&data, &size));
  }
  ArrayInputStream inner(damaged.data(), static_cast<int>(damaged.size()));
  TransformingInputStream stream(std::make_unique<KeyedXorTransformer>(1000, 4), &inner);
  ReadAll(&stream);
  EXPECT_EQ(stream.transform_status().logged_code(), kFakeErrorCode);
}

TEST(TransformingInputStreamTest, NegativeBlockSizeFailsAtOnce) {
  ArrayInputStream inner("abc", 3);
  // The default block size replaces only a segment size of 0, so -5 reaches the constructor's
  // check, and Next refuses before Refill could size a buffer with it.
  TransformingInputStream stream(std::make_unique<KeyedXorTransformer>(-5, 0), &inner);
  EXPECT_TRUE(stream.failed());
  const void* data;
  int size;
  EXPECT_FALSE(stream.Next(&data, &size));
}

}  // namespace
}  // namespace zud
