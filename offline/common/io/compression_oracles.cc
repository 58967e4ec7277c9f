/*
 * Produces reference data for the stream tests by calling zlib and liblzma directly, in one shot
 * over a whole buffer. A library error aborts the process, so callers get no status to check.
 */
#include "offline/common/io/compression_oracles.h"

#include <lzma.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace zud {

std::string ZlibCompress(const std::string& data, Framing framing, int level) {
  // zlib reads the framing from the window size: 15 is a zlib header, 15 + 16 = 31 a gzip one, and
  // a negative value means raw deflate.
  const int window_bits = framing == Framing::kZlib ? 15 : framing == Framing::kGzip ? 31 : -15;
  z_stream stream;
  std::memset(&stream, 0, sizeof(stream));
  if (deflateInit2(&stream, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::abort();
  }
  // The single Z_FINISH call must find room for everything; otherwise it does not return
  // Z_STREAM_END and the process aborts.
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string XzCompress(const std::string& data) {
  std::string out(lzma_stream_buffer_bound(data.size()), '\0');
  size_t position = 0;
  if (lzma_easy_buffer_encode(6, LZMA_CHECK_CRC64, nullptr,
                              reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                              reinterpret_cast<uint8_t*>(out.data()), &position,
                              out.size()) != LZMA_OK) {
    std::abort();
  }
  out.resize(position);
  return out;
}

std::string SampleData(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  static const char* const kWords[] = {"tile ", "road ", "graph ", "slice ", "index "};
  std::string data;
  while (data.size() < size) {
    // About one step in four adds 16 random bytes that hardly compress; the others add repeated
    // words that do.
    if (rng() % 4 == 0) {
      for (int i = 0; i < 16; ++i) data.push_back(static_cast<char>(rng()));
    } else {
      data.append(kWords[rng() % 5]);
    }
  }
  // The last step can overshoot by up to 15 bytes.
  data.resize(size);
  return data;
}

}  // namespace zud
