// Small helpers of the geometry writers: single-precision vectors, the integer conversions
// the records use and little- and big-endian field stores. Arithmetic happens in the order
// written (the directory builds without floating-point contraction).
#ifndef ZUD_MAP_GEOMETRY_VERTEX_RECORD_INTERNAL_H_
#define ZUD_MAP_GEOMETRY_VERTEX_RECORD_INTERNAL_H_

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zud {

struct Vec2 {
  float x;
  float y;
};

inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator-(Vec2 a) { return {-a.x, -a.y}; }
inline Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

// a - b with two's-complement wrap-around, as the map coordinates' origin shift wants it.
inline int32_t WrappingSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrappingAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Truncation towards zero, saturating at the int32 range, NaN giving 0: the same on every
// architecture, where a plain conversion would be undefined out of range.
inline int32_t TruncateToInt32(float v) {
  if (!(v > -2147483648.0f)) return v < 0.0f ? INT32_MIN : 0;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

inline void PutLe16(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutBe16(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v >> 8);
  out[1] = static_cast<uint8_t>(v);
}
inline void PutLe32(uint8_t* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutFloat(uint8_t* out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutLe32(out, bits);
}

}  // namespace zud

#endif  // ZUD_MAP_GEOMETRY_VERTEX_RECORD_INTERNAL_H_
