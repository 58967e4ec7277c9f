/*
 * Classifies, converts and compares bytes through two case tables that one generator fills at
 * compile time.
 */
#include "strings/ascii_ctype.h"

namespace zud {
namespace {

constexpr std::array<unsigned char, 256> MakeCaseTable(unsigned char from, int shift) {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) {
    bool in_range = c >= from && c < from + 26;
    // 'A' is 65 and a shift of 32 gives 97, 'a'; the upper-case table uses -32.
    table[c] = static_cast<unsigned char>(in_range ? c + shift : c);
  }
  return table;
}

}  // namespace

constexpr std::array<unsigned char, 256> kAsciiToLower = MakeCaseTable('A', 'a' - 'A');
constexpr std::array<unsigned char, 256> kAsciiToUpper = MakeCaseTable('a', 'A' - 'a');

bool ascii_isspace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool ascii_isdigit(unsigned char c) { return c >= '0' && c <= '9'; }
// Lowering first folds both cases into one range, so a single test is enough.
bool ascii_isalpha(unsigned char c) { return kAsciiToLower[c] >= 'a' && kAsciiToLower[c] <= 'z'; }

void LowerCaseAsciiInPlace(std::string* s) {
  for (char& c : *s) c = ascii_tolower(static_cast<unsigned char>(c));
}

void UpperCaseAsciiInPlace(std::string* s) {
  for (char& c : *s) c = ascii_toupper(static_cast<unsigned char>(c));
}

int memcasecmp(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    // Where char is signed, a byte above 0x7F would be a negative index without the cast.
    int ca = kAsciiToLower[static_cast<unsigned char>(a[i])];
    int cb = kAsciiToLower[static_cast<unsigned char>(b[i])];
    if (ca != cb) return ca - cb;
  }
  return 0;
}

}  // namespace zud
