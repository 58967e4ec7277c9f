/*
 * Turns integers into decimal text and text into integers. Signed formatting writes the '-' and
 * passes the magnitude to the unsigned form; 64-bit values are cut into parts that the 32-bit
 * routine and PutPair can write, left to right, with the NUL last. Parsing goes through one
 * template: SignAndBase strips blanks, sign and base prefix, then ParseInteger adds up the digits
 * and checks the type's limit before each step. No state is shared between calls.
 */
#include "strings/numbers.h"

#include <cstring>
#include <limits>
#include <type_traits>

#include "strings/ascii_ctype.h"

namespace zud {
namespace {

// Pair n at offset 2n.
constexpr char kTwoDigits[] =
    "0001020304050607080910111213141516171819"
    "2021222324252627282930313233343536373839"
    "4041424344454647484950515253545556575859"
    "6061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Needs a pair below 100 and writes no NUL. Pair 7 copies the two bytes at offset 14, "07", so
// leading zeros are kept.
char* PutPair(char* out, uint32_t pair) {
  std::memcpy(out, kTwoDigits + 2 * pair, 2);
  return out + 2;
}

// Value of a digit byte: '0'-'9' 0-9, letters 10-35, anything else 36.
int DigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  unsigned char lower = kAsciiToLower[c];
  if (lower >= 'a' && lower <= 'z') return lower - 'a' + 10;
  // 36 is not below any accepted base, so the digit check in ParseInteger stops at such a byte.
  return 36;
}

// Trims the space class, takes the sign and settles the base. False when nothing is left.
bool SignAndBase(StringPiece* text, bool* negative, int* base) {
  if (text->data() == nullptr) return false;
  while (!text->empty() && ascii_isspace(static_cast<unsigned char>((*text)[0]))) {
    text->remove_prefix(1);
  }
  while (!text->empty() && ascii_isspace(static_cast<unsigned char>((*text)[text->size() - 1]))) {
    text->remove_suffix(1);
  }
  if (text->empty()) return false;
  *negative = (*text)[0] == '-';
  if (*negative || (*text)[0] == '+') {
    text->remove_prefix(1);
    if (text->empty()) return false;
  }
  // "0x1F" becomes base 16 with "1F" left, and "017" base 8 with "17" left. A lone "0" becomes
  // base 8 with nothing left, which ParseInteger accepts as 0.
  if (*base == 0) {
    if (text->size() >= 2 && (*text)[0] == '0' && ((*text)[1] == 'x' || (*text)[1] == 'X')) {
      *base = 16;
      text->remove_prefix(2);
    } else if ((*text)[0] == '0') {
      *base = 8;
      text->remove_prefix(1);
    } else {
      *base = 10;
    }
  } else if (*base == 16 && text->size() >= 2 && (*text)[0] == '0' &&
             ((*text)[1] == 'x' || (*text)[1] == 'X')) {
    text->remove_prefix(2);
  }
  return *base >= 2 && *base <= 36;
}

// Accumulates digits toward the limit of T; see the header for what *value holds on failure.
template <typename T>
bool ParseInteger(StringPiece text, T* value, int base) {
  *value = 0;
  bool negative = false;
  if (!SignAndBase(&text, &negative, &base)) return false;
  if (negative && std::is_unsigned_v<T>) return false;
  const T b = static_cast<T>(base);
  T v = 0;
  if (!negative) {
    const T max = std::numeric_limits<T>::max();
    for (char ch : text.view()) {
      int digit = DigitValue(static_cast<unsigned char>(ch));
      if (digit >= base) {
        *value = v;
        return false;
      }
      T d = static_cast<T>(digit);
      // The division test comes first so that v * b cannot overflow in the second. For int32_t and
      // "2147483648", v reaches 214748364; v * b is 2147483640, above max - 8 = 2147483639, so the
      // limit is stored.
      if (v > max / b || v * b > max - d) {
        *value = max;
        return false;
      }
      v = v * b + d;
    }
  } else {
    const T min = std::numeric_limits<T>::min();
    // Division truncates toward zero, so min / b is the smallest value that can be scaled.
    for (char ch : text.view()) {
      int digit = DigitValue(static_cast<unsigned char>(ch));
      if (digit >= base) {
        *value = v;
        return false;
      }
      T d = static_cast<T>(digit);
      // Negative values are built downward because the minimum has no positive counterpart. For
      // "-2147483648", v * b is -2147483640, equal to min + 8, so the last digit still fits; a
      // final 9 would not.
      if (v < min / b || v * b < min + d) {
        *value = min;
        return false;
      }
      v = v * b - d;
    }
  }
  *value = v;
  return true;
}

}  // namespace

