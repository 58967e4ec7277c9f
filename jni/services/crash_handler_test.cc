#include "jni/services/crash_handler.h"

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "gtest/gtest.h"

namespace zud {
namespace {

// Async-signal-safe: writes "<prefix> <a> <b>\n" to standard error.
void WriteLine(const char* prefix, int64_t a, int64_t b) {
  char buffer[96];
  size_t n = 0;
  auto put = [&](char c) {
    if (n < sizeof(buffer)) buffer[n++] = c;
  };
  auto put_number = [&](int64_t v) {
    char digits[24];
    int count = 0;
    bool negative = v < 0;
    uint64_t u = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    do {
      digits[count++] = static_cast<char>('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (negative) put('-');
    while (count > 0) put(digits[--count]);
  };
  for (const char* p = prefix; *p != '\0'; ++p) put(*p);
  put(' ');
  put_number(a);
  put(' ');
  put_number(b);
  put('\n');
  ssize_t ignored = write(2, buffer, n);
  (void)ignored;
}

void Reporter(int signal, int code, uint64_t /*address*/) { WriteLine("reported", signal, code); }

void OneArgumentHandler(int signal) {
  WriteLine("one-argument", signal, 0);
  _exit(3);
}

void ThreeArgumentHandler(int signal, siginfo_t* info, void* /*context*/) {
  WriteLine("three-argument", signal, info->si_code);
  _exit(4);
}

enum class Previous { kDefault, kIgnore, kOneArgument, kThreeArgument };

void SetPrevious(int signal, Previous previous) {
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  sigemptyset(&action.sa_mask);
  switch (previous) {
    case Previous::kDefault:
      action.sa_handler = SIG_DFL;
      break;
    case Previous::kIgnore:
      action.sa_handler = SIG_IGN;
      break;
    case Previous::kOneArgument:
      action.sa_handler = &OneArgumentHandler;
      break;
    case Previous::kThreeArgument:
      action.sa_flags = SA_SIGINFO;
      action.sa_sigaction = &ThreeArgumentHandler;
      break;
  }
  ASSERT_EQ(0, sigaction(signal, &action, nullptr));
}

struct ChainCase {
  const char* name;
  int signal;
  Previous previous;
  int installs;
  // Exactly one of the two: the signal that ends the child, or its exit code.
  int killed_by;
  int exit_code;
  const char* output;  // regular expression over the child's standard error
};

// si_code of a signal sent with raise() on Linux.
#define TKILL "-6"

const ChainCase kChainCases[] = {
    {"DefaultActionIsRestoredAndRaised", SIGXCPU, Previous::kDefault, 1, SIGXCPU, 0,
     "reported 24 " TKILL},
    {"AbortEndsByAbort", SIGABRT, Previous::kDefault, 1, SIGABRT, 0, "reported 6 " TKILL},
    {"IgnoredSignalReturns", SIGSYS, Previous::kIgnore, 1, 0, 0, "reported 31 " TKILL},
    {"OneArgumentHandlerGetsTheSignal", SIGXFSZ, Previous::kOneArgument, 1, 0, 3,
     "reported 25 " TKILL "\none-argument 25 0"},
    {"ThreeArgumentHandlerGetsTheInfo", SIGSTKFLT, Previous::kThreeArgument, 1, 0, 4,
     "reported 16 " TKILL "\nthree-argument 16 " TKILL},
    {"SecondInstallKeepsTheFirstSavedHandler", SIGBUS, Previous::kOneArgument, 2, 0, 3,
     "reported 7 " TKILL "\none-argument 7 0"},
};

TEST(CrashHandlerDeathTest, ReportsThenPassesTheSignalOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const ChainCase& c : kChainCases) {
    SCOPED_TRACE(c.name);
    auto run = [&c] {
      SetPrevious(c.signal, c.previous);
      for (int i = 0; i < c.installs; ++i) {
        if (InstallCrashHandler(&Reporter) != 0) _exit(90);
      }
      raise(c.signal);
      _exit(0);
    };
    if (c.killed_by != 0) {
      EXPECT_EXIT(run(), ::testing::KilledBySignal(c.killed_by), c.output);
    } else {
      EXPECT_EXIT(run(), ::testing::ExitedWithCode(c.exit_code), c.output);
    }
  }
}

// Raises SIGILL from the instruction itself (si_code ILL_ILLOPN or ILL_ILLOPC, both > 0).
void ExecuteUndefinedInstruction() {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("ud2");
#elif defined(__aarch64__)
  asm volatile("udf #0");
#else
  raise(SIGILL);
#endif
}

// An ignored fault of the instruction itself must not loop through the handler: the
// instruction runs again under the default action and ends the process.
TEST(CrashHandlerDeathTest, IgnoredInstructionFaultEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetPrevious(SIGILL, Previous::kIgnore);
        InstallCrashHandler(&Reporter);
        ExecuteUndefinedInstruction();
      },
      ::testing::KilledBySignal(SIGILL), "reported 4 [1-9]");
}

TEST(CrashHandlerTest, LeavesOtherSignalsAlone) {
  struct sigaction before;
  ASSERT_EQ(0, sigaction(SIGTRAP, nullptr, &before));
  ASSERT_EQ(0, InstallCrashHandler(nullptr));
  struct sigaction after;
  ASSERT_EQ(0, sigaction(SIGTRAP, nullptr, &after));
  EXPECT_EQ(before.sa_handler, after.sa_handler);
  EXPECT_EQ(before.sa_flags & SA_SIGINFO, after.sa_flags & SA_SIGINFO);

  for (int signal : kCrashSignals) {
    struct sigaction installed;
    ASSERT_EQ(0, sigaction(signal, nullptr, &installed));
    EXPECT_NE(0, installed.sa_flags & SA_SIGINFO) << signal;
  }
}

}  // namespace
}  // namespace zud
