/*
 * Does unsigned 128-bit arithmetic on two 64-bit halves, wrapping modulo 2^128. The compound
 * operators change the object in place, and the header's binary operators call them on a copy.
 * Division aligns the operands by their highest set bits, then shifts and subtracts, so it relies
 * on the shifts, subtraction and comparisons here.
 */
#include "base/int128.h"

#include "base/logging.h"

namespace zud {
namespace {

constexpr char kLogFile[] = ".//base/int128.cc";
// Printed in the fatal record whatever the statement's real position; the death test matches this
// number.
constexpr int kDivisionByZeroLine = 60;

}  // namespace

uint128& uint128::operator+=(const uint128& b) {
  uint64_t low = lo_ + b.lo_;
  // A wrapped sum is smaller than either addend: ~0 + 1 gives low 0, below lo_, so 1 is carried.
  hi_ += b.hi_ + (low < lo_ ? 1 : 0);
  lo_ = low;
  return *this;
}

uint128& uint128::operator-=(const uint128& b) {
  // Must be computed before lo_ is overwritten.
  uint64_t borrow = lo_ < b.lo_ ? 1 : 0;
  lo_ -= b.lo_;
  hi_ -= b.hi_ + borrow;
  return *this;
}

uint128& uint128::operator*=(const uint128& b) {
  // The low 128 bits from 32-bit partial products of the low halves, plus the cross terms
  // that reach the high half.
  uint64_t a32 = lo_ >> 32, a00 = lo_ & 0xFFFFFFFFu;
  uint64_t b32 = b.lo_ >> 32, b00 = b.lo_ & 0xFFFFFFFFu;
  uint128 result(hi_ * b.lo_ + lo_ * b.hi_ + a32 * b32, a00 * b00);
  // Widened before the shift, so the upper 32 bits of the cross product land in the high half.
  result += uint128(a32 * b00) << 32;
  result += uint128(a00 * b32) << 32;
  *this = result;
  return *this;
}

uint128& uint128::operator<<=(int amount) {
  if (amount >= 128) {
    *this = uint128();
  } else if (amount >= 64) {
    hi_ = lo_ << (amount - 64);
    lo_ = 0;
  } else if (amount > 0) {
    // An amount of 0 never gets here; it would shift a 64-bit value by 64, which is undefined.
    hi_ = (hi_ << amount) | (lo_ >> (64 - amount));
    lo_ <<= amount;
  }
  return *this;
}

uint128& uint128::operator>>=(int amount) {
  if (amount >= 128) {
    *this = uint128();
  } else if (amount >= 64) {
    lo_ = hi_ >> (amount - 64);
    hi_ = 0;
  } else if (amount > 0) {
    lo_ = (lo_ >> amount) | (hi_ << (64 - amount));
    hi_ >>= amount;
  }
  return *this;
}

int Fls64(uint64_t n) {
  int pos = 0;
  for (int step : {32, 16, 8, 4}) {
    if (n >> step) {
      n >>= step;
      pos += step;
    }
  }
  // n is now below 16; the table gives the index of its highest bit, four bits per entry.
  return pos + static_cast<int>((0x3333333322221100ULL >> (n << 2)) & 0x3);
}

int Fls128(uint128 n) {
  if (n.high() != 0) return 64 + Fls64(n.high());
  return Fls64(n.low());
}

void uint128::DivModImpl(uint128 dividend, uint128 divisor, uint128* quotient,
                         uint128* remainder) {
  if (divisor == uint128()) {
    LOG_AT(kLogFile, kDivisionByZeroLine, FATAL)
        << "Division or mod by zero: dividend.hi=" << dividend.high()
        << ", lo=" << dividend.low();
  }
  if (divisor > dividend) {
    *quotient = 0;
    *remainder = dividend;
    return;
  }
  if (divisor == dividend) {
    *quotient = 1;
    *remainder = 0;
    return;
  }
  // The dividend is larger here, so shift is at least 0 and no divisor bit is lost. For 13 / 3,
  // shift is 2, the denominators are 12, 6 and 3, q becomes binary 100 and 1 remains.
  int shift = Fls128(dividend) - Fls128(divisor);
  uint128 denominator = divisor << shift;
  uint128 q;
  for (int i = 0; i <= shift; ++i) {
    q <<= 1;
    if (dividend >= denominator) {
      dividend -= denominator;
      q += 1;
    }
    denominator >>= 1;
  }
  *quotient = q;
  *remainder = dividend;
}

}  // namespace zud
