/*
 * Checks the concatenation, append and join functions by their exact output, including extreme
 * integers, empty pieces and empty lists.
 */
#include "strings/strcat.h"

#include <cstdint>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(StrCatTest, MixesPiecesAndIntegers) {
  std::string s = "b";
  EXPECT_EQ(StrCat("a", s), "ab");
  EXPECT_EQ(StrCat("n=", -42, "/", uint64_t{18446744073709551615ull}),
            "n=-42/18446744073709551615");
  // The piece covers two bytes of the literal, so "z" must not appear.
  EXPECT_EQ(StrCat(INT32_MIN, StringPiece("xyz", 2), ""), "-2147483648xy");
  EXPECT_EQ(StrCatPieces({"p", "", "q"}), "pq");
  EXPECT_EQ(StrCatPieces({}), "");
}

TEST(StrAppendTest, KeepsOldContent) {
  std::string s = "x";
  StrAppend(&s, 1);
  StrAppend2(&s, "-", "y");
  // The literal 0 is an int, so it is written as a digit and not taken as a null text pointer.
  StrAppend(&s, "", std::string(3, 'z'), 0);
  EXPECT_EQ(s, "x1-yzzz0");
}

TEST(JoinStringsTest, SeparatorOnlyBetweenElements) {
  struct Case {
    std::vector<std::string> elements;
    const char* joined;
  } cases[] = {
      {{}, ""}, {{"one"}, "one"}, {{"a", "b", "c"}, "a, b, c"}, {{"", ""}, ", "},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinStrings(c.elements, ", "), c.joined);
}

}  // namespace
}  // namespace zud
