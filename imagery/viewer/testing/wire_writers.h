// Wire bytes written by hand, for test answers whose size or shape is the point (millions of
// empty fields, fields past a limit by one) and which a message would take long to build.
#ifndef ZUD_IMAGERY_VIEWER_TESTING_WIRE_WRITERS_H_
#define ZUD_IMAGERY_VIEWER_TESTING_WIRE_WRITERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

inline std::string Repeat(const std::string& unit, int64_t times) {
  std::string bytes;
  bytes.reserve(unit.size() * static_cast<size_t>(times));
  for (int64_t i = 0; i < times; ++i) bytes += unit;
  return bytes;
}

// `sample` bent every way a walk of its fields must follow the parser in: each of its prefixes,
// and each byte in turn set to 0x00, 0x01, 0x7f, 0x80 and 0xff.
inline std::vector<std::string> BentBytes(const std::string& sample) {
  std::vector<std::string> bent;
  for (size_t i = 0; i < sample.size(); ++i) {
    bent.push_back(sample.substr(0, i));
    for (const int value : {0x00, 0x01, 0x7f, 0x80, 0xff}) {
      bent.push_back(sample);
      bent.back()[i] = static_cast<char>(value);
    }
  }
  return bent;
}

}  // namespace geo_imagery_viewer_lib_render::testing

#endif  // ZUD_IMAGERY_VIEWER_TESTING_WIRE_WRITERS_H_
