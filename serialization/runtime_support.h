// The message runtime's own support layer: a once-initialiser, a mutex wrapper, the shutdown
// list and the runtime's log records and fatal checks.
//
// The runtime's records are built but written nowhere: a record below the fatal level has no
// effect, and a fatal record aborts the process without output. Tests may install a handler
// that sees every finished record (SetLogHandlerForTesting, ScopedLogCapture) before the
// runtime drops it or aborts.
//
// Thread-safe: RuntimeOnceInit, OnShutdown and log records may be used from any thread.
#ifndef ZUD_SERIALIZATION_RUNTIME_SUPPORT_H_
#define ZUD_SERIALIZATION_RUNTIME_SUPPORT_H_

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zud {

// One word per once-initialised thing: 0 idle, 1 running, 2 done. Zero-filled storage is idle.
using RuntimeOnceWord = std::atomic<intptr_t>;

constexpr intptr_t kRuntimeOnceIdle = 0;
constexpr intptr_t kRuntimeOnceRunning = 1;
constexpr intptr_t kRuntimeOnceDone = 2;

// A closure with three virtual operations (destructor, deleting destructor, Run).
class Closure {
 public:
  virtual ~Closure() = default;
  virtual void Run() = 0;
};

// Calls a plain function. A self-deleting closure deletes itself after the call.
class FunctionClosure0 : public Closure {
 public:
  FunctionClosure0(void (*function)(), bool self_deleting)
      : function_(function), self_deleting_(self_deleting) {}
  ~FunctionClosure0() override {}
  void Run() override;

 private:
  void (*function_)();
  bool self_deleting_;
};

// A callback yielding a result, with three virtual operations (destructor, deleting
// destructor, Run).
template <typename R>
class ResultCallback {
 public:
  virtual ~ResultCallback() {}
  virtual R Run() = 0;
};

// Calls function(argument). A self-deleting callback deletes itself after the call.
template <typename R, typename Arg>
class FunctionResultCallback_1_0 : public ResultCallback<R> {
 public:
  FunctionResultCallback_1_0(R (*function)(Arg), bool self_deleting, Arg argument)
      : function_(function), self_deleting_(self_deleting), argument_(argument) {}
  ~FunctionResultCallback_1_0() override {}
  R Run() override {
    bool self_deleting = self_deleting_;
    R result = function_(argument_);
    if (self_deleting) delete this;
    return result;
  }

 private:
  R (*function_)(Arg);
  bool self_deleting_;
  Arg argument_;
};

// A heap callback that survives its runs; the caller owns it.
template <typename R, typename Arg>
ResultCallback<R>* NewPermanentCallback(R (*function)(Arg), Arg argument) {
  return new FunctionResultCallback_1_0<R, Arg>(function, false, argument);
}

namespace internal {
void RuntimeOnceInitSlow(RuntimeOnceWord* word, void (*function)());
}  // namespace internal

// Runs `function` exactly once per word in the process; every caller returns only after it
// has completed. The function must not run RuntimeOnceInit on the same word (it would wait
// for itself forever). The fast path is one acquire load.
inline void RuntimeOnceInit(RuntimeOnceWord* word, void (*function)()) {
  if (word->load(std::memory_order_acquire) != kRuntimeOnceDone) {
    internal::RuntimeOnceInitSlow(word, function);
  }
}

// A heap-allocated POSIX mutex with default attributes. A failing lock or unlock is a fatal
// record ("pthread_mutex_lock: " or "pthread_mutex_unlock: " and the system's error text).
class RuntimeMutex {
 public:
  RuntimeMutex();
  RuntimeMutex(const RuntimeMutex&) = delete;
  RuntimeMutex& operator=(const RuntimeMutex&) = delete;
  ~RuntimeMutex();

  void Lock();
  void Unlock();

 private:
  pthread_mutex_t* mutex_;
};

// Holds a RuntimeMutex for its own lifetime.
class RuntimeMutexLock {
 public:
  explicit RuntimeMutexLock(RuntimeMutex* mu) : mu_(mu) { mu_->Lock(); }
  RuntimeMutexLock(const RuntimeMutexLock&) = delete;
  RuntimeMutexLock& operator=(const RuntimeMutexLock&) = delete;
  ~RuntimeMutexLock() { mu_->Unlock(); }

 private:
  RuntimeMutex* const mu_;
};

// Appends `function` to the process-wide shutdown list, in registration order (duplicates
// kept). Nothing in the library runs the list: what the functions would delete lives until the
// process ends. Safe from any thread.
void OnShutdown(void (*function)());

// The registered functions in order (for tests and leak checkers; they are not run).
std::vector<void (*)()> ShutdownFunctionsForTesting();

// Runs the registered functions in order and empties the list. The library never calls this;
// it exists for leak checkers that want the runtime's globals freed at the very end.
void RunShutdownFunctionsForLeakChecking();

// Exposes a string's bytes for writing: null for an empty string, else its first byte, taken
// through mutable access so the bytes belong to this string alone.
inline char* string_as_array(std::string* s) { return s->empty() ? nullptr : &(*s)[0]; }

namespace internal {

enum RuntimeLogLevel : int32_t {
  RUNTIME_LOGLEVEL_WARNING = 1,
  RUNTIME_LOGLEVEL_ERROR = 2,
  RUNTIME_LOGLEVEL_FATAL = 3,
};

// One record of the runtime's logging. Finish drops it, or aborts at the fatal level.
class LogMessage {
 public:
  LogMessage(int32_t level, const char* filename, int32_t line)
      : level_(level), filename_(filename), line_(line) {}
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;

  LogMessage& operator<<(const char* text) {
    message_ += text;
    return *this;
  }
  LogMessage& operator<<(const std::string& text) {
    message_ += text;
    return *this;
  }
  // Formatted with "%d".
  LogMessage& operator<<(int value);

  // Below the fatal level: takes and releases the silencer mutex and discards the record.
  // At the fatal level: aborts.
  void Finish();

 private:
  int32_t level_;
  const char* filename_;
  int32_t line_;
  std::string message_;
};

// Lets a check macro end in an expression of type void: `LogFinisher() = LogMessage(...) << x`.
class LogFinisher {
 public:
  void operator=(LogMessage& record) { record.Finish(); }
};

// A finished record as a test handler sees it.
struct LogRecord {
  int level;
  std::string filename;
  int line;
  std::string message;
};

// Called with every finished record, before a fatal record aborts. Null (the default) means
// none. Returns the previous handler.
using LogHandler = void (*)(int level, const char* filename, int line, const std::string& message);
LogHandler SetLogHandlerForTesting(LogHandler handler);

// A handler that writes "<message>\n" to standard error: death tests install it so that the
// text of the fatal record can be matched.
void WriteLogRecordToStderr(int level, const char* filename, int line, const std::string& message);

// Collects the records finished (by any thread) while it lives. Not nestable.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  ~ScopedLogCapture();

  std::vector<LogRecord> records() const;
  // The message texts only, in order.
  std::vector<std::string> messages() const;
};

}  // namespace internal
}  // namespace zud

