/*
 * Compresses sample data with the helpers of compression_oracles.h and checks that GzipInputStream
 * gives back the same bytes, or reports an error for damaged input. The table tests drive the
 * stream through ReadAll, which drains it and then reads ok(), since Next alone cannot tell the
 * end from a failure. The remaining tests call the stream directly, to check empty input and the
 * position after BackUp and Skip.
 */
#include "offline/common/io/gzip_input_stream.h"

#include <string>

#include <gtest/gtest.h>

#include "offline/common/io/compression_oracles.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

// Reads the whole stream; *ok receives the stream's ok() after the final Next.
std::string ReadAll(GzipInputStream* stream, bool* ok) {
  std::string out;
  const void* data;
  int size;
  while (stream->Next(&data, &size)) out.append(static_cast<const char*>(data), size);
  EXPECT_FALSE(stream->Next(&data, &size));  // stays ended
  *ok = stream->ok();
  return out;
}

TEST(GzipInputStreamTest, ReadsWhatZlibWrote) {
  const std::string a = SampleData(150000, 3);
  const std::string b = SampleData(1000, 4);
  const std::string gzip_a = ZlibCompress(a, Framing::kGzip);
  struct Case {
    const char* name;
    std::string input;
    GzipInputStream::Format format;
    std::string output;
  } cases[] = {
      {"zlib auto", ZlibCompress(a, Framing::kZlib), GzipInputStream::AUTO, a},
      {"gzip auto", gzip_a, GzipInputStream::AUTO, a},
      {"gzip", gzip_a, GzipInputStream::GZIP, a},
      {"zlib", ZlibCompress(a, Framing::kZlib), GzipInputStream::ZLIB, a},
      {"two gzip members", gzip_a + ZlibCompress(b, Framing::kGzip), GzipInputStream::AUTO,
       a + b},
      {"three members, one empty",
       ZlibCompress(b, Framing::kGzip) + ZlibCompress("", Framing::kGzip) + gzip_a,
       GzipInputStream::GZIP, b + a},
      {"empty payload", ZlibCompress("", Framing::kZlib), GzipInputStream::AUTO, ""},
  };
  // Each input runs in three chunk sizes: single bytes split headers, trailers and member borders
  // at every place, while 1 << 20 is meant to pass the input in few pieces.
  for (const Case& c : cases) {
    for (int chunk : {1, 1000, 1 << 20}) {
      SCOPED_TRACE(std::string(c.name) + " in chunks of " + std::to_string(chunk));
      ArrayInputStream input(c.input.data(), static_cast<int>(c.input.size()), chunk);
      // The 100-byte buffer makes output fill up many times while input arrives byte by byte, so
      // pending output and missing input both occur.
      GzipInputStream stream(&input, c.format, chunk == 1 ? 100 : GzipInputStream::kDefaultBufferSize);
      bool ok = false;
      EXPECT_EQ(ReadAll(&stream, &ok), c.output);
      EXPECT_TRUE(ok);
      // The count must run on across members: for two members it is 150000 + 1000, although zlib's
      // own total restarts with each one.
      EXPECT_EQ(stream.ByteCount(), static_cast<int64_t>(c.output.size()));
    }
  }
}

TEST(GzipInputStreamTest, RejectsDamagedInput) {
  const std::string data = SampleData(100000, 5);
  const std::string gzip = ZlibCompress(data, Framing::kGzip);
  std::string corrupt = gzip;
  corrupt[gzip.size() / 2] ^= 0x20;
  std::string bad_crc = gzip;
  // A gzip member ends with a 4-byte CRC and a 4-byte length, so size - 6 is the third CRC byte:
  // the data itself inflates correctly and only the final check can fail.
  bad_crc[gzip.size() - 6] ^= 1;
  struct Case {
    const char* name;
    std::string input;
    GzipInputStream::Format format;
  } cases[] = {
      {"truncated by one byte", gzip.substr(0, gzip.size() - 1), GzipInputStream::AUTO},
      {"truncated inside the header", gzip.substr(0, 5), GzipInputStream::AUTO},
      {"second member truncated", gzip + gzip.substr(0, 100), GzipInputStream::AUTO},
      {"corrupt", corrupt, GzipInputStream::AUTO},
      {"bad checksum", bad_crc, GzipInputStream::AUTO},
      {"trailing garbage", gzip + "junk", GzipInputStream::AUTO},
      {"zlib as gzip", ZlibCompress(data, Framing::kZlib), GzipInputStream::GZIP},
      {"raw deflate", ZlibCompress(data, Framing::kRawDeflate), GzipInputStream::AUTO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArrayInputStream input(c.input.data(), static_cast<int>(c.input.size()), 4096);
    GzipInputStream stream(&input, c.format);
    // Starts as the opposite of the expected result, so the check below depends on what ReadAll
    // stores.
    bool ok = true;
    const std::string out = ReadAll(&stream, &ok);
    EXPECT_FALSE(ok);
    // Data inflated before the damage may already have been handed out, including a whole first
    // member, so only an upper bound is checked.
    EXPECT_LE(out.size(), 2 * data.size());
  }
}

TEST(GzipInputStreamTest, EmptyInputEndsAtOnce) {
  ArrayInputStream input("", 0);
  GzipInputStream stream(&input);
  const void* data;
  int size;
  EXPECT_FALSE(stream.Next(&data, &size));
  EXPECT_EQ(stream.ByteCount(), 0);
}

TEST(GzipInputStreamTest, BackUpAndSkip) {
  const std::string data = SampleData(5000, 6);
  const std::string gzip = ZlibCompress(data, Framing::kGzip);
  ArrayInputStream input(gzip.data(), static_cast<int>(gzip.size()));
  GzipInputStream stream(&input, GzipInputStream::AUTO, 1000);
  const void* chunk;
  int size = 0;
  while (size == 0) ASSERT_TRUE(stream.Next(&chunk, &size));  // past empty header chunks
  // The payload is larger than the 1000-byte output buffer and the input comes as one chunk, so
  // the first non-empty chunk fills the buffer.
  ASSERT_EQ(size, 1000);
  stream.BackUp(10);
  EXPECT_EQ(stream.ByteCount(), 990);
  ASSERT_TRUE(stream.Next(&chunk, &size));
  EXPECT_EQ(std::string(static_cast<const char*>(chunk), size), data.substr(990, 10));
  // The ten bytes read again bring the position back to 1000, so skipping 2500 lands on 3500,
  // inside an output buffer rather than at its start.
  ASSERT_TRUE(stream.Skip(2500));
  EXPECT_EQ(stream.ByteCount(), 3500);
  ASSERT_TRUE(stream.Next(&chunk, &size));
  EXPECT_EQ(static_cast<const char*>(chunk)[0], data[3500]);
  // The chunk just read already moved the position to 3500 + size, so only the rest is skipped;
  // reaching the exact end succeeds, and one byte more fails without making ok() false.
  EXPECT_TRUE(stream.Skip(static_cast<int>(data.size()) - 3500 - size));  // to the exact end
  EXPECT_FALSE(stream.Skip(1));
  EXPECT_TRUE(stream.ok());
}

}  // namespace
}  // namespace zud
