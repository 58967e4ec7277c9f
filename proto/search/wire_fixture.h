// A small wire writer for the search message tests: fields written in the order they are
// given, so that a fixture spells out its bytes field by field:
//   LengthField(2, VarintField(1, 5) + FloatField(2, 0.5f))
// Test-only; never linked into the library.
#ifndef ZUD_PROTO_SEARCH_WIRE_FIXTURE_H_
#define ZUD_PROTO_SEARCH_WIRE_FIXTURE_H_

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace zud {

inline std::string Varint(uint64_t value) {
  std::string out;
  for (; value >= 0x80; value >>= 7) out.push_back(static_cast<char>((value & 0x7F) | 0x80));
  out.push_back(static_cast<char>(value));
  return out;
}

inline std::string VarintField(int field, uint64_t value) {
  return Varint(static_cast<uint64_t>(field) << 3) + Varint(value);
}

inline std::string FloatField(int field, float value) {
  std::string out = Varint(static_cast<uint64_t>(field) << 3 | 5);
  uint32_t bits = std::bit_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i, bits >>= 8) out.push_back(static_cast<char>(bits & 0xFF));
  return out;
}

inline std::string LengthField(int field, const std::string& payload) {
  return Varint(static_cast<uint64_t>(field) << 3 | 2) + Varint(payload.size()) + payload;
}

inline std::string PackedField(int field, const std::vector<uint64_t>& values) {
  std::string payload;
  for (uint64_t v : values) payload += Varint(v);
  return LengthField(field, payload);
}

// The zigzag form of a sint32 value.
inline uint64_t ZigZag32(int32_t v) {
  return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
}

}  // namespace zud

#endif  // ZUD_PROTO_SEARCH_WIRE_FIXTURE_H_
