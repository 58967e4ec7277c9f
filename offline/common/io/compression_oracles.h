// Test helper: data compressed by zlib and liblzma themselves, the oracles that the stream
// wrappers of this directory are checked against.
#ifndef ZUD_OFFLINE_COMMON_IO_COMPRESSION_ORACLES_H_
#define ZUD_OFFLINE_COMMON_IO_COMPRESSION_ORACLES_H_

#include <string>

namespace zud {

enum class Framing { kZlib, kGzip, kRawDeflate };

// `data` deflated at `level` in the given framing.
std::string ZlibCompress(const std::string& data, Framing framing, int level = 6);

// `data` as one .xz stream (preset 6, CRC-64 check).
std::string XzCompress(const std::string& data);

// Mixed text-like and random bytes, the same for the same seed.
std::string SampleData(size_t size, unsigned seed);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_COMPRESSION_ORACLES_H_
