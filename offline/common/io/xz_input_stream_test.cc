/*
 * Drives XzInputStream with data packed by XzCompress and compares what it decodes with the
 * original. ReadAll drains a stream to its first false Next, and the tests look at ok() and
 * status() after that, since the result of Next alone cannot tell an end from an error.
 * WithHugeDictionary patches a good stream so that the refusal comes from the memory limit and not
 * from damage. The last test moves about inside the decoded data and ends by breaking the stream
 * with a bad BackUp.
 */
#include "offline/common/io/xz_input_stream.h"

#include <zlib.h>

#include <string>

#include <gtest/gtest.h>

#include "offline/common/io/compression_oracles.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace {

std::string ReadAll(XzInputStream* stream) {
  std::string out;
  const void* data;
  int size;
  while (stream->Next(&data, &size)) {
    EXPECT_GT(size, 0);
    out.append(static_cast<const char*>(data), size);
  }
  // A finished or failed stream has to stay so: another call must not restart the decoder or
  // repeat the last chunk.
  EXPECT_FALSE(stream->Next(&data, &size));
  return out;
}

// The stream with the dictionary size of its first block raised to 4 GiB - 1, header CRC
// recomputed, so that decoding it needs more memory than the limit.
std::string WithHugeDictionary(std::string xz) {
  const size_t header = 12;  // stream header
  // The size byte counts units of four bytes, less one: a byte of 2 means (2 + 1) * 4 = 12 bytes,
  // CRC included.
  const size_t block_header_size = (static_cast<uint8_t>(xz[header]) + 1) * 4;
  // Block header: size, flags, optional compressed and uncompressed sizes (varints), then the
  // LZMA2 filter: id 0x21, property size 1, dictionary byte; CRC32 at the end.
  const uint8_t flags = static_cast<uint8_t>(xz[header + 1]);
  size_t p = header + 2;
  // Each flag that is set announces one varint to step over; the inner loop passes its
  // continuation bytes and the increment after it the final byte.
  for (uint8_t present : {uint8_t{0x40}, uint8_t{0x80}}) {
    if ((flags & present) == 0) continue;
    while (static_cast<uint8_t>(xz[p]) & 0x80) ++p;
    ++p;
  }
  EXPECT_EQ(xz[p], 0x21);
  EXPECT_EQ(xz[p + 1], 1);
  xz[p + 2] = 40;
  // The CRC covers the header from its size byte up to the CRC itself, hence the 4 bytes less.
  // With the old CRC the decoder would report a damaged header and never come to weigh the
  // dictionary.
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(xz.data() + header),
                          static_cast<uInt>(block_header_size - 4));
  // The CRC is stored with its lowest byte first.
  for (int i = 0; i < 4; ++i) {
    xz[header + block_header_size - 4 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  }
  return xz;
}

TEST(XzInputStreamTest, ReadsWhatLiblzmaWrote) {
  const std::string a = SampleData(300000, 7);
  const std::string b = SampleData(10, 8);
  const std::string xz_a = XzCompress(a);
  struct Case {
    const char* name;
    std::string input;
    std::string output;
  } cases[] = {
      {"one stream", xz_a, a},
      {"two streams", xz_a + XzCompress(b), a + b},
      {"empty payload", XzCompress(""), ""},
      {"stream padding", XzCompress(b) + std::string(4, '\0'), b},
  };
  for (const Case& c : cases) {
    // One byte at a time makes the decoder stop inside headers and trailers; 1 MiB hands over each
    // of these inputs whole.
    for (int chunk : {1, 777, 1 << 20}) {
      SCOPED_TRACE(std::string(c.name) + " in chunks of " + std::to_string(chunk));
      ArrayInputStream input(c.input.data(), static_cast<int>(c.input.size()), chunk);
      XzInputStream stream(&input);
      EXPECT_EQ(ReadAll(&stream), c.output);
      EXPECT_TRUE(stream.ok());
      // 1 is LZMA_STREAM_END. With LZMA_CONCATENATED the decoder reports it only under
      // LZMA_FINISH, so the stream must have noticed that its input ran out.
      EXPECT_EQ(stream.status(), 1);
      EXPECT_EQ(stream.ByteCount(), static_cast<int64_t>(c.output.size()));
    }
  }
}

