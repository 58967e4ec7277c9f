/*
 * Folds ASCII code names to one letter case and leaves names with other bytes unchanged.
 */
#include "i18n/identifiers/code_converter.h"

#include "strings/ascii_ctype.h"

namespace zud {

bool HasNonAsciiByte(const std::string& name) {
  // Read as signed char, byte 0x80 would be -128 and pass for ASCII.
  for (unsigned char c : name) {
    if (c >= 0x80) return true;
  }
  return false;
}

std::string FoldCodeName(const std::string& name, uint32_t mode) {
  std::string folded = name;
  if (HasNonAsciiByte(folded)) return folded;
  for (char& c : folded) c = mode == kUpperCase ? ascii_toupper(c) : ascii_tolower(c);
  if (mode == kTitleCase && !folded.empty()) folded[0] = ascii_toupper(folded[0]);
  return folded;
}

}  // namespace zud
