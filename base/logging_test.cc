/*
 * Checks what each logging path writes, where it goes and whether the process survives. Tests in
 * the same process capture standard error and read the Android records kept in memory. Death tests
 * run the fatal statement in a child process, whose memory the parent cannot see, so the child's
 * records pass through a temporary file that the parent reads afterwards.
 */
#include "base/logging.h"

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "platform/android/android_log.h"

namespace zud {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;

// A file that the dying child mirrors its Android log records into.
class LogFile {
 public:
  // mkstemp fills in the X characters of the array and creates the file; the descriptor is closed
  // at once because only the name is needed.
  LogFile() {
    char name[] = "/tmp/zud_log_XXXXXX";
    int fd = mkstemp(name);
    close(fd);
    path_ = name;
  }
  ~LogFile() { unlink(path_.c_str()); }
  const std::string& path() const { return path_; }
  // Called inside the death statement, so the variable is set in the child's environment and not
  // in the parent's.
  void Route() const { setenv("ZUD_ANDROID_LOG_FILE", path_.c_str(), 1); }

 private:
  std::string path_;
};

// Covers all six priorities, plus values just past and far past both ends of the clamped range.
TEST(AndroidPriorityTest, ClampsSeverityIntoTheSixPriorities) {
  const struct {
    int severity;
    int priority;
  } cases[] = {{100, 7}, {4, 7}, {3, 7}, {2, 6}, {1, 5}, {0, 4}, {-1, 3}, {-2, 2}, {-3, 2}, {-100, 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(AndroidPriorityForSeverity(c.severity), c.priority) << c.severity;
  }
}

TEST(LogMessageTest, RecordsBelowFatalAreDiscarded) {
  platform::ClearAndroidLog();
  testing::internal::CaptureStderr();
  for (int severity : {LOG_ERROR, LOG_WARNING, LOG_INFO, -5}) {
    // The temporary dies at the end of this statement, so its destructor has already made the
    // discard decision before the checks below.
    LogMessage(".//offline/x.cc", 7, kLogTag, severity).stream() << "dropped";
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(platform::AndroidLogRecords().empty());
}

TEST(LogMessageTest, FlushWritesBaseNameLineAndTextToBothSinks) {
  platform::ClearAndroidLog();
  testing::internal::CaptureStderr();
  {
    // LOG_ERROR is not above the destructor's threshold, so the explicit Flush is the only write
    // and exactly one record is expected.
    LogMessage message(".//i18n/identifiers/iculocaleconverter.cc", 92, kLogTag, LOG_ERROR);
    message.stream() << "value " << 12;
    message.Flush();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "native : iculocaleconverter.cc:92 value 12\n");
  EXPECT_THAT(platform::AndroidLogRecords(),
              ElementsAre(Field(&platform::AndroidLogRecord::text,
                                "iculocaleconverter.cc:92 value 12\n")));
}

// Records built and flushed on several threads at once (natives run on many Java threads):
// each reaches the Android log whole, as one record.
TEST(LogMessageTest, ThreadsFlushWholeRecords) {
  platform::ClearAndroidLog();
  testing::internal::CaptureStderr();
  constexpr int kThreads = 4;
  constexpr int kRecords = 50;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kRecords; ++i) {
        // Discarded records are mixed in on purpose: if one leaked out, the count and the y.cc
        // pattern below would both fail.
        LogMessage(".//offline/x.cc", 7, kLogTag, LOG_INFO).stream() << "dropped " << i;
        LogMessage message(".//offline/y.cc", 9, kLogTag, LOG_ERROR);
        message.stream() << "thread " << t << " record " << i;
        message.Flush();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Ends the capture and ignores the text; only the Android records are examined.
  testing::internal::GetCapturedStderr();
  const auto records = platform::AndroidLogRecords();
  // 4 threads with 50 flushed records each make 200. Their order is not checked, since it depends
  // on scheduling.
  ASSERT_EQ(records.size(), static_cast<size_t>(kThreads * kRecords));
  for (const auto& record : records) {
    EXPECT_THAT(record.text, ::testing::MatchesRegex("y\\.cc:9 thread [0-9] record [0-9]+\n"));
  }
}

TEST(LogMessageTest, PathWithoutSlashIsItsOwnBaseName) {
  platform::ClearAndroidLog();
  testing::internal::CaptureStderr();
  LogMessage("plain.cc", 3, "tag", LOG_ERROR).Flush();
  // The blank before the newline belongs to the prefix, so it stays even when no text is streamed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "tag : plain.cc:3 \n");
}

TEST(LogDeathTest, FailedCheckLogsConditionThenTerminating) {
  // Created before the child starts, so both processes know the same path.
  LogFile log;
  // The pattern is anchored at both ends, so it also proves that "terminating." goes to the
  // Android log only and not to standard error.
  EXPECT_DEATH(
      {
        log.Route();
        int fd = -1;
        CHECK_AT(".//base/port/fd.cc", 41, fd >= 0) << "Failed to convert: " << fd;
      },
      "^native : fd.cc:41 Check failed: fd >= 0 Failed to convert: -1\n$");
  auto records = platform::ReadAndroidLogFile(log.path());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].priority, 7);
  EXPECT_EQ(records[0].tag, "native");
  EXPECT_EQ(records[0].text, "fd.cc:41 Check failed: fd >= 0 Failed to convert: -1\n");
  EXPECT_EQ(records[1].priority, 7);
  EXPECT_EQ(records[1].text, "terminating.\n");
}

// Takes the base class route: ~LogMessage itself sees LOG_FATAL, flushes and aborts, without
// LogMessageFatal.
TEST(LogDeathTest, FatalThroughPlainLogMessageAbortsToo) {
  LogFile log;
  EXPECT_DEATH(
      {
        log.Route();
        LogMessage("a/b/c.cc", 5, kLogTag, LOG_FATAL).stream() << "Not implemented.";
      },
      "native : c.cc:5 Not implemented.");
  auto records = platform::ReadAndroidLogFile(log.path());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].text, "terminating.\n");
}

