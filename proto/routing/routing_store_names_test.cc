/*
 * Checks the store's naming functions against tables of literal inputs and expected results, with
 * one test for each group of names. Expected paths and suffixes are spelled out in full, so a
 * changed separator, prefix or extension fails here. Rejected names sit in the tests beside
 * accepted ones. The tests share only the two limit constants, so they can run in any order.
 */
#include "proto/routing/routing_store_names.h"

#include <cstdint>
#include <limits>

#include "gtest/gtest.h"

namespace zud {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A right shift is a floor division by a power of two: -9 at level 12 moves by 3 bits and gives
// floor(-9 / 8) = -2, where plain integer division would give -1. In the rows that use kMin and
// kMax as levels, the difference of the levels does not fit in int32_t, so a plain int32_t
// subtraction would overflow.
TEST(RoutingStoreNamesTest, SuperblockOfCell) {
  struct Case {
    int32_t x, y, level, superblock_level;
    SuperblockCoordinates want;
  };
  const Case cases[] = {
      {1000, 2000, 12, 9, {125, 250}},  // finer cells shift right
      {3, 5, 7, 9, {12, 20}},           // coarser cells shift left
      {7, 9, 9, 9, {7, 9}},             // same level: unchanged
      {-1, -9, 12, 9, {-1, -2}},        // arithmetic right shift rounds toward minus infinity
      {-3, 5, 7, 9, {-12, 20}},
      {kMax, kMin, 40, 9, {0, -1}},     // shift counts of 31 and more give the sign
      {kMax, kMin, 39, 9, {1, -2}},     // a count of 30 still shifts
      {1, 1, 0, 40, {0, 0}},            // a left shift of 32 or more gives 0
      {1, -1, 0, 31, {kMin, kMin}},     // bits shifted out are dropped
      {5, 6, kMin, kMax, {0, 0}},       // extreme levels do not overflow the shift count
      {5, -6, kMax, kMin, {0, -1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SuperblockOfCell(c.x, c.y, c.level, c.superblock_level), c.want)
        << c.x << "," << c.y << " level " << c.level << " superblock level "
        << c.superblock_level;
  }
}

TEST(RoutingStoreNamesTest, SuperblockFileNames) {
  EXPECT_EQ(SuperblockFileSuffix(125, 250, 9, false), "125-250-z9-a");
  EXPECT_EQ(SuperblockFileSuffix(125, 250, 9, true), "125-250-z9-b");
  EXPECT_EQ(SuperblockFileSuffix(-4, 0, 11, false), "-4-0-z11-a");
  EXPECT_EQ(IndexFilePath("/store"), "/store/index");

  StatusOr<std::string> path = SuperblockFilePath("/store", "125-250-z9-a");
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(path.value(), "/store/superblock-125-250-z9-a");
  // The empty suffix is listed because a check of the characters alone would accept it.
  for (const char* bad : {"", "../../etc/passwd", "1-2-z9-a/x", "a b", "x\n"}) {
    StatusOr<std::string> rejected = SuperblockFilePath("/store", bad);
    EXPECT_FALSE(rejected.ok()) << bad;
    EXPECT_EQ(rejected.canonical_code(), kCodeFailure) << bad;
  }
}

TEST(RoutingStoreNamesTest, DataFilePathAddsOneSeparator) {
  struct Case {
    const char* directory;
    std::string_view name;
    const char* want;  // null: rejected
  };
  // The NUL row passes its length explicitly, because a string_view built from the bare literal
  // would stop at the NUL and hold only the valid name "a".
  const Case cases[] = {
      {"/store", "0a1b", "/store/rgraph-0a1b.data"},
      {"/store/", "0a1b", "/store/rgraph-0a1b.data"},
      {"", "x", "/rgraph-x.data"},
      {"/store", "", nullptr},
      {"/store", "../x", nullptr},
      {"/store", "a/b", nullptr},
      {"/store", "a\\b", nullptr},
      {"/store", std::string_view("a\0b", 3), nullptr},
      {"/store", "..", nullptr},
  };
  for (const Case& c : cases) {
    StatusOr<std::string> path = DataFilePath(c.directory, c.name);
    if (c.want == nullptr) {
      EXPECT_FALSE(path.ok()) << c.directory << " " << c.name;
    } else {
      ASSERT_TRUE(path.ok()) << c.directory << " " << c.name;
      EXPECT_EQ(path.value(), c.want);
    }
  }
}

// The limits and the negative last component show that the numbers are printed as signed decimals.
TEST(RoutingStoreNamesTest, KeyText) {
  EXPECT_EQ(RoutileKeyText(3, 5, 7, 1), "3:5 v7 l1");
  EXPECT_EQ(RoutileKeyText(-1, 0, 0, 0), "-1:0 v0 l0");
  EXPECT_EQ(RoutileKeyText(kMax, kMin, 2, -3), "2147483647:-2147483648 v2 l-3");
}

}  // namespace
}  // namespace zud
