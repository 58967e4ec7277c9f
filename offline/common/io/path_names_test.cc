/*
 * Checks the path helpers against literal results, in three of the tests from tables whose rows
 * print their input on failure. The two name checks share one table, so a name shows both verdicts
 * side by side.
 */
#include "offline/common/io/path_names.h"

#include <gtest/gtest.h>

namespace zud {
namespace {

TEST(JoinPathTest, JoinsWithOneSlash) {
  struct Case {
    const char* base;
    const char* name;
    const char* joined;
  } cases[] = {
      {"/data/store", "index", "/data/store/index"},
      {"/data/store/", "index", "/data/store/index"},
      {"/data/store", "/abs/file", "/abs/file"},
      {"/data/store", "", "/data/store"},
      {"", "index", "index"},
      {"/", "x", "/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(JoinPath(c.base, c.name), c.joined) << c.base << " + " << c.name;
  }
}

// In "../a/../.." the second ".." removes a, and the third finds only a kept ".." before it, so it
// is stacked as well.
TEST(NormalizePathTest, CollapsesDotsAndSlashes) {
  struct Case {
    const char* path;
    const char* normalized;
  } cases[] = {
      {"a//b/./c/../d/", "a/b/d"},
      {"/a/../../b", "/b"},
      {"../a/../..", "../.."},
      {"//", "/"},
      {"", "."},
      {".", "."},
      {"a/..", "."},
      {"/x/y/", "/x/y"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizePath(c.path), c.normalized) << c.path;
}

TEST(DirectoryPartTest, SplitsAtLastSlash) {
  EXPECT_EQ(DirectoryPart("/data/store/index"), "/data/store");
  EXPECT_EQ(DirectoryPart("/index"), "/");
  EXPECT_EQ(DirectoryPart("index"), "");
  // The trailing slash is the last one, so the result is the directory itself and not its parent.
  EXPECT_EQ(DirectoryPart("a/b/"), "a/b");
}

TEST(NameChecksTest, RefuseNamesLeavingTheRoot) {
  struct Case {
    const char* name;
    bool bare;
    bool contained;
  } cases[] = {
      {"index", true, true},
      {"rgraph-0123.data", true, true},
      {"..data", true, true},
      {"", false, true},
      {".", false, true},
      {"..", false, false},
      {"a/b", false, true},
      {"a/../b", false, true},
      {"a/../../b", false, false},
      {"../b", false, false},
      {"/etc/passwd", false, false},
      {"sub/", false, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsBareFileName(c.name), c.bare) << c.name;
    EXPECT_EQ(IsContainedRelativePath(c.name), c.contained) << c.name;
  }
  // The explicit length 3 keeps the NUL inside the view; built from the literal alone, the view
  // would end after "a" and pass both checks.
  EXPECT_FALSE(IsBareFileName(std::string_view("a\0b", 3)));
  EXPECT_FALSE(IsContainedRelativePath(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace zud
