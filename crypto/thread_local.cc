#include "crypto/thread_local.h"

#include <pthread.h>

#include <cstdlib>

#include "base/port/mutex.h"
#include "base/port/once.h"

namespace zud {
namespace {

OnceWord g_key_once{kOnceIdle};
pthread_key_t g_key;
bool g_key_failed = false;

Mutex g_destructors_mutex(kLinkerInitialized);
ThreadLocalDestructor g_destructors[kNumThreadLocals];

void ThreadLocalDestructorRun(void* arg) {
  if (arg == nullptr) return;
  void** slots = static_cast<void**>(arg);
  ThreadLocalDestructor destructors[kNumThreadLocals];
  {
    MutexLock lock(&g_destructors_mutex);
    for (int i = 0; i < kNumThreadLocals; ++i) destructors[i] = g_destructors[i];
  }
  for (int i = 0; i < kNumThreadLocals; ++i) {
    if (destructors[i] != nullptr) destructors[i](slots[i]);
  }
  free(slots);
}

void ThreadLocalInit() { g_key_failed = pthread_key_create(&g_key, ThreadLocalDestructorRun) != 0; }

}  // namespace

void* CRYPTO_get_thread_local(ThreadLocalSlot slot) {
  OnceInit(&g_key_once, ThreadLocalInit);
  if (g_key_failed) return nullptr;
  void** slots = static_cast<void**>(pthread_getspecific(g_key));
  return slots == nullptr ? nullptr : slots[slot];
}

int CRYPTO_set_thread_local(ThreadLocalSlot slot, void* value, ThreadLocalDestructor destructor) {
  OnceInit(&g_key_once, ThreadLocalInit);
  if (g_key_failed) {
    destructor(value);
    return 0;
  }
  void** slots = static_cast<void**>(pthread_getspecific(g_key));
  if (slots == nullptr) {
    slots = static_cast<void**>(calloc(kNumThreadLocals, sizeof(void*)));
    if (slots == nullptr) {
      destructor(value);
      return 0;
    }
    if (pthread_setspecific(g_key, slots) != 0) {
      free(slots);
      destructor(value);
      return 0;
    }
  }
  {
    MutexLock lock(&g_destructors_mutex);
    g_destructors[slot] = destructor;
  }
  slots[slot] = value;
  return 1;
}

}  // namespace zud
