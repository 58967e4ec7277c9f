/*
 * Packs and unpacks whole zlib streams in memory, with a single inflate or deflate call for each.
 * Both ways of inflating meet in InflateWith: the free functions set up and end a z_stream per
 * call, while ZlibInflater keeps one and resets it between streams. InflateWithSizePrefix reads
 * the format that DeflateBuffer writes with a prefix, and bounds the claimed size before making a
 * buffer for it.
 */
#include "offline/common/io/zlib_util.h"

#include <zlib.h>

#include <cstring>
#include <limits>
#include <memory>

#include "util/coding/varint.h"

namespace zud {
namespace {

// 32 + 15: a 32 KiB window and automatic detection of a zlib or gzip header.
constexpr int kAutoDetectWindowBits = 47;
constexpr int kDeflateLevel = 9;
// Deflate cannot expand by more than 1032:1 (a 258-byte match in under two bits); the slack
// covers the smallest streams' headers and trailers.
constexpr uint64_t kMaxInflateRatio = 1032;
// For a 20-byte body the largest accepted size is 1032 * 20 + 1024 = 21,664 bytes.
constexpr uint64_t kMaxInflateSlack = 1024;

// zlib counts its buffers in uInt, so a larger size_t would be cut short by the casts to avail_in
// and avail_out.
bool FitsZlibSize(size_t n) { return n <= std::numeric_limits<uInt>::max(); }

// Inflates one stream with `stream` (initialised or just reset) into output[0, output_size);
// *produced receives the bytes written.
bool InflateWith(z_stream* stream, const uint8_t* input, size_t input_size, size_t output_size,
                 uint8_t* output, size_t* produced) {
  stream->next_in = const_cast<Bytef*>(input);
  stream->avail_in = static_cast<uInt>(input_size);
  stream->next_out = output;
  stream->avail_out = static_cast<uInt>(output_size);
  // Z_FINISH asks for the whole stream in one call. Input that runs out or a buffer that is too
  // small gives Z_BUF_ERROR instead of Z_STREAM_END, and so false.
  const int result = inflate(stream, Z_FINISH);
  *produced = output_size - stream->avail_out;
  // ZlibInflater keeps the z_stream after this call, so it must not go on pointing into the
  // caller's buffers.
  stream->next_in = nullptr;
  stream->next_out = nullptr;
  return result == Z_STREAM_END;
}

// Inflates into output[0, output_size); on success *produced receives the bytes written.
bool Inflate(const uint8_t* input, size_t input_size, size_t output_size, uint8_t* output,
             size_t* produced) {
  if (!FitsZlibSize(input_size) || !FitsZlibSize(output_size)) return false;
  z_stream stream;
  // Zeroed zalloc and zfree fields make zlib use its default allocator; inflateInit2 reads them,
  // so they must be set first.
  std::memset(&stream, 0, sizeof(stream));
  if (inflateInit2(&stream, kAutoDetectWindowBits) != Z_OK) return false;
  const bool ended = InflateWith(&stream, input, input_size, output_size, output, produced);
  inflateEnd(&stream);
  return ended;
}

}  // namespace

bool InflateBuffer(const uint8_t* input, size_t input_size, size_t output_size,
                   uint8_t* output) {
  size_t produced = 0;
  return Inflate(input, input_size, output_size, output, &produced);
}

// Defined here because the header only declares z_stream_s; deleting it needs the complete type
// from zlib.h.
ZlibInflater::~ZlibInflater() {
  if (stream_ == nullptr) return;
  inflateEnd(stream_);
  delete stream_;
}

bool ZlibInflater::Inflate(const uint8_t* input, size_t input_size, size_t output_size,
                           uint8_t* output, size_t* produced) {
  if (!FitsZlibSize(input_size) || !FitsZlibSize(output_size)) return false;
  if (stream_ == nullptr) {
    // The unique_ptr owns the struct until inflateInit2 succeeds, so stream_ is either null or an
    // initialised state that the destructor may end.
    auto stream = std::make_unique<z_stream>();
    std::memset(stream.get(), 0, sizeof(z_stream));
    if (inflateInit2(stream.get(), kAutoDetectWindowBits) != Z_OK) return false;
    stream_ = stream.release();
  } else if (inflateReset(stream_) != Z_OK) {
    // Dropping the state lets the next call begin with a new one and keeps the destructor from
    // ending this one again.
    inflateEnd(stream_);
    delete stream_;
    stream_ = nullptr;
    return false;
  }
  return InflateWith(stream_, input, input_size, output_size, output, produced);
}

bool InflateWithSizePrefix(const uint8_t* input, size_t size, std::string* output) {
  const char* begin = reinterpret_cast<const char*>(input);
  uint32_t expected = 0;
  const char* body = Varint::Parse32WithLimit(begin, begin + size, &expected);
  if (body == nullptr) return false;
  const size_t body_size = size - static_cast<size_t>(body - begin);
  // The ratio is 64 bits wide, so the product does not wrap at 32 bits.
  if (expected > kMaxInflateRatio * body_size + kMaxInflateSlack) return false;
  // One spare byte tells a stream that goes on past the prefixed size from an exact one.
  output->assign(static_cast<size_t>(expected) + 1, '\0');
  size_t produced = 0;
  // For a prefix of 300 the buffer has 301 bytes: a 301-byte stream ends but gives produced ==
  // 301, a longer one does not end, and both are refused.
  const bool ended = Inflate(reinterpret_cast<const uint8_t*>(body), body_size, output->size(),
                             reinterpret_cast<uint8_t*>(output->data()), &produced);
  output->resize(expected);
  return ended && produced == expected;
}

bool DeflateBuffer(const uint8_t* input, size_t size, bool with_size_prefix,
                   std::string* output) {
  // Clearing first leaves the output empty on the early returns below.
  output->clear();
  if (!FitsZlibSize(size)) return false;
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  if (deflateInit(&stream, kDeflateLevel) != Z_OK) return false;
  size_t prefix = 0;
  if (with_size_prefix) {
    char buf[Varint::kMax32];
    prefix = static_cast<size_t>(Varint::Encode32(buf, static_cast<uint32_t>(size)) - buf);
    output->assign(buf, prefix);
  }
  // deflateBound needs the initialised stream, as the bound depends on its settings. A buffer of
  // that size lets one Z_FINISH call complete the stream.
  const size_t bound = deflateBound(&stream, static_cast<uLong>(size));
  output->resize(prefix + bound);
  stream.next_in = const_cast<Bytef*>(input);
  stream.avail_in = static_cast<uInt>(size);
  stream.next_out = reinterpret_cast<Bytef*>(output->data() + prefix);
  stream.avail_out = static_cast<uInt>(bound);
  const int result = deflate(&stream, Z_FINISH);
  if (result != Z_STREAM_END) {
    deflateEnd(&stream);
    output->clear();
    return false;
  }
  // total_out counts the deflated bytes alone, so the prefix length is added back.
  output->resize(prefix + stream.total_out);
  deflateEnd(&stream);
  return true;
}

// An empty result can only mean failure, since even empty input deflates to a stream with a header
// and trailer.
std::string DeflateToString(const uint8_t* input, size_t size) {
  std::string out;
  DeflateBuffer(input, size, false, &out);
  return out;
}

}  // namespace zud