// The runtime's fatal checks: a record beginning "CHECK failed: ", the condition and ": ",
// to which the statement may stream more text; then abort.
#define ZUD_RUNTIME_LOG(level, file, line) ::zud::internal::LogMessage((level), (file), (line))

// The condition's text is taken where the macro is written, before any macro inside it
// (such as NULL) expands.
#define ZUD_RUNTIME_CHECK_TEXT_AT(file, line, condition, text)                       \
  (__builtin_expect(static_cast<bool>(condition), 1))                                \
      ? (void)0                                                                      \
      : ::zud::internal::LogFinisher() =                                             \
            ZUD_RUNTIME_LOG(::zud::internal::RUNTIME_LOGLEVEL_FATAL, (file), (line)) \
            << "CHECK failed: " text ": "

#define ZUD_RUNTIME_CHECK_AT(file, line, condition) \
  ZUD_RUNTIME_CHECK_TEXT_AT(file, line, condition, #condition)
#define ZUD_RUNTIME_CHECK_OP_AT(file, line, op, a, b) \
  ZUD_RUNTIME_CHECK_TEXT_AT(file, line, (a)op(b), "(" #a ") " #op " (" #b ")")

#define ZUD_RUNTIME_CHECK(condition) \
  ZUD_RUNTIME_CHECK_TEXT_AT(__FILE__, __LINE__, condition, #condition)
#define ZUD_RUNTIME_CHECK_OP(op, a, b) \
  ZUD_RUNTIME_CHECK_TEXT_AT(__FILE__, __LINE__, (a)op(b), "(" #a ") " #op " (" #b ")")
#define ZUD_RUNTIME_CHECK_EQ(a, b) ZUD_RUNTIME_CHECK_OP(==, a, b)
#define ZUD_RUNTIME_CHECK_NE(a, b) ZUD_RUNTIME_CHECK_OP(!=, a, b)
#define ZUD_RUNTIME_CHECK_LE(a, b) ZUD_RUNTIME_CHECK_OP(<=, a, b)
#define ZUD_RUNTIME_CHECK_LT(a, b) ZUD_RUNTIME_CHECK_OP(<, a, b)
#define ZUD_RUNTIME_CHECK_GE(a, b) ZUD_RUNTIME_CHECK_OP(>=, a, b)
#define ZUD_RUNTIME_CHECK_GT(a, b) ZUD_RUNTIME_CHECK_OP(>, a, b)

// Records that are not checks: ZUD_RUNTIME_RECORD(ERROR) << "text"; finished at the semicolon.
#define ZUD_RUNTIME_RECORD(severity)                 \
  ::zud::internal::LogFinisher() = ZUD_RUNTIME_LOG( \
      ::zud::internal::RUNTIME_LOGLEVEL_##severity, __FILE__, __LINE__)

#endif  // ZUD_SERIALIZATION_RUNTIME_SUPPORT_H_
