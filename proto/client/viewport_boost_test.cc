#include "proto/client/viewport_boost.h"

#include <string>

#include "gtest/gtest.h"
#include "testing/bytes.h"

namespace zud {
namespace {

using lumo::quality::scoring::viewport::ViewportBoostCategory;

constexpr int kAbsent = -1000;

ViewportBoostBucket Bucket(const char* prefix, int level, int category, int flag) {
  ViewportBoostBucket bucket;
  if (prefix != nullptr) bucket.set_key_prefix(prefix);
  if (level != kAbsent) bucket.set_level(level);
  if (category != kAbsent) bucket.set_category(static_cast<ViewportBoostCategory>(category));
  if (flag != kAbsent) bucket.set_key_flag(flag != 0);
  return bucket;
}

TEST(ViewportBoostKeyTest, JoinsThePresentParts) {
  struct Case {
    ViewportBoostBucket bucket;
    const char* key;
  };
  const Case cases[] = {
      {Bucket(nullptr, 7, 3, 0), "7Cc"},   {Bucket(nullptr, kAbsent, 3, 0), "Cc"},
      {Bucket("v1", 12, 1, 1), "v112Lf"},  {Bucket(nullptr, -3, 2, kAbsent), "-3R"},
      {Bucket(nullptr, 0, 0, 1), "0Af"},   {Bucket("", kAbsent, kAbsent, kAbsent), ""},
      {Bucket(nullptr, kAbsent, kAbsent, kAbsent), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ViewportBoostFunctionKey(c.bucket), c.key);

  ViewportBoostBucket bucket = Bucket(nullptr, kAbsent, kAbsent, kAbsent);
  bucket.set_field_1("not in the key");
  EXPECT_EQ(ViewportBoostFunctionKey(bucket), "");
  // A category outside 0 to 3 is not stored, so the key has no category letter.
  ASSERT_TRUE(bucket.ParseFromString(Bytes({0x18, 0x05, 0x20, 0x07, 0x10, 0x00})));
  EXPECT_EQ(ViewportBoostFunctionKey(bucket), "7c");
}

// A small model whose rows tell the widening steps apart. Each function's base_boost, when
// present, is its row number, so a test can see which row was found.
class ViewportBoostLookupTest : public ::testing::Test {
 protected:
  struct Row {
    ViewportBoostBucket bucket;
    bool base, inside, sigmoid;
  };

  void SetUp() override {
    const Row rows[] = {
        {Bucket(nullptr, 7, 3, 0), true, true, false},     // 1: 7Cc
        {Bucket(nullptr, kAbsent, 3, 0), true, true, true},  // 2: Cc
        {Bucket("view", 7, 3, 0), false, true, false},       // 3: view7Cc
        {Bucket(nullptr, 9, 3, 0), true, false, false},      // 4: 9Cc, no sigmoid
        {Bucket(nullptr, 0, 3, 1), true, false, false},      // 5: 0Cf
        {Bucket(nullptr, 12, 2, 1), true, false, true},      // 6: 12Rf
        {Bucket(nullptr, kAbsent, 2, 1), true, false, false},  // 7: Rf
    };
    ViewportBoostFunctionSet set;
    double number = 1;
    for (const Row& row : rows) {
      ViewportBoostFunction* function = set.add_function();
      *function->mutable_bucket() = row.bucket;
      function->set_base_boost(row.base ? number : 0);
      if (!row.base) function->clear_base_boost();
      if (row.inside) function->set_inside_boost(number);
      if (row.sigmoid) function->mutable_outside_sigmoid()->set_far_value(number);
      number += 1;
    }
    table_ = ViewportBoostFunctionTable(set);
  }

  // The key of the function found, or "default" for the default function.
  std::string Found(const ViewportBoostBucket& bucket,
                    bool (ViewportBoostFunction::*has)() const) {
    const ViewportBoostFunction& found = FindViewportBoostFunction(
        table_, bucket, [has](const ViewportBoostFunction& f) { return (f.*has)(); });
    if (&found == &ViewportBoostFunction::default_instance()) return "default";
    return ViewportBoostFunctionKey(found.bucket());
  }

  ViewportBoostFunctionTable table_;
};

TEST_F(ViewportBoostLookupTest, WidensPrefixThenLevelsThenNoLevel) {
  using F = ViewportBoostFunction;
  struct Case {
    ViewportBoostBucket query;
    bool (F::*has)() const;
    const char* found;
  };
  const Case cases[] = {
      // The exact key first.
      {Bucket("view", 7, 3, 0), &F::has_inside_boost, "view7Cc"},
      // Then without the prefix.
      {Bucket("view", 7, 3, 0), &F::has_base_boost, "7Cc"},
      // Then levels 8 to 12 (9Cc has no sigmoid), then no level.
      {Bucket("view", 7, 3, 0), &F::has_outside_sigmoid, "Cc"},
      {Bucket(nullptr, 8, 3, 0), &F::has_base_boost, "9Cc"},
      // A level of 12 or more skips the loop.
      {Bucket(nullptr, 12, 3, 0), &F::has_base_boost, "Cc"},
      {Bucket(nullptr, 2147483647, 3, 0), &F::has_base_boost, "Cc"},
      // A negative level widens through 0.
      {Bucket(nullptr, -2, 3, 1), &F::has_base_boost, "0Cf"},
      {Bucket(nullptr, 11, 2, 1), &F::has_outside_sigmoid, "12Rf"},
      {Bucket(nullptr, 11, 2, 1), &F::has_inside_boost, "default"},
      // Without a level there is nothing to widen.
      {Bucket(nullptr, kAbsent, 1, 0), &F::has_base_boost, "default"},
      {Bucket(nullptr, kAbsent, kAbsent, kAbsent), &F::has_base_boost, "default"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Found(c.query, c.has), c.found) << ViewportBoostFunctionKey(c.query);
  }
}

TEST_F(ViewportBoostLookupTest, DefaultFunctionReadsZero) {
  const ViewportBoostFunction& found =
      FindViewportBoostFunction(table_, Bucket(nullptr, kAbsent, 1, 1),
                                [](const ViewportBoostFunction&) { return true; });
  EXPECT_EQ(found.base_boost(), 0);
  EXPECT_EQ(found.inside_boost(), 0);
  EXPECT_EQ(found.outside_sigmoid().far_value(), 0);
  EXPECT_EQ(found.outside_sigmoid().slope(), 0);
}

TEST(ViewportBoostTableTest, LaterFunctionWithTheSameKeyWins) {
  ViewportBoostFunctionSet set;
  for (double inside : {1.0, 2.0}) {
    ViewportBoostFunction* function = set.add_function();
    *function->mutable_bucket() = Bucket(nullptr, 3, 1, 0);
    function->set_inside_boost(inside);
  }
  set.mutable_function(0)->set_base_boost(5);  // not kept: the later function replaces it whole
  set.add_function();                          // no bucket: stored under the empty key
  ViewportBoostFunctionTable table(set);
  EXPECT_EQ(table.size(), 2u);
  ASSERT_NE(table.Find("3Lc"), nullptr);
  EXPECT_EQ(table.Find("3Lc")->inside_boost(), 2);
  EXPECT_FALSE(table.Find("3Lc")->has_base_boost());
  EXPECT_NE(table.Find(""), nullptr);
  EXPECT_EQ(table.Find("3Lf"), nullptr);
}

}  // namespace
}  // namespace zud
