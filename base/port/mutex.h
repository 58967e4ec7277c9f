// Mutex, MutexLock and CondVar over POSIX mutexes and condition variables.
//
// The POSIX objects are created on first use under a once word, never in a constructor, so a
// Mutex or CondVar in zero-filled static storage (or built with the constant-initialising
// kLinkerInitialized constructor) works from the very first call, even before static
// initialisation has run, and its destructor at exit leaves the POSIX object alone. A Mutex
// built by its ordinary constructor destroys its POSIX mutex when destroyed.
//
// Every failing POSIX call is a fatal check. Mutex is not recursive; there is no try-lock,
// timed wait or single-waiter signal. Any thread may call any operation.
#ifndef ZUD_BASE_PORT_MUTEX_H_
#define ZUD_BASE_PORT_MUTEX_H_

#include <pthread.h>

#include <cstdint>

#include "base/port/once.h"
#include "base/thread_annotations.h"

namespace zud {

enum LinkerInitialized { kLinkerInitialized };

class CondVar;

class ZUD_CAPABILITY("mutex") Mutex {
 public:
  Mutex() : destroy_(true), once_(kOnceIdle) {}
  // For objects with static storage duration: constant-initialised, never destroyed.
  constexpr explicit Mutex(LinkerInitialized) : destroy_(false), once_(kOnceIdle) {}
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  ~Mutex();

  void Lock() ZUD_ACQUIRE();
  void Unlock() ZUD_RELEASE();

 private:
  friend class CondVar;
  static void Initialize(void* self);
  void Init();
  void EnsureInitialized();

  bool destroy_;
  OnceWord once_;
  pthread_mutex_t pthread_mutex_{};
};

// Holds a Mutex for its own lifetime.
class ZUD_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex* mu) ZUD_ACQUIRE(mu) : mu_(mu) { mu_->Lock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;
  virtual ~MutexLock() ZUD_RELEASE() { mu_->Unlock(); }

 private:
  Mutex* const mu_;
};

class CondVar {
 public:
  CondVar() : destroy_(true), once_(kOnceIdle) {}
  constexpr explicit CondVar(LinkerInitialized) : destroy_(false), once_(kOnceIdle) {}
  CondVar(const CondVar&) = delete;
  CondVar& operator=(const CondVar&) = delete;
  ~CondVar();

  // The caller holds `mu`. Spurious wake-ups return to the caller, who re-tests its
  // condition in a loop.
  void Wait(Mutex* mu) ZUD_REQUIRES(mu);
  // Wakes every waiter.
  void SignalAll();

 private:
  static void Initialize(void* self);
  void Init();
  void EnsureInitialized();

  bool destroy_;
  OnceWord once_;
  pthread_cond_t cv_{};
};

}  // namespace zud

#endif  // ZUD_BASE_PORT_MUTEX_H_
