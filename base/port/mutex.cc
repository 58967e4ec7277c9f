/*
 * Wraps POSIX mutexes and condition variables that come into being on first use. Every operation
 * first passes through EnsureInitialized, which runs Init once under the object's once word, and
 * then makes its POSIX call inside a fatal check.
 */
#include "base/port/mutex.h"

#include "base/logging.h"

namespace zud {
namespace {

// The path and lines under which this file's checks are logged.
constexpr char kLogFile[] = ".//base/port/mutex.cc";

}  // namespace

void Mutex::Initialize(void* self) { static_cast<Mutex*>(self)->Init(); }

// CHECK_AT logs the condition as spelled, so rewording the call, even __null, changes the record.
void Mutex::Init() { CHECK_AT(kLogFile, 84, 0 == pthread_mutex_init(&pthread_mutex_, __null)); }

void Mutex::EnsureInitialized() {
  // The acquire load pairs with the release store of done, making the initialised POSIX object
  // visible to this thread.
  if (once_.load(std::memory_order_acquire) != kOnceDone) {
    CallOnceImpl(&once_, nullptr, &Mutex::Initialize, this);
  }
}

Mutex::~Mutex() {
  if (!destroy_) return;
  // An object that was never used has no POSIX mutex yet, so one is created before it is
  // destroyed.
  EnsureInitialized();
  CHECK_AT(kLogFile, 87, 0 == pthread_mutex_destroy(&pthread_mutex_));
}

void Mutex::Lock() {
  EnsureInitialized();
  CHECK_AT(kLogFile, 89, 0 == pthread_mutex_lock(&pthread_mutex_));
}

void Mutex::Unlock() {
  EnsureInitialized();
  CHECK_AT(kLogFile, 91, 0 == pthread_mutex_unlock(&pthread_mutex_));
}

void CondVar::Initialize(void* self) { static_cast<CondVar*>(self)->Init(); }

void CondVar::Init() { CHECK_AT(kLogFile, 97, 0 == pthread_cond_init(&cv_, __null)); }

void CondVar::EnsureInitialized() {
  if (once_.load(std::memory_order_acquire) != kOnceDone) {
    CallOnceImpl(&once_, nullptr, &CondVar::Initialize, this);
  }
}

CondVar::~CondVar() {
  if (!destroy_) return;
  EnsureInitialized();
  CHECK_AT(kLogFile, 99, 0 == pthread_cond_destroy(&cv_));
}

void CondVar::SignalAll() {
  EnsureInitialized();
  CHECK_AT(kLogFile, 103, 0 == pthread_cond_broadcast(&cv_));
}

void CondVar::Wait(Mutex* mu) {
  EnsureInitialized();
  mu->EnsureInitialized();
  CHECK_AT(kLogFile, 106, 0 == pthread_cond_wait(&cv_, &mu->pthread_mutex_));
}

}  // namespace zud