TEST(XzInputStreamTest, ReportsDamagedInputAsError) {
  const std::string data = SampleData(100000, 9);
  const std::string xz = XzCompress(data);
  std::string corrupt = xz;
  corrupt[xz.size() / 2] ^= 0x40;
  struct Case {
    const char* name;
    std::string input;
  } cases[] = {
      {"truncated by one byte", xz.substr(0, xz.size() - 1)},
      {"truncated in half", xz.substr(0, xz.size() / 2)},
      {"corrupt", corrupt},
      {"trailing garbage", xz + "junk"},
      {"not xz", ZlibCompress(data, Framing::kGzip)},
      {"dictionary past the memory limit", WithHugeDictionary(xz)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArrayInputStream input(c.input.data(), static_cast<int>(c.input.size()), 4096);
    XzInputStream stream(&input);
    // The decoded bytes are ignored, as damage near the end may show only after good data has been
    // handed out.
    ReadAll(&stream);
    EXPECT_FALSE(stream.ok());
  }
  // The exact code shows that the limit refused the stream, not a mistake in the patched header.
  const std::string huge = WithHugeDictionary(xz);
  ArrayInputStream huge_input(huge.data(), static_cast<int>(huge.size()));
  XzInputStream huge_stream(&huge_input);
  ReadAll(&huge_stream);
  EXPECT_EQ(huge_stream.status(), LZMA_MEMLIMIT_ERROR);

  ArrayInputStream input("", 0);
  XzInputStream empty(&input);
  ReadAll(&empty);
  EXPECT_FALSE(empty.ok());  // no stream header at all
}

TEST(XzInputStreamTest, BackUpSkipAndByteCount) {
  const std::string data = SampleData(200000, 10);
  const std::string xz = XzCompress(data);
  ArrayInputStream input(xz.data(), static_cast<int>(xz.size()));
  XzInputStream stream(&input);
  const void* chunk;
  int size;
  ASSERT_TRUE(stream.Next(&chunk, &size));
  // The payload is larger than the 65,536-byte buffer, so the first chunk fills it.
  ASSERT_EQ(size, XzInputStream::kOutputBufferSize);
  EXPECT_EQ(stream.ByteCount(), size);
  stream.BackUp(100);
  EXPECT_EQ(stream.ByteCount(), size - 100);
  ASSERT_TRUE(stream.Next(&chunk, &size));
  // The position went back to 65,436, so this chunk is just the 100 returned bytes, served without
  // decoding more.
  EXPECT_EQ(std::string(static_cast<const char*>(chunk), size),
            data.substr(XzInputStream::kOutputBufferSize - 100, 100));
  // The target, 65,536 + 100,000 = 165,536, lies inside the third buffer (131,072 to 196,607), so
  // the skip ends part way through a chunk.
  ASSERT_TRUE(stream.Skip(100000));
  EXPECT_EQ(stream.ByteCount(), XzInputStream::kOutputBufferSize + 100000);
  ASSERT_TRUE(stream.Next(&chunk, &size));
  EXPECT_EQ(static_cast<const char*>(chunk)[0], data[XzInputStream::kOutputBufferSize + 100000]);
  stream.BackUp(XzInputStream::kOutputBufferSize + 1);  // more than was handed out
  EXPECT_FALSE(stream.ok());
  EXPECT_EQ(stream.status(), XzInputStream::kBadBackUp);
  EXPECT_FALSE(stream.Next(&chunk, &size));
}

}  // namespace
}  // namespace zud
