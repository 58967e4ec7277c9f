/*
 * Covers StringPiece and memmatch, along with the SplitPath and string_as_array helpers. The cases
 * sit at the edges: positions at or past the end, empty and null pieces, and lengths where the
 * comparison changes its method.
 */
#include "strings/stringpiece.h"

#include <string>

#include "gtest/gtest.h"
#include "strings/strutil.h"

namespace zud {
namespace {

TEST(StringPieceTest, SubstrClampsPositionAndCount) {
  StringPiece p("hello");
  EXPECT_EQ(p.substr(1, 3), "ell");
  EXPECT_EQ(p.substr(3), "lo");
  EXPECT_EQ(p.substr(9, 2), "");
  // A position equal to the length gives an empty piece at the end of the text, not a null one.
  EXPECT_EQ(p.substr(5, 1).data(), p.data() + 5);
}

TEST(StringPieceTest, FindReportsNposOutsideTheText) {
  StringPiece p("abca");
  EXPECT_EQ(p.find('a'), 0u);
  EXPECT_EQ(p.find('a', 1), 3u);
  EXPECT_EQ(p.find('a', 4), StringPiece::npos);
  EXPECT_EQ(p.find('z'), StringPiece::npos);
  EXPECT_EQ(StringPiece().find('a'), StringPiece::npos);
  EXPECT_EQ(p.find("ca"), 2u);
  // The search starts at offset 1, past the only "ab".
  EXPECT_EQ(p.find("ab", 1), StringPiece::npos);
  EXPECT_EQ(p.rfind('a'), 3u);
  // Starts at offset 2 and walks back, so the "a" at 3 is not seen.
  EXPECT_EQ(p.rfind('a', 2), 0u);
}

TEST(StringPieceTest, EqualityComparesEveryByteAtEachLength) {
  // Lengths around the word, 16-byte step and 80-byte bounds of the comparison; each pair
  // differs in exactly one byte, at every position in turn.
  for (size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 79, 80, 81, 200}) {
    std::string a(n, 'x');
    // The copy has its own buffer, so for non-empty text the equal-pointer shortcut cannot answer.
    EXPECT_TRUE(StringPiece(a) == StringPiece(std::string(a)));
    for (size_t i = 0; i < n; ++i) {
      std::string b = a;
      b[i] = 'y';
      EXPECT_FALSE(StringPiece(a) == StringPiece(b)) << "length " << n << " byte " << i;
    }
  }
  EXPECT_NE(StringPiece("ab"), StringPiece("abc"));
  // Both have length 0, and equality does not look at the pointers then.
  EXPECT_EQ(StringPiece(nullptr), StringPiece(""));
}

TEST(StringPieceTest, CompareOrdersBytesUnsignedThenLength) {
  EXPECT_LT(StringPiece("ab").compare("abc"), 0);
  // As a signed char, 0xff would be -1 and sort before "a".
  EXPECT_GT(StringPiece("\xff").compare("a"), 0);
  EXPECT_EQ(StringPiece("x").compare("x"), 0);
}

TEST(StringPieceTest, HasPrefixAndCopies) {
  EXPECT_TRUE(HasPrefix("abc", "ab", 2));
  EXPECT_FALSE(HasPrefix("a", "ab", 2));
  std::string s = "old";
  StringPiece("new").CopyToString(&s);
  EXPECT_EQ(s, "new");
  StringPiece("!").AppendToString(&s);
  StringPiece().AppendToString(&s);
  EXPECT_EQ(s, "new!");
}

TEST(MemmatchTest, FindsFirstOccurrence) {
  const char hay[] = "aabab";
  EXPECT_EQ(memmatch(hay, 5, "ab", 2), hay + 1);
  EXPECT_EQ(memmatch(hay, 5, "", 0), hay);
  // The "b" at offset 2 is followed by "a", and the one at 4 is too late for two bytes to fit.
  EXPECT_EQ(memmatch(hay, 5, "bb", 2), nullptr);
  EXPECT_EQ(memmatch(hay, 1, "aa", 2), nullptr);
  EXPECT_EQ(memmatch(hay + 3, 2, "ab", 2), hay + 3);  // needle at the very end
}

TEST(SplitPathTest, DirectoryPart) {
  struct Case {
    const char* path;
    const char* dir;
  } cases[] = {{"a/b/c", "a/b"}, {"/c", "/"}, {"c", ""}, {"a/", "a"}, {"", ""}, {"/", "/"}};
  for (const Case& c : cases) {
    StringPiece path(c.path);
    StringPiece dir = SplitPath(path);
    EXPECT_EQ(dir, c.dir) << c.path;
    // Even an empty directory must point at the start of the path.
    EXPECT_EQ(dir.data(), path.data()) << c.path;
  }
}

TEST(StringAsArrayTest, NullForEmpty) {
  std::string empty, full = "x";
  EXPECT_EQ(string_as_array(&empty), nullptr);
  EXPECT_EQ(string_as_array(&full), full.data());
}

}  // namespace
}  // namespace zud
