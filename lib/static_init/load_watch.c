// Interposes the C library's entry points through which loading could open a file, start a
// thread or read the environment, and counts their calls while a test watches. Linked into the
// executable of load_test.cc, whose symbols come before the C library's for every library it
// loads with dlopen.
#define _GNU_SOURCE
#include "lib/static_init/load_watch.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static atomic_int watching;
static atomic_int file_opens;
static atomic_int thread_starts;
static atomic_int environment_reads;
// The names read while watching, first ones first (as many as fit).
static char read_names[kLoadWatchMaxNames][kLoadWatchNameSize];

typedef int (*OpenFn)(const char*, int, ...);
typedef int (*OpenAtFn)(int, const char*, int, ...);
typedef FILE* (*FopenFn)(const char*, const char*);
typedef int (*PthreadCreateFn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
typedef char* (*GetenvFn)(const char*);

static OpenFn real_open;
static OpenFn real_open64;
static OpenAtFn real_openat;
static OpenAtFn real_openat64;
static FopenFn real_fopen;
static FopenFn real_fopen64;
static PthreadCreateFn real_pthread_create;
static GetenvFn real_getenv;
static GetenvFn real_secure_getenv;

// Resolved before main, so that no lookup happens inside a watched load.
__attribute__((constructor)) static void ResolveRealFunctions(void) {
  real_open = (OpenFn)dlsym(RTLD_NEXT, "open");
  real_open64 = (OpenFn)dlsym(RTLD_NEXT, "open64");
  real_openat = (OpenAtFn)dlsym(RTLD_NEXT, "openat");
  real_openat64 = (OpenAtFn)dlsym(RTLD_NEXT, "openat64");
  real_fopen = (FopenFn)dlsym(RTLD_NEXT, "fopen");
  real_fopen64 = (FopenFn)dlsym(RTLD_NEXT, "fopen64");
  real_pthread_create = (PthreadCreateFn)dlsym(RTLD_NEXT, "pthread_create");
  real_getenv = (GetenvFn)dlsym(RTLD_NEXT, "getenv");
  real_secure_getenv = (GetenvFn)dlsym(RTLD_NEXT, "secure_getenv");
}

static void Count(atomic_int* counter) {
  if (atomic_load(&watching)) atomic_fetch_add(counter, 1);
}

// The mode argument is read only when the flags ask for one.
static int ModeOf(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int mode = ModeOf(flags, args);
  va_end(args);
  Count(&file_opens);
  return real_open(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int mode = ModeOf(flags, args);
  va_end(args);
  Count(&file_opens);
  return real_open64(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int mode = ModeOf(flags, args);
  va_end(args);
  Count(&file_opens);
  return real_openat(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  int mode = ModeOf(flags, args);
  va_end(args);
  Count(&file_opens);
  return real_openat64(dir, path, flags, mode);
}

FILE* fopen(const char* path, const char* mode) {
  Count(&file_opens);
  return real_fopen(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  Count(&file_opens);
  return real_fopen64(path, mode);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
  Count(&thread_starts);
  return real_pthread_create(thread, attr, start, arg);
}

static void CountRead(const char* name) {
  if (!atomic_load(&watching)) return;
  int n = atomic_fetch_add(&environment_reads, 1);
  if (n < kLoadWatchMaxNames) snprintf(read_names[n], kLoadWatchNameSize, "%s", name);
}

char* getenv(const char* name) {
  CountRead(name);
  return real_getenv(name);
}

char* secure_getenv(const char* name) {
  CountRead(name);
  return real_secure_getenv(name);
}

void LoadWatchStart(void) {
  atomic_store(&file_opens, 0);
  atomic_store(&thread_starts, 0);
  atomic_store(&environment_reads, 0);
  atomic_store(&watching, 1);
}

struct LoadWatchCounts LoadWatchStop(void) {
  atomic_store(&watching, 0);
  struct LoadWatchCounts counts;
  memset(&counts, 0, sizeof(counts));
  counts.file_opens = atomic_load(&file_opens);
  counts.thread_starts = atomic_load(&thread_starts);
  counts.environment_reads = atomic_load(&environment_reads);
  for (int i = 0; i < kLoadWatchMaxNames && i < counts.environment_reads; ++i) {
    memcpy(counts.read_names[i], read_names[i], kLoadWatchNameSize);
  }
  return counts;
}
