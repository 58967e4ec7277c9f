// An unsigned 128-bit integer: the magnitude type of the wide duration arithmetic.
// Plain value type; no state.
#ifndef ZUD_BASE_INT128_H_
#define ZUD_BASE_INT128_H_

#include <cstdint>

namespace zud {

class uint128 {
 public:
  constexpr uint128() = default;
  constexpr uint128(uint64_t low) : lo_(low) {}  // NOLINT: implicit like a built-in integer
  constexpr uint128(uint64_t high, uint64_t low) : lo_(low), hi_(high) {}

  constexpr uint64_t low() const { return lo_; }
  constexpr uint64_t high() const { return hi_; }

  uint128& operator+=(const uint128& b);
  uint128& operator-=(const uint128& b);
  // Keeps the low 128 bits of the product.
  uint128& operator*=(const uint128& b);
  uint128& operator<<=(int amount);
  uint128& operator>>=(int amount);

  friend bool operator==(const uint128& a, const uint128& b) = default;
  friend bool operator<(const uint128& a, const uint128& b) {
    return a.hi_ != b.hi_ ? a.hi_ < b.hi_ : a.lo_ < b.lo_;
  }
  friend bool operator>(const uint128& a, const uint128& b) { return b < a; }
  friend bool operator<=(const uint128& a, const uint128& b) { return !(b < a); }
  friend bool operator>=(const uint128& a, const uint128& b) { return !(a < b); }

  // Binary long division; a zero divisor is a fatal check.
  static void DivModImpl(uint128 dividend, uint128 divisor, uint128* quotient,
                         uint128* remainder);

 private:
  uint64_t lo_ = 0;
  uint64_t hi_ = 0;
};

inline uint128 operator+(uint128 a, const uint128& b) { return a += b; }
inline uint128 operator-(uint128 a, const uint128& b) { return a -= b; }
inline uint128 operator*(uint128 a, const uint128& b) { return a *= b; }
inline uint128 operator<<(uint128 a, int amount) { return a <<= amount; }
inline uint128 operator>>(uint128 a, int amount) { return a >>= amount; }

// Index (0 to 63) of the highest set bit of a non-zero value.
int Fls64(uint64_t n);
// Index (0 to 127) of the highest set bit of a non-zero value.
int Fls128(uint128 n);

}  // namespace zud

#endif  // ZUD_BASE_INT128_H_
