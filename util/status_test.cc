/*
 * Checks the error value, the value-or-error holder and the two propagation macros through their
 * visible results. Ownership is checked by address and by a deletion counter: an unchanged message
 * address proves that the record itself was handed over, and one deletion proves that a moved
 * holder destroys its object once. Three small functions feed odd and even numbers through the
 * macros.
 */
#include "util/status.h"

#include <memory>
#include <string>

#include "gtest/gtest.h"
#include "util/statusor.h"

namespace zud {
namespace {

TEST(StatusTest, CodesAndTexts) {
  const struct {
    Status status;
    bool is_error;
    int canonical;
    int logged;
    std::string text;
  } cases[] = {
      {Status(), false, 0, 9999, "Tried to call error() on successful status {9999}"},
      {Status(2, 0), true, 2, 0, " {0}"},
      {Status(2, 2030), true, 2, 2030, " {2030}"},
      {Status(5, -7), true, 5, -7, " {-7}"},
      {Status(0, 0), true, 0, 0, " {0}"},  // an error whatever its codes
  };
  // By reference, because a case holds a Status and so cannot be copied.
  for (const auto& c : cases) {
    EXPECT_EQ(c.status.IsError(), c.is_error) << c.text;
    EXPECT_EQ(c.status.canonical_code(), c.canonical) << c.text;
    EXPECT_EQ(c.status.logged_code(), c.logged) << c.text;
    EXPECT_EQ(c.status.ToString(), c.text);
  }
}

TEST(StatusTest, MoveLeavesSourceOk) {
  Status a(3, 2023);
  Status b = std::move(a);
  EXPECT_FALSE(a.IsError());  // NOLINT(bugprone-use-after-move): moved-from is OK by contract
  EXPECT_EQ(b.logged_code(), 2023);
  Status c(2, 1);
  c = std::move(b);  // frees c's old record (the sanitizer build would report a leak)
  EXPECT_EQ(c.canonical_code(), 3);
}

TEST(StatusTest, MakeErrorStatusKeepsErrorsAndReplacesOk) {
  Status ok;
  Status from_ok = MakeErrorStatus(std::move(ok));
  EXPECT_EQ(from_ok.canonical_code(), 2);
  EXPECT_EQ(from_ok.logged_code(), 0);

  Status error(5, 1044);
  // The message lives inside the record, so its address identifies the record across the move.
  const std::string* record_message = &error.error();
  Status kept = MakeErrorStatus(std::move(error));
  EXPECT_EQ(&kept.error(), record_message);  // the very same record
  EXPECT_FALSE(error.IsError());             // NOLINT(bugprone-use-after-move)
}

struct Base {
  virtual ~Base() = default;
};
struct Counted : Base {
  explicit Counted(int* deletions) : deletions(deletions) {}
  ~Counted() override { ++*deletions; }
  int* deletions;
};

TEST(StatusOrTest, ValueStateReportsOkCodes) {
  StatusOr<std::string> value(std::string("abc"));
  EXPECT_TRUE(value.ok());
  EXPECT_EQ(value.canonical_code(), 0);
  EXPECT_EQ(value.logged_code(), 9999);
  EXPECT_EQ(value.error(), "Tried to call error() on successful StatusOr");
  EXPECT_EQ(value.ValueOrDie(), "abc");
  // The error taken from a value is the generic failure, never OK.
  Status taken = std::move(value).status();
  EXPECT_EQ(taken.canonical_code(), 2);
  EXPECT_EQ(taken.logged_code(), 0);
}

TEST(StatusOrTest, ErrorStateHandsItsRecordOutOnce) {
  StatusOr<bool> error(Status(5, 2044));
  EXPECT_FALSE(error.ok());
  EXPECT_EQ(error.canonical_code(), 5);
  EXPECT_EQ(error.logged_code(), 2044);
  Status taken = std::move(error).status();
  EXPECT_EQ(taken.logged_code(), 2044);
  EXPECT_FALSE(error.ok());  // NOLINT(bugprone-use-after-move): kind stays error, no record
}

TEST(StatusOrTest, OwnedValueIsDeletedThroughVirtualDestructor) {
  int deletions = 0;
  {
    // Both holders are destroyed at the end of this block; the moved-from one holds a null
    // pointer, so only the other deletes the object.
    StatusOr<std::unique_ptr<Base>> owner(std::unique_ptr<Base>(new Counted(&deletions)));
    StatusOr<std::unique_ptr<Base>> moved(std::move(owner));
  }
  EXPECT_EQ(deletions, 1);
}

StatusOr<int> Half(int n) {
  if (n % 2 != 0) return Status(2, 7);
  return n / 2;
}

StatusOr<int> Quarter(int n) {
  // The macro's temporary is named after its source line, so two uses in one scope must sit on
  // different lines. For 6, the first step gives 3 and the second fails with logged code 7.
  ZUD_ASSIGN_OR_RETURN(int half, Half(n));
  ZUD_ASSIGN_OR_RETURN(int quarter, Half(half));
  return quarter;
}

Status CheckQuarter(int n) {
  // Replaces the inner error: 3 fails in Half with code 7, yet the caller sees 8.
  ZUD_RETURN_IF_ERROR(Quarter(n).ok() ? Status() : Status(2, 8));
  return Status();
}

TEST(StatusOrTest, MacrosPropagateTheFirstError) {
  EXPECT_EQ(Quarter(8).ValueOrDie(), 2);
  EXPECT_EQ(Quarter(6).logged_code(), 7);
  EXPECT_FALSE(CheckQuarter(8).IsError());
  EXPECT_EQ(CheckQuarter(3).logged_code(), 8);
}

TEST(StatusOrDeathTest, ValueOfAnErrorTraps) {
  StatusOr<int> error(Status(2, 0));
  // The trap kills the process, so gtest runs the call in a child; the empty pattern accepts
  // whatever it prints.
  EXPECT_DEATH(error.ValueOrDie(), "");
}

}  // namespace
}  // namespace zud