TEST(LogDeathTest, CheckOpNamesBothOperands) {
  int a = 1, b = 2;
  // The message carries the operands as spelled in the source, not their values 1 and 2.
  EXPECT_DEATH(CHECK_EQ(a, b), "Check failed: a == b ");
}

TEST(RawLogTest, WritesPrefixAndFormattedTextWithoutNewline) {
  testing::internal::CaptureStderr();
  RawLog(LOG_ERROR, "./base/port/get_current_time_posix.inc", 15, "Check %s failed: %s",
         "clock_gettime(CLOCK_REALTIME, &ts) == 0", "Failed to read real-time clock.");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[get_current_time_posix.inc : 15] RAW: Check clock_gettime(CLOCK_REALTIME, &ts) == 0 "
            "failed: Failed to read real-time clock.");
}

TEST(RawLogTest, CutLineHas1023BytesAndNoTerminatingZero) {
  // Far longer than the 1024-byte buffer, so the formatter has to cut it.
  const std::string long_text(3000, 'x');
  testing::internal::CaptureStderr();
  RawLog(LOG_ERROR, "f.cc", 1, "%s", long_text.c_str());
  const std::string written = testing::internal::GetCapturedStderr();
  ASSERT_EQ(written.size(), 1023u);
  EXPECT_EQ(written.find('\0'), std::string::npos);
  // The prefix takes 16 bytes, so the 17th is the first x and 1007 of the 3000 survive the cut.
  EXPECT_EQ(written.substr(0, 17), "[f.cc : 1] RAW: x");
}

TEST(RawLogDeathTest, FatalRawLogAborts) {
  EXPECT_DEATH(RawLog(LOG_FATAL, "x/y.inc", 15, "boom %d", 3), "\\[y.inc : 15\\] RAW: boom 3");
}

}  // namespace
}  // namespace zud
