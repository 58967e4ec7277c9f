// Host stand-in for the Android log: the two entry points that the library's logging calls,
// with the priority numbers of the platform, and a record list that tests read.
//
// Each call appends {priority, tag, text} to an in-process list and, when the environment
// variable ZUD_ANDROID_LOG_FILE names a file, appends the record to that file as well (one
// line "priority<TAB>tag<TAB>text", with the text's own newlines escaped as "\n"), so that a
// death test's parent can read what the dying child logged. Thread-safe.
#ifndef ZUD_PLATFORM_ANDROID_ANDROID_LOG_H_
#define ZUD_PLATFORM_ANDROID_ANDROID_LOG_H_

#include <cstdarg>
#include <string>
#include <vector>

extern "C" {

enum AndroidLogPriority {
  ANDROID_LOG_VERBOSE = 2,
  ANDROID_LOG_DEBUG = 3,
  ANDROID_LOG_INFO = 4,
  ANDROID_LOG_WARN = 5,
  ANDROID_LOG_ERROR = 6,
  ANDROID_LOG_FATAL = 7,
};

// Writes one record; returns the number of text bytes written, as the platform does.
int __android_log_write(int priority, const char* tag, const char* text);

// Formats `format` with `args` (printf rules) and writes the result as one record.
int __android_log_vprint(int priority, const char* tag, const char* format, va_list args);

}  // extern "C"

namespace zud::platform {

struct AndroidLogRecord {
  int priority;
  std::string tag;
  std::string text;
};

// A copy of every record written in this process since the last ClearAndroidLog().
std::vector<AndroidLogRecord> AndroidLogRecords();
void ClearAndroidLog();

// Parses the mirror file written under ZUD_ANDROID_LOG_FILE back into records.
std::vector<AndroidLogRecord> ReadAndroidLogFile(const std::string& path);

}  // namespace zud::platform

#endif  // ZUD_PLATFORM_ANDROID_ANDROID_LOG_H_
