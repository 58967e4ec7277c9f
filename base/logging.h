// Logging and fatal checks of the library's own code.
//
// A record goes to the Android log under its tag (the library's code always uses "native") and
// to the standard error stream as the tag, " : " and the text. Only fatal records are written:
// records of lower severity are built and discarded. A fatal record is followed by the Android
// log entry "terminating.\n" and the process aborts.
//
//   CHECK(fd >= 0) << "bad descriptor";      // "Check failed: fd >= 0 bad descriptor"
//   LOG(FATAL) << "Not implemented.";
//
// Where a record must name a source path and line other than this file's own (records whose
// text is fixed by the system), the _AT forms take them explicitly:
//   CHECK_AT(kLogFile, 84, 0 == pthread_mutex_init(&m, nullptr));
//
// Thread-safe: each record is private to the thread that builds it.
#ifndef ZUD_BASE_LOGGING_H_
#define ZUD_BASE_LOGGING_H_

#include <sstream>
#include <string>

namespace zud {

// Severities; values below LOG_INFO are verbose levels.
constexpr int LOG_INFO = 0;
constexpr int LOG_WARNING = 1;
constexpr int LOG_ERROR = 2;
constexpr int LOG_FATAL = 3;

// The tag of every record of the library's own code.
inline constexpr char kLogTag[] = "native";

// Android log priority for a severity (clamped to -2..3): 7 fatal down to 2 verbose.
int AndroidPriorityForSeverity(int severity);

// One record under construction: the text starts with the file's base name, ':', the line
// and a blank; the statement streams the rest into stream().
class LogMessage {
 public:
  LogMessage(const char* file, int line, const char* tag, int severity);
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  // Emits the record when its severity is above LOG_ERROR, and aborts when it is LOG_FATAL.
  ~LogMessage();

  std::ostream& stream() { return text_; }

  // Writes the record to the Android log and standard error (see the file comment).
  void Flush();

 protected:
  int severity() const { return severity_; }

 private:
  void Init(const char* file, int line, const char* tag, int severity);

  std::string file_;
  const char* base_name_ = nullptr;
  int line_ = 0;
  std::string tag_;
  std::ostringstream text_;
  int severity_ = LOG_INFO;
};

// A record of severity LOG_FATAL whose end flushes it and aborts.
class LogMessageFatal : public LogMessage {
 public:
  LogMessageFatal(const char* file, int line, const char* tag);
  [[noreturn]] ~LogMessageFatal();
};

// Formats "[<base name> : <line>] RAW: " and `format` into a 1024-byte stack buffer and writes
// it to file descriptor 2 with write(2): no allocation, no streams, no newline added. A line that
// does not fit is cut to 1023 bytes. Severity LOG_FATAL aborts afterwards.
void RawLog(int severity, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

namespace logging_internal {
// Lets a conditional expression end in a stream statement: `cond ? (void)0 : Voidify() & s`.
struct Voidify {
  void operator&(std::ostream&) {}
};
}  // namespace logging_internal

}  // namespace zud

#define ZUD_LOG_STREAM_AT(file, line, severity) \
  ::zud::LogMessage((file), (line), ::zud::kLogTag, (severity)).stream()

#define LOG_AT(file, line, severity) ZUD_LOG_AT_##severity(file, line)
#define ZUD_LOG_AT_FATAL(file, line) ::zud::LogMessageFatal((file), (line), ::zud::kLogTag).stream()
#define ZUD_LOG_AT_ERROR(file, line) ZUD_LOG_STREAM_AT(file, line, ::zud::LOG_ERROR)
#define ZUD_LOG_AT_WARNING(file, line) ZUD_LOG_STREAM_AT(file, line, ::zud::LOG_WARNING)
#define ZUD_LOG_AT_INFO(file, line) ZUD_LOG_STREAM_AT(file, line, ::zud::LOG_INFO)
#define LOG(severity) LOG_AT(__FILE__, __LINE__, severity)

#define CHECK_AT(file, line, condition)                 \
  (__builtin_expect(static_cast<bool>(condition), 1))   \
      ? (void)0                                         \
      : ::zud::logging_internal::Voidify() &            \
            ZUD_LOG_AT_FATAL(file, line) << "Check failed: " #condition " "
#define CHECK(condition) CHECK_AT(__FILE__, __LINE__, condition)

#define ZUD_CHECK_OP(op, a, b)                                            \
  (__builtin_expect(static_cast<bool>((a)op(b)), 1))                      \
      ? (void)0                                                           \
      : ::zud::logging_internal::Voidify() &                              \
            ZUD_LOG_AT_FATAL(__FILE__, __LINE__) << "Check failed: " #a " " #op " " #b " "
#define CHECK_EQ(a, b) ZUD_CHECK_OP(==, a, b)
#define CHECK_NE(a, b) ZUD_CHECK_OP(!=, a, b)
#define CHECK_LT(a, b) ZUD_CHECK_OP(<, a, b)
#define CHECK_LE(a, b) ZUD_CHECK_OP(<=, a, b)
#define CHECK_GT(a, b) ZUD_CHECK_OP(>, a, b)
#define CHECK_GE(a, b) ZUD_CHECK_OP(>=, a, b)

#ifdef NDEBUG
#define DCHECK(condition) \
  while (false) CHECK(condition)
#else
#define DCHECK(condition) CHECK(condition)
#endif

#endif  // ZUD_BASE_LOGGING_H_
