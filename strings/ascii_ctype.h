// ASCII character classes and case conversion over byte strings, through 256-entry tables.
// Bytes above 0x7F are never letters or spaces and are left unchanged. Thread-safe (constant
// tables).
#ifndef ZUD_STRINGS_ASCII_CTYPE_H_
#define ZUD_STRINGS_ASCII_CTYPE_H_

#include <array>
#include <cstddef>
#include <string>

namespace zud {

// 'A'-'Z' become 'a'-'z'; every other byte maps to itself. The upper-case table is the reverse.
extern const std::array<unsigned char, 256> kAsciiToLower;
extern const std::array<unsigned char, 256> kAsciiToUpper;

// Tab, line feed, vertical tab, form feed, carriage return and space (0x09-0x0D, 0x20).
bool ascii_isspace(unsigned char c);
bool ascii_isdigit(unsigned char c);
bool ascii_isalpha(unsigned char c);

inline char ascii_tolower(unsigned char c) { return static_cast<char>(kAsciiToLower[c]); }
inline char ascii_toupper(unsigned char c) { return static_cast<char>(kAsciiToUpper[c]); }

void LowerCaseAsciiInPlace(std::string* s);
void UpperCaseAsciiInPlace(std::string* s);

// Compares n bytes after mapping both through the lower-case table: the difference of the first
// differing mapped bytes (a's minus b's), or 0.
int memcasecmp(const char* a, const char* b, size_t n);

}  // namespace zud

#endif  // ZUD_STRINGS_ASCII_CTYPE_H_
