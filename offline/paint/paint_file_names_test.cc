/*
 * Runs the id encoding and the stored-name check over tables of cases, printing the name of a case
 * that fails.
 */
#include "offline/paint/paint_file_names.h"

#include <string>

#include "gtest/gtest.h"
#include "offline/paint/paint_detail_codes.h"

namespace zud {
namespace {

TEST(Base32EncodeCheckedTest, NamesIdsByRfc4648AndRefusesTheEmptyId) {
  // The last id needs its explicit length because it starts with a NUL. Its bytes 00 FF split into
  // 00000 00011 11111 10000, or 0, 3, 31, 16: "AD7Q", padded to eight characters.
  const struct {
    std::string id;
    std::string name;
  } cases[] = {
      {"f", "MY======"},
      {"fooba", "MZXW6YTB"},
      {"foobar", "MZXW6YTBOI======"},
      {std::string("\0\xff", 2), "AD7Q===="},
  };
  for (const auto& c : cases) {
    std::string name;
    ASSERT_TRUE(Base32EncodeChecked(c.id, &name).ok()) << c.name;
    EXPECT_EQ(name, c.name);
  }
  // Starts non-empty to show that a refused id still clears the output.
  std::string name = "left over";
  const Status status = Base32EncodeChecked("", &name);
  EXPECT_EQ(status.canonical_code(), kCodeFailure);
  EXPECT_EQ(status.logged_code(), kPaintEmptyId);
  EXPECT_EQ(name, "");
}

TEST(IsStoredFileNameTest, RefusesNamesThatCouldLeaveTheDirectory) {
  const struct {
    std::string name;
    bool bare;
  } cases[] = {
      {"MZXW6YTBOI======", true}, {"a.b", true},          {"", false},
      {"..", false},              {"a..b", false},        {"a/b", false},
      {"/etc", false},            {"a\\b", false},        {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsStoredFileName(c.name), c.bare) << c.name;
}

}  // namespace
}  // namespace zud
