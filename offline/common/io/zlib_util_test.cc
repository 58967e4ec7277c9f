/*
 * Checks the inflate and deflate helpers against streams built by ZlibCompress and against zlib's
 * own uncompress, so that an error made alike in both directions would still show. Damaged,
 * truncated and wrongly sized inputs sit in the same tables as good ones, each with the result it
 * must give. Prefixed writes size prefixes by hand, which allows ones that do not match their
 * stream.
 */
#include "offline/common/io/zlib_util.h"

#include <zlib.h>

#include <string>

#include <gtest/gtest.h>

#include "offline/common/io/compression_oracles.h"

namespace zud {
namespace {

const uint8_t* Data(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The cases run through InflateBuffer and through one ZlibInflater in turn, so that the
// inflater's reused state meets every stream after a good, a failed or a gzip one.
TEST(InflateBufferTest, AcceptsZlibAndGzipOfExactOrLargerSize) {
  const std::string data = SampleData(100000, 1);
  const std::string zlib = ZlibCompress(data, Framing::kZlib);
  const std::string gzip = ZlibCompress(data, Framing::kGzip);
  std::string corrupt = zlib;
  corrupt[corrupt.size() / 2] ^= 0x55;
  // The streams short of one byte have lost part of their trailer: all the data may come out, yet
  // the stream does not end, so they must fail.
  struct Case {
    const char* name;
    std::string input;
    size_t output_size;
    bool ok;
  } cases[] = {
      {"zlib", zlib, data.size(), true},
      {"gzip", gzip, data.size(), true},
      {"larger buffer", zlib, data.size() + 1, true},
      {"one byte too small", zlib, data.size() - 1, false},
      {"gzip one byte too small", gzip, data.size() - 1, false},
      {"raw deflate", ZlibCompress(data, Framing::kRawDeflate), data.size(), false},
      {"truncated by one byte", zlib.substr(0, zlib.size() - 1), data.size(), false},
      {"gzip truncated by one byte", gzip.substr(0, gzip.size() - 1), data.size(), false},
      {"corrupt", corrupt, data.size(), false},
      {"empty", "", data.size(), false},
  };
  // Declared outside both loops so that its state carries over. In the second round even the first
  // case meets a used state, the one left by the failed empty input.
  ZlibInflater inflater;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
      std::string out(c.output_size, '\0');
      std::string reused(c.output_size, '\0');
      EXPECT_EQ(InflateBuffer(Data(c.input), c.input.size(), out.size(),
                              reinterpret_cast<uint8_t*>(out.data())),
                c.ok);
      size_t produced = 0;
      EXPECT_EQ(inflater.Inflate(Data(c.input), c.input.size(), reused.size(),
                                 reinterpret_cast<uint8_t*>(reused.data()), &produced),
                c.ok);
      if (c.ok) {
        // Only the first data.size() bytes are compared, because the larger buffer has a byte that
        // the stream does not fill; produced must still be the data's size.
        EXPECT_EQ(out.substr(0, data.size()), data);
        EXPECT_EQ(reused.substr(0, data.size()), data);
        EXPECT_EQ(produced, data.size());
      }
    }
  }
}

TEST(DeflateBufferTest, PrefixedRoundTrip) {
  const std::string data(300, 'r');
  std::string packed;
  ASSERT_TRUE(DeflateBuffer(Data(data), data.size(), true, &packed));
  ASSERT_GE(packed.size(), 2u);
  // 300 is 0x12C: its low seven bits, 0x2C, with the continuation bit give 0xAC, and 300 >> 7
  // leaves 0x02.
  EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0xAC);
  EXPECT_EQ(static_cast<uint8_t>(packed[1]), 0x02);
  std::string out;
  ASSERT_TRUE(InflateWithSizePrefix(Data(packed), packed.size(), &out));
  EXPECT_EQ(out, data);

  // Without the prefix, uncompress must accept the output from its first byte.
  ASSERT_TRUE(DeflateBuffer(Data(data), data.size(), false, &packed));
  std::string plain(data.size(), '\0');
  uLongf length = plain.size();
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(plain.data()), &length, Data(packed),
                       packed.size()),
            Z_OK);
  EXPECT_EQ(plain, data);
}

TEST(DeflateBufferTest, EmptyInputIsAValidEmptyStream) {
  // A null pointer is fine with size 0, since no input byte is read.
  const std::string packed = DeflateToString(nullptr, 0);
  ASSERT_FALSE(packed.empty());
  uint8_t out[1];
  uLongf length = sizeof(out);
  EXPECT_EQ(uncompress(out, &length, Data(packed), packed.size()), Z_OK);
  EXPECT_EQ(length, 0u);
}

// Puts `size` as a varint32 before `stream`, independently of the Varint class. The loop tests at
// its end so that 0 still gives one byte.
std::string Prefixed(uint32_t size, const std::string& stream) {
  std::string out;
  do {
    out.push_back(static_cast<char>((size & 0x7F) | (size >= 0x80 ? 0x80 : 0)));
    size >>= 7;
  } while (size != 0);
  return out + stream;
}

TEST(InflateWithSizePrefixTest, RequiresExactlyThePrefixedSize) {
  const std::string data = SampleData(5000, 2);
  const std::string stream = ZlibCompress(data, Framing::kZlib);
  const uint32_t n = static_cast<uint32_t>(data.size());
  // With n = 5000, a prefix of 4999 gives a 5000-byte buffer in which the stream does end, so only
  // the comparison of produced with the prefix refuses it. A prefix of 5001 fails the same way
  // from the other side. In the last case the fifth byte supplies bits 28 to 31, so a value above
  // 15 does not fit 32 bits.
  struct Case {
    const char* name;
    std::string input;
    bool ok;
  } cases[] = {
      {"exact", Prefixed(n, stream), true},
      {"gzip", Prefixed(n, ZlibCompress(data, Framing::kGzip)), true},
      {"prefix one larger", Prefixed(n + 1, stream), false},
      {"prefix one smaller", Prefixed(n - 1, stream), false},
      {"prefix zero", Prefixed(0, stream), false},
      {"stream truncated by one byte", Prefixed(n, stream.substr(0, stream.size() - 1)), false},
      {"prefix beyond any inflation", Prefixed(0xFFFFFFFF, stream), false},
      {"no prefix", "", false},
      {"prefix cut short", "\x80", false},
      {"fifth prefix byte above 15", std::string("\xFF\xFF\xFF\xFF\x10", 5) + stream, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Old content shows that a success replaces the string; a refusal before allocation leaves
    // these five bytes.
    std::string out = "stale";
    EXPECT_EQ(InflateWithSizePrefix(Data(c.input), c.input.size(), &out), c.ok);
    if (c.ok) {
      EXPECT_EQ(out, data);
    }
    // The largest buffer kept here is that of the prefix one larger: 5001 bytes after the spare
    // one is dropped.
    EXPECT_LE(out.size(), data.size() + 1);  // a huge prefix is refused before allocation
  }
}

}  // namespace
}  // namespace zud
