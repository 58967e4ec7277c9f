// Test helpers for the region decoders: byte strings with one byte changed, and the check that
// a table of bad encodings is refused with the region left as it was.
#ifndef ZUD_UTIL_GEOMETRY_DECODE_TEST_UTIL_INTERNAL_H_
#define ZUD_UTIL_GEOMETRY_DECODE_TEST_UTIL_INTERNAL_H_

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "util/coding/coder.h"

namespace zud {

struct BadEncoding {
  const char* name;
  std::string bytes;
};

inline std::string WithByte(std::string bytes, size_t pos, char value) {
  bytes[pos] = value;
  return bytes;
}

// Decodes each case into a copy of `kept`: Decode must fail and the copy still equal `kept`
// by `same`.
template <typename Region, typename Same>
void ExpectDecodeRefuses(const Region& kept, const std::vector<BadEncoding>& cases, Same same) {
  for (const BadEncoding& c : cases) {
    Region region = kept;
    Decoder decoder(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(region.Decode(&decoder)) << c.name;
    EXPECT_TRUE(same(region, kept)) << c.name;
  }
}

}  // namespace zud

#endif  // ZUD_UTIL_GEOMETRY_DECODE_TEST_UTIL_INTERNAL_H_
