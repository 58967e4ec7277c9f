// Concatenation into new or existing strings. Each function sums the lengths first, sizes its
// target once and copies the pieces in order, so nothing is copied twice. Arguments must not
// alias the string being appended to. Thread-safe (no shared state).
#ifndef ZUD_STRINGS_STRCAT_H_
#define ZUD_STRINGS_STRCAT_H_

#include <cstdint>
#include <string>
#include <vector>

#include "strings/numbers.h"
#include "strings/stringpiece.h"

namespace zud {

// One argument of the concatenation functions: a piece, or a 32/64-bit integer written in
// decimal into the argument's own buffer (which the piece then points at).
class AlphaNum {
 public:
  AlphaNum(StringPiece piece) : piece_(piece) {}  // NOLINT
  AlphaNum(const char* text) : piece_(text) {}  // NOLINT
  AlphaNum(const std::string& s) : piece_(s) {}  // NOLINT
  AlphaNum(int32_t i)  // NOLINT
      : piece_(digits_, static_cast<size_t>(FastInt32ToBufferLeft(i, digits_) - digits_)) {}
  AlphaNum(uint32_t u)  // NOLINT
      : piece_(digits_, static_cast<size_t>(FastUInt32ToBufferLeft(u, digits_) - digits_)) {}
  AlphaNum(int64_t i)  // NOLINT
      : piece_(digits_, static_cast<size_t>(FastInt64ToBufferLeft(i, digits_) - digits_)) {}
  AlphaNum(uint64_t u)  // NOLINT
      : piece_(digits_, static_cast<size_t>(FastUInt64ToBufferLeft(u, digits_) - digits_)) {}
  AlphaNum(const AlphaNum&) = delete;
  AlphaNum& operator=(const AlphaNum&) = delete;

  StringPiece piece() const { return piece_; }

 private:
  char digits_[kFastToBufferSize];
  StringPiece piece_;
};

std::string StrCat(const AlphaNum& a, const AlphaNum& b);
std::string StrCat(const AlphaNum& a, const AlphaNum& b, const AlphaNum& c);
std::string StrCat(const AlphaNum& a, const AlphaNum& b, const AlphaNum& c, const AlphaNum& d);
std::string StrCatPieces(const std::vector<StringPiece>& pieces);

void StrAppend(std::string* out, const AlphaNum& a);
void StrAppend2(std::string* out, const AlphaNum& a, const AlphaNum& b);
void StrAppend(std::string* out, const AlphaNum& a, const AlphaNum& b, const AlphaNum& c);

// Elements with the separator between them; empty for no element.
std::string JoinStrings(const std::vector<std::string>& elements, StringPiece separator);

}  // namespace zud

#endif  // ZUD_STRINGS_STRCAT_H_
