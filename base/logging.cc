/*
 * Builds log records in memory and sends them to the Android log and standard error. A record's
 * constructor streams the prefix, the caller appends text, and the destructor decides whether to
 * flush and abort; an explicit Flush writes at any severity. RawLog is a separate path that
 * formats on the stack and writes straight to the descriptor.
 */
#include "base/logging.h"

#include <libgen.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/android/android_log.h"

namespace zud {
namespace {

constexpr size_t kRawBufferSize = 1024;

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    // Partial writes are resumed, but an error or a zero result drops the rest.
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

int AndroidPriorityForSeverity(int severity) {
  static constexpr int kPriorityByDistanceFromFatal[6] = {7, 6, 5, 4, 3, 2};
  // Keeps the index within 0 to 5: severity 100 becomes 3, index 0, priority 7; -3 becomes -2,
  // index 5, priority 2.
  int clamped = std::clamp(severity, -2, LOG_FATAL);
  return kPriorityByDistanceFromFatal[LOG_FATAL - clamped];
}

LogMessage::LogMessage(const char* file, int line, const char* tag, int severity) {
  Init(file, line, tag, severity);
}

void LogMessage::Init(const char* file, int line, const char* tag, int severity) {
  file_ = file;
  size_t slash = file_.rfind('/');
  // Points into this object's own file_, so file_ must not change afterwards.
  base_name_ = file_.c_str() + (slash == std::string::npos ? 0 : slash + 1);
  line_ = line;
  tag_ = tag;
  severity_ = severity;
  text_ << base_name_ << ':' << line_ << ' ';
}

LogMessage::~LogMessage() {
  if (severity_ > LOG_ERROR) {
    Flush();
    if (severity_ == LOG_FATAL) std::abort();
  }
}

void LogMessage::Flush() {
  text_ << '\n';
  const std::string text = text_.str();
  __android_log_write(AndroidPriorityForSeverity(severity_), tag_.c_str(), text.c_str());
  std::fprintf(stderr, "%s : %s", tag_.c_str(), text.c_str());
  std::fflush(stderr);
  if (severity_ == LOG_FATAL) {
    __android_log_write(ANDROID_LOG_FATAL, tag_.c_str(), "terminating.\n");
  }
}

LogMessageFatal::LogMessageFatal(const char* file, int line, const char* tag)
    : LogMessage(file, line, tag, LOG_FATAL) {}

LogMessageFatal::~LogMessageFatal() {
  Flush();
  // Aborting here means the base destructor never runs, so the record is not flushed a second
  // time.
  std::abort();
}

void RawLog(int severity, const char* file, int line, const char* format, ...) {
  char path[kRawBufferSize];
  // basename may modify its argument, hence the copy; strncpy adds no terminator when the path
  // fills the space, hence the next line.
  std::strncpy(path, file, kRawBufferSize - 1);
  path[kRawBufferSize - 1] = '\0';
  const char* base = ::basename(path);

  char buffer[kRawBufferSize];
  int prefix = std::snprintf(buffer, kRawBufferSize, "[%s : %d] RAW: ", base, line);
  if (prefix < 0) return;
  size_t length = static_cast<size_t>(prefix);
  if (length < kRawBufferSize) {
    va_list args;
    va_start(args, format);
    int body = std::vsnprintf(buffer + length, kRawBufferSize - length, format, args);
    va_end(args);
    if (body < 0) return;
    // vsnprintf returns the length the whole text needed, so this sum can exceed the buffer.
    length += static_cast<size_t>(body);
  }
  // A line that did not fit was cut by the formatter, which left its terminating zero in the
  // last byte; only the text before that zero is written.
  length = std::min(length, kRawBufferSize - 1);
  WriteAll(2, buffer, length);
  if (severity == LOG_FATAL) std::abort();
}

}  // namespace zud
