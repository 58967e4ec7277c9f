// Counts the calls that open files, start threads or read the environment between
// LoadWatchStart and LoadWatchStop, from any code of the process (see load_watch.c).
#ifndef ZUD_LIB_STATIC_INIT_LOAD_WATCH_H_
#define ZUD_LIB_STATIC_INIT_LOAD_WATCH_H_

#ifdef __cplusplus
extern "C" {
#endif

enum { kLoadWatchMaxNames = 4, kLoadWatchNameSize = 64 };

struct LoadWatchCounts {
  int file_opens;
  int thread_starts;
  int environment_reads;
  // The first variable names read (empty past environment_reads).
  char read_names[kLoadWatchMaxNames][kLoadWatchNameSize];
};

void LoadWatchStart(void);
struct LoadWatchCounts LoadWatchStop(void);

#ifdef __cplusplus
}  // extern "C"
#endif

#endif  // ZUD_LIB_STATIC_INIT_LOAD_WATCH_H_
