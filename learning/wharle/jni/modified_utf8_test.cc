/*
 * Runs a table of byte strings through ToModifiedUtf8, covering unchanged text, NUL, a
 * supplementary code point and malformed input.
 */
#include "learning/wharle/jni/modified_utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace zud {
namespace {

TEST(ModifiedUtf8Test, Conversions) {
  // The fields are std::string so that a case can hold a NUL; built without its length of 3, that
  // input would stop at "a".
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"", ""},
      {"0 0.5 0.4 cat\n", "0 0.5 0.4 cat\n"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},  // valid: unchanged
      {std::string("a\0b", 3), "a\xC0\x80" "b"},
      {"\xF0\x9F\x98\x80", "\xED\xA0\xBD\xED\xB8\x80"},  // U+1F600 as two surrogates
      {"x\xFFy", "x\xEF\xBF\xBDy"},                    // stray byte
      {"\xC3", "\xEF\xBF\xBD"},                        // cut-off sequence
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},        // overlong form
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToModifiedUtf8(c.in), c.out) << c.in;
  }
}

}  // namespace
}  // namespace zud
