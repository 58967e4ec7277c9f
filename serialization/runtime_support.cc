#include "serialization/runtime_support.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace zud {
namespace {

// The runtime's mutex records name its common-support source file, "stubs/common", and these
// lines; the texts are fixed, so they are kept here rather than taken from __FILE__.
constexpr char kCommonFile[] = "stubs/common";
constexpr int kLockFailedLine = 368;
constexpr int kUnlockFailedLine = 375;

std::vector<void (*)()>* shutdown_functions = nullptr;
RuntimeMutex* shutdown_functions_mutex = nullptr;
RuntimeOnceWord shutdown_functions_init{kRuntimeOnceIdle};

void InitShutdownFunctions() {
  shutdown_functions = new std::vector<void (*)()>;
  shutdown_functions_mutex = new RuntimeMutex;
}

RuntimeMutex* log_silencer_mutex = nullptr;
RuntimeOnceWord log_silencer_init{kRuntimeOnceIdle};

void DeleteLogSilencerMutex() {
  delete log_silencer_mutex;
  log_silencer_mutex = nullptr;
}

void InitLogSilencerMutex() {
  log_silencer_mutex = new RuntimeMutex;
  OnShutdown(&DeleteLogSilencerMutex);
}

std::atomic<internal::LogHandler> log_handler{nullptr};

// Records seen by the active ScopedLogCapture; guarded by capture_mutex.
std::mutex capture_mutex;
std::vector<internal::LogRecord>* captured_records = nullptr;

void CaptureRecord(int level, const char* filename, int line, const std::string& message) {
  std::lock_guard<std::mutex> lock(capture_mutex);
  if (captured_records != nullptr) {
    captured_records->push_back({level, filename, line, message});
  }
}

}  // namespace

// Kept out of line: inlined into a caller with a stack closure, the delete branch draws a
// warning although it is never taken there.
__attribute__((noinline)) void FunctionClosure0::Run() {
  // The flag is read first: a self-deleting closure is gone once it has run.
  bool self_deleting = self_deleting_;
  function_();
  if (self_deleting) delete this;
}

namespace internal {

void RuntimeOnceInitSlow(RuntimeOnceWord* word, void (*function)()) {
  FunctionClosure0 closure(function, false);
  if (word->load(std::memory_order_acquire) == kRuntimeOnceDone) return;
  intptr_t state = word->load(std::memory_order_relaxed);
  bool claimed = false;
  while (state == kRuntimeOnceIdle) {
    if (word->compare_exchange_weak(state, kRuntimeOnceRunning, std::memory_order_relaxed)) {
      claimed = true;
      break;
    }
  }
  // No fence is needed here: the claimant's initialisation happens before its release store
  // of done, and every other caller returns only after an acquire load that saw done.
  if (claimed) {
    closure.Run();
    word->store(kRuntimeOnceDone, std::memory_order_release);
    return;
  }
  while (word->load(std::memory_order_acquire) == kRuntimeOnceRunning) sched_yield();
}

}  // namespace internal

RuntimeMutex::RuntimeMutex() : mutex_(new pthread_mutex_t) { pthread_mutex_init(mutex_, nullptr); }

RuntimeMutex::~RuntimeMutex() {
  pthread_mutex_destroy(mutex_);
  delete mutex_;
}

void RuntimeMutex::Lock() {
  int result = pthread_mutex_lock(mutex_);
  if (result != 0) {
    internal::LogFinisher() =
        ZUD_RUNTIME_LOG(internal::RUNTIME_LOGLEVEL_FATAL, kCommonFile, kLockFailedLine)
        << "pthread_mutex_lock: " << strerror(result);
  }
}

void RuntimeMutex::Unlock() {
  int result = pthread_mutex_unlock(mutex_);
  if (result != 0) {
    internal::LogFinisher() =
        ZUD_RUNTIME_LOG(internal::RUNTIME_LOGLEVEL_FATAL, kCommonFile, kUnlockFailedLine)
        << "pthread_mutex_unlock: " << strerror(result);
  }
}

void OnShutdown(void (*function)()) {
  RuntimeOnceInit(&shutdown_functions_init, &InitShutdownFunctions);
  RuntimeMutexLock lock(shutdown_functions_mutex);
  shutdown_functions->push_back(function);
}

std::vector<void (*)()> ShutdownFunctionsForTesting() {
  RuntimeOnceInit(&shutdown_functions_init, &InitShutdownFunctions);
  RuntimeMutexLock lock(shutdown_functions_mutex);
  return *shutdown_functions;
}

void RunShutdownFunctionsForLeakChecking() {
  std::vector<void (*)()> functions;
  {
    RuntimeOnceInit(&shutdown_functions_init, &InitShutdownFunctions);
    RuntimeMutexLock lock(shutdown_functions_mutex);
    functions.swap(*shutdown_functions);
  }
  for (void (*function)() : functions) function();
}

namespace internal {

LogMessage& LogMessage::operator<<(int value) {
  char buffer[128];
  snprintf(buffer, sizeof(buffer), "%d", value);
  message_ += buffer;
  return *this;
}

void LogMessage::Finish() {
  LogHandler handler = log_handler.load(std::memory_order_acquire);
  if (handler != nullptr) handler(level_, filename_, line_, message_);
  if (level_ != RUNTIME_LOGLEVEL_FATAL) {
    RuntimeOnceInit(&log_silencer_init, &InitLogSilencerMutex);
    log_silencer_mutex->Lock();
    log_silencer_mutex->Unlock();
  }
  if (level_ == RUNTIME_LOGLEVEL_FATAL) abort();
}

LogHandler SetLogHandlerForTesting(LogHandler handler) {
  return log_handler.exchange(handler, std::memory_order_acq_rel);
}

void WriteLogRecordToStderr(int level, const char* filename, int line, const std::string& message) {
  fprintf(stderr, "%s\n", message.c_str());
  fflush(stderr);
}

ScopedLogCapture::ScopedLogCapture() {
  {
    std::lock_guard<std::mutex> lock(capture_mutex);
    captured_records = new std::vector<LogRecord>;
  }
  SetLogHandlerForTesting(&CaptureRecord);
}

ScopedLogCapture::~ScopedLogCapture() {
  SetLogHandlerForTesting(nullptr);
  std::lock_guard<std::mutex> lock(capture_mutex);
  delete captured_records;
  captured_records = nullptr;
}

std::vector<LogRecord> ScopedLogCapture::records() const {
  std::lock_guard<std::mutex> lock(capture_mutex);
  return *captured_records;
}

std::vector<std::string> ScopedLogCapture::messages() const {
  std::vector<std::string> texts;
  for (const LogRecord& record : records()) texts.push_back(record.message);
  return texts;
}

}  // namespace internal
}  // namespace zud
