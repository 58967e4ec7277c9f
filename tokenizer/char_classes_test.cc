/*
 * Checks the character classes against one table of code points, each row giving the expected word
 * set, ideographic and segmentation answers. Many rows sit on either side of a range edge, such as
 * U+9FCC and U+9FCD, so a bound that is off by one shows up.
 */
#include "tokenizer/char_classes.h"

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(CharClassesTest, WordSetIdeographsAndThai) {
  struct Case {
    char32 r;
    bool word_set;
    bool cjk;
    // A column of its own, not derived from cjk, because Thai runes are segmented without being
    // ideographic: U+0E01 expects true, false, true.
    bool segment;
  } cases[] = {
      {'a', true, false, false},       {'0', true, false, false},     {'_', true, false, false},
      {'&', true, false, false},       {'*', true, false, false},     {'+', false, false, false},
      {'-', false, false, false},      {'\'', false, false, false},   {' ', false, false, false},
      {0, false, false, false},        {0x00E9, true, false, false},  {0x0301, true, false, false},
      {0x00B2, true, false, false},    {0x2019, false, false, false}, {0x200C, true, false, false},
      {0x200D, true, false, false},    {0xFF3F, true, false, false},  {0xFF06, true, false, false},
      {0xFF0B, true, false, false},    {0x309B, true, true, true},    {0x30A0, true, true, true},
      {0x10FF, true, false, false},    {0x1100, true, true, true},    {0x3004, false, false, false},
      {0x3005, true, true, true},      {0x4E00, true, true, true},    {0x9FCC, true, true, true},
      {0x9FCD, false, false, false},   {0xAC00, true, true, true},    {0xFFDC, true, true, true},
      {0xFFDD, false, false, false},   {0x20000, true, true, true},   {0x2FA1D, true, true, true},
      {0x2FA1E, false, false, false},  {0x0E01, true, false, true},   {0x0E3F, false, false, true},
      {0x0E5B, false, false, true},    {0x0E5C, false, false, false}, {0x0E00, false, false, false},
      {0xE0100, true, false, false},   {0xE01F0, false, false, false}, {0x10FFFF, false, false, false},
      {0x037F, false, false, false},   // added after Unicode 6.3
  };
  for (const Case& c : cases) {
    // EXPECT lets the loop go on after a mismatch, and the code point printed in hex tells which
    // row failed.
    EXPECT_EQ(IsInWordSet(c.r), c.word_set) << std::hex << c.r;
    EXPECT_EQ(IsCjkRune(c.r), c.cjk) << std::hex << c.r;
    // Derived from two columns, so U+0E3F must not be a word character although it needs
    // segmentation.
    EXPECT_EQ(IsWordChar(c.r), c.word_set || c.cjk) << std::hex << c.r;
    EXPECT_EQ(NeedsSegmentation(c.r), c.segment) << std::hex << c.r;
  }
}

}  // namespace
}  // namespace zud
