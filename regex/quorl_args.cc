// The capture parsers of Quorl::Arg.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "regex/quorl.h"

namespace zud {

namespace {

// Turns captured text, a pointer and a length with no terminator, into typed values. The number
// parsers copy the text through TerminateNumber into a stack buffer, run strtol or strtod on it,
// and succeed only when the conversion used the whole copy and left errno at 0. The int parsers
// narrow the result of parse_long_radix. A destination is written only once the checks have
// passed, and a null one just validates.
constexpr size_t kMaxIntegerLength = 32;
constexpr size_t kMaxDoubleLength = 200;

// Copies a number into buf (nbuf bytes) with a terminator. Leading blanks fail unless
// accept_spaces; runs of leading zeros are shortened (s/000+/00/, after any '-') so that long
// zero-padded numbers fit. Returns "" when the text does not fit; *np gets the copied length.
const char* TerminateNumber(char* buf, size_t nbuf, const char* str, size_t* np,
                            bool accept_spaces) {
  size_t n = *np;
  if (n == 0) return "";
  // strtol would skip leading blanks by itself, so a parser that must refuse " 12" depends on this
  // test.
  if (isspace(static_cast<unsigned char>(*str))) {
    if (!accept_spaces) return "";
    while (n > 0 && isspace(static_cast<unsigned char>(*str))) {
      n--;
      str++;
    }
  }
  bool neg = false;
  if (n >= 1 && str[0] == '-') {
    neg = true;
    n--;
    str++;
  }
  if (n >= 3 && str[0] == '0' && str[1] == '0') {
    // Two zeros stay, not one: "0000x1" becomes "00x1", which is still no number, while "0x1"
    // would pass as hex in radix 16.
    while (n >= 3 && str[2] == '0') {
      n--;
      str++;
    }
  }
  if (n + (neg ? 1 : 0) > nbuf - 1) return "";
  char* q = buf;
  if (neg) *q++ = '-';
  memcpy(q, str, n);
  q[n] = '\0';
  *np = n + (neg ? 1 : 0);
  return buf;
}

}  // namespace

bool Quorl::Arg::parse_string(const char* str, size_t n, void* dest) {
  if (dest != nullptr) static_cast<std::string*>(dest)->assign(str == nullptr ? "" : str, n);
  return true;
}

bool Quorl::Arg::parse_stringpiece(const char* str, size_t n, void* dest) {
  if (dest != nullptr) *static_cast<StringPiece*>(dest) = StringPiece(str, n);
  return true;
}

bool Quorl::Arg::parse_long_radix(const char* str, size_t n, void* dest, int radix) {
  if (n == 0) return false;
  char buf[kMaxIntegerLength + 1];
  size_t len = n;
  const char* s = TerminateNumber(buf, sizeof buf, str, &len, false);
  if (*s == '\0') return false;
  char* end;
  // A successful strtol leaves errno alone, so an old error would otherwise reject good input.
  errno = 0;
  long r = strtol(s, &end, radix);
  // Catches "12x", and also a NUL inside the text, where strtol stops early.
  if (end != s + len) return false;
  if (errno != 0) return false;
  if (dest != nullptr) *static_cast<long*>(dest) = r;
  return true;
}

bool Quorl::Arg::parse_long(const char* str, size_t n, void* dest) {
  return parse_long_radix(str, n, dest, 10);
}

namespace {

bool ParseInt32(const char* str, size_t n, void* dest, int radix) {
  long r;
  if (!Quorl::Arg::parse_long_radix(str, n, &r, radix)) return false;
  // With a 64-bit long, 2147483648 gets through strtol and is stopped only here.
  if (r < INT32_MIN || r > INT32_MAX) return false;
  if (dest != nullptr) *static_cast<int*>(dest) = static_cast<int>(r);
  return true;
}

}  // namespace

bool Quorl::Arg::parse_int(const char* str, size_t n, void* dest) {
  return ParseInt32(str, n, dest, 10);
}

bool Quorl::Arg::parse_int_hex(const char* str, size_t n, void* dest) {
  return ParseInt32(str, n, dest, 16);
}

bool Quorl::Arg::parse_double(const char* str, size_t n, void* dest) {
  if (n == 0) return false;
  char buf[kMaxDoubleLength + 1];
  size_t len = n;
  const char* s = TerminateNumber(buf, sizeof buf, str, &len, true);
  // Blanks alone are not a number.
  if (*s == '\0') return false;
  char* end;
  errno = 0;
  double r = strtod(s, &end);
  // Only leading blanks were dropped, so "1.5 " ends one short of len and fails.
  if (end != s + len) return false;
  if (errno != 0) return false;
  if (dest != nullptr) *static_cast<double*>(dest) = r;
  return true;
}

}  // namespace zud
