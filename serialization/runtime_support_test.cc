#include "serialization/runtime_support.h"

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"

namespace zud {
namespace {

using ::testing::ElementsAre;
using ::testing::KilledBySignal;

std::atomic<int> once_runs{0};
void CountedSlowInit() {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  once_runs.fetch_add(1);
}

TEST(RuntimeOnceInitTest, ConcurrentCallersRunTheFunctionOnceAndWaitForIt) {
  static RuntimeOnceWord word{kRuntimeOnceIdle};
  std::vector<std::thread> threads;
  std::atomic<int> saw_done{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      RuntimeOnceInit(&word, &CountedSlowInit);
      // Every caller returns only after the function completed.
      if (once_runs.load() == 1) saw_done.fetch_add(1);
    });
  }
  for (auto& t : threads) t.join();
  RuntimeOnceInit(&word, &CountedSlowInit);
  EXPECT_EQ(once_runs.load(), 1);
  EXPECT_EQ(saw_done.load(), 4);
  EXPECT_EQ(word.load(), kRuntimeOnceDone);
}

int shutdown_runs = 0;
void ShutdownA() { ++shutdown_runs; }
void ShutdownB() { ++shutdown_runs; }

TEST(OnShutdownTest, RecordsInOrderWithDuplicatesAndRunsNothing) {
  size_t before = ShutdownFunctionsForTesting().size();
  OnShutdown(&ShutdownA);
  OnShutdown(&ShutdownB);
  OnShutdown(&ShutdownA);
  std::vector<void (*)()> all = ShutdownFunctionsForTesting();
  ASSERT_EQ(all.size(), before + 3);
  EXPECT_THAT(std::vector<void (*)()>(all.begin() + before, all.end()),
              ElementsAre(&ShutdownA, &ShutdownB, &ShutdownA));
  EXPECT_EQ(shutdown_runs, 0);
}

TEST(RuntimeLogTest, RecordsBelowFatalAreDroppedButVisibleToTheHook) {
  internal::ScopedLogCapture capture;
  testing::internal::CaptureStderr();
  ZUD_RUNTIME_RECORD(WARNING) << "count " << 42;
  ZUD_RUNTIME_RECORD(ERROR) << std::string("second");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::vector<internal::LogRecord> records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].level, internal::RUNTIME_LOGLEVEL_WARNING);
  EXPECT_EQ(records[0].message, "count 42");
  EXPECT_EQ(records[1].level, internal::RUNTIME_LOGLEVEL_ERROR);
  EXPECT_EQ(records[1].message, "second");
}

TEST(RuntimeLogDeathTest, FatalCheckAbortsSilently) {
  EXPECT_EXIT(ZUD_RUNTIME_CHECK_EQ(1 + 1, 3), KilledBySignal(SIGABRT), "^$");
}

TEST(RuntimeLogDeathTest, FatalCheckTextSeenThroughTheHook) {
  EXPECT_DEATH(
      {
        internal::SetLogHandlerForTesting(&internal::WriteLogRecordToStderr);
        int count = -1;
        ZUD_RUNTIME_CHECK_GE(count, 0) << "tail";
      },
      "CHECK failed: \\(count\\) >= \\(0\\): tail");
  EXPECT_DEATH(
      {
        internal::SetLogHandlerForTesting(&internal::WriteLogRecordToStderr);
        const char* target_ = nullptr;
        ZUD_RUNTIME_CHECK(target_ != NULL);
      },
      "CHECK failed: target_ != NULL: ");
}

TEST(StringAsArrayTest, EmptyIsNullAndBytesArePrivate) {
  std::string empty;
  EXPECT_EQ(string_as_array(&empty), nullptr);
  std::string original = "abc";
  std::string copy = original;
  string_as_array(&copy)[0] = 'x';
  EXPECT_EQ(original, "abc");
  EXPECT_EQ(copy, "xbc");
}

TEST(ResultCallbackTest, PermanentCallbackRunsRepeatedly) {
  std::string target;
  std::unique_ptr<ResultCallback<std::string*>> callback(
      NewPermanentCallback(+[](std::string* s) { return s; }, &target));
  EXPECT_EQ(callback->Run(), &target);
  EXPECT_EQ(callback->Run(), &target);
}

}  // namespace
}  // namespace zud
