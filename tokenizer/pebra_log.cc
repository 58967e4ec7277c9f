/*
 * Formats log messages and failed checks and passes them all to one writer, which decides where
 * the text goes. Both check functions build their text first and then end in a helper that logs
 * and aborts, so control does not come back to the caller.
 */
#include "tokenizer/pebra_log.h"

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/android/android_log.h"
#include "strings/stringprintf.h"

namespace zud {
namespace {

constexpr char kDefaultTag[] = "Pebra";
constexpr char kCheckTag[] = "check-fail";

// Priorities without a case, 4 among them, give 'U'.
char PriorityLetter(int priority) {
  switch (priority) {
    case 2:
      return 'V';
    case 3:
      return 'D';
    case 5:
      return 'W';
    case 6:
      return 'E';
    default:
      return 'U';
  }
}

void Write(int priority, const char* tag, const std::string& message) {
  __android_log_write(priority, tag == nullptr ? kDefaultTag : tag, message.c_str());
  if (tag == nullptr) return;
  timeval now;
  gettimeofday(&now, nullptr);
  // Seconds and microseconds are joined before printing: 5 s and 250000 us appear as 5.250.
  double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
  std::fprintf(stderr, "%c(%s) %.3f: %s\n", PriorityLetter(priority), tag, seconds,
               message.c_str());
}

[[noreturn]] void Fail(const char* file, int line, const char* expression,
                       const std::string* detail) {
  // The location is written before the detail, and both before the abort, after which nothing more
  // would be logged.
  Write(kPebraError, kCheckTag, StringPrintf("File %s line %d: %s", file, line, expression));
  if (detail != nullptr) Write(kPebraError, kCheckTag, *detail);
  std::abort();
}

}  // namespace

void PebraLog(int priority, const char* tag, const char* format, ...) {
  std::string message;
  va_list args;
  va_start(args, format);
  StringAppendV(&message, format, args);
  va_end(args);
  Write(priority, tag, message);
}

void PebraCheckFailed(const char* file, int line, const char* expression,
                      const char* detail_format, ...) {
  // PEBRA_CHECK passes a null format. Fail does not return, so the formatting below runs only with
  // a real one.
  if (detail_format == nullptr) Fail(file, line, expression, nullptr);
  std::string detail;
  va_list args;
  va_start(args, detail_format);
  StringAppendV(&detail, detail_format, args);
  va_end(args);
  Fail(file, line, expression, &detail);
}

void PebraCheckOpFailed(const char* file, int line, const char* expression,
                        const std::string& left, const std::string& right) {
  // The joined text takes the place of the expression: "(n) == (m)" with values 1 and 0 becomes
  // "(n) == (m) failed: 1 vs 0". Fail prints it through "%s", so a percent sign in it is harmless.
  std::string text = StringPrintf("%s failed: %s vs %s", expression, left.c_str(), right.c_str());
  Fail(file, line, text.c_str(), nullptr);
}

}  // namespace zud
