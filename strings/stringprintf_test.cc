#include "strings/stringprintf.h"

#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(StringPrintfTest, ResultsAcrossTheStackBufferBoundary) {
  // 1,023 bytes fit the stack buffer with its NUL; 1,024 and more take the second pass.
  for (int n : {0, 1, 1022, 1023, 1024, 1025, 5000}) {
    std::string expected(static_cast<size_t>(n), 'q');
    EXPECT_EQ(StringPrintf("%s", expected.c_str()), expected) << n;
    std::string out = "<";
    StringAppendF(&out, "%*s>", n, "");
    EXPECT_EQ(out, "<" + std::string(static_cast<size_t>(n), ' ') + ">") << n;
  }
  EXPECT_EQ(StringPrintf("%d-%s-%.2f", 7, "x", 1.5), "7-x-1.50");
}

}  // namespace
}  // namespace zud