char* FastUInt32ToBufferLeft(uint32_t u, char* buffer) {
  if (u <= 9) {
    buffer[0] = static_cast<char>('0' + u);
    buffer[1] = '\0';
    return buffer + 1;
  }
  char* out = buffer;
  int pairs;
  // Ten digits are handled apart because the next power of ten does not fit in 32 bits. 4294967295
  // writes 42, then 94967295 as four pairs.
  if (u >= 1000000000) {
    out = PutPair(out, u / 100000000);
    u %= 100000000;
    pairs = 4;
  } else {
    int digits = 2;
    for (uint32_t limit = 100; digits < 9 && u >= limit; limit *= 10) ++digits;
    // An odd count writes one digit first so that whole pairs remain: 12345 gives '1', then 23 and
    // 45.
    if (digits % 2 == 1) {
      uint32_t scale = 1;
      for (int i = 1; i < digits; ++i) scale *= 10;
      *out++ = static_cast<char>('0' + u / scale);
      u %= scale;
    }
    pairs = digits / 2;
  }
  uint32_t scale = 1;
  for (int i = 1; i < pairs; ++i) scale *= 100;
  for (; scale > 0; scale /= 100) {
    out = PutPair(out, u / scale);
    u %= scale;
  }
  *out = '\0';
  return out;
}

char* FastUInt64ToBufferLeft(uint64_t u, char* buffer) {
  if (u <= std::numeric_limits<uint32_t>::max()) {
    return FastUInt32ToBufferLeft(static_cast<uint32_t>(u), buffer);
  }
  uint64_t top = u / 1000000000;
  uint32_t low = static_cast<uint32_t>(u % 1000000000);
  char* out;
  if (top <= std::numeric_limits<uint32_t>::max()) {
    out = FastUInt32ToBufferLeft(static_cast<uint32_t>(top), buffer);
  } else {
    // The largest top, 18446744073, exceeds 32 bits; it is written as 184467440 and the pair 73.
    out = FastUInt32ToBufferLeft(static_cast<uint32_t>(top / 100), buffer);
    out = PutPair(out, static_cast<uint32_t>(top % 100));
  }
  // The nine low digits with their leading zeros: four pairs and a last digit.
  out = PutPair(out, low / 10000000);
  low %= 10000000;
  out = PutPair(out, low / 100000);
  low %= 100000;
  out = PutPair(out, low / 1000);
  low %= 1000;
  out = PutPair(out, low / 10);
  *out++ = static_cast<char>('0' + low % 10);
  *out = '\0';
  return out;
}

char* FastInt32ToBufferLeft(int32_t i, char* buffer) {
  uint32_t u = static_cast<uint32_t>(i);
  if (i < 0) {
    *buffer++ = '-';
    // Unsigned subtraction wraps, so the minimum -2147483648 becomes 2147483648 without the
    // overflow that negating `i` would cause.
    u = 0 - u;
  }
  return FastUInt32ToBufferLeft(u, buffer);
}

char* FastInt64ToBufferLeft(int64_t i, char* buffer) {
  uint64_t u = static_cast<uint64_t>(i);
  if (i < 0) {
    *buffer++ = '-';
    u = 0 - u;
  }
  return FastUInt64ToBufferLeft(u, buffer);
}

std::string SimpleItoa(int64_t value) {
  char buffer[kFastToBufferSize];
  return std::string(buffer, FastInt64ToBufferLeft(value, buffer));
}

std::string SimpleItoa(uint64_t value) {
  char buffer[kFastToBufferSize];
  return std::string(buffer, FastUInt64ToBufferLeft(value, buffer));
}

bool safe_strto32(StringPiece text, int32_t* value) { return ParseInteger(text, value, 10); }
bool safe_strto64(StringPiece text, int64_t* value) { return ParseInteger(text, value, 10); }
bool safe_strtou32(StringPiece text, uint32_t* value) { return ParseInteger(text, value, 10); }
bool safe_strtou64(StringPiece text, uint64_t* value) { return ParseInteger(text, value, 10); }

bool safe_strto32_base(StringPiece text, int32_t* value, int base) {
  return ParseInteger(text, value, base);
}
bool safe_strto64_base(StringPiece text, int64_t* value, int base) {
  return ParseInteger(text, value, base);
}

}  // namespace zud
