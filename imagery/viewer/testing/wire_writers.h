// Wire bytes written by hand, for test answers whose size or shape is the point (millions of
// empty fields, fields past a limit by one) and which a message would take long to build.
#ifndef ZUD_IMAGERY_VIEWER_TESTING_WIRE_WRITERS_H_
#define ZUD_IMAGERY_VIEWER_TESTING_WIRE_WRITERS_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace geo_imagery_viewer_lib_render::testing {

inline std::string Varint(uint64_t v) {
  std::string bytes;
  for (; v >= 0x80; v >>= 7) bytes.push_back(static_cast<char>(v | 0x80));
  bytes.push_back(static_cast<char>(v));
  return bytes;
}

// A length-delimited field.
inline std::string Field(int number, const std::string& payload) {
  return Varint(static_cast<uint64_t>(number) << 3 | 2) + Varint(payload.size()) + payload;
}

inline std::string Repeat(const std::string& piece, int64_t times) {
  std::string bytes;
  bytes.reserve(piece.size() * static_cast<size_t>(times));
  for (int64_t i = 0; i < times; ++i) bytes += piece;
  return bytes;
}

}  // namespace geo_imagery_viewer_lib_render::testing

#endif  // ZUD_IMAGERY_VIEWER_TESTING_WIRE_WRITERS_H_
