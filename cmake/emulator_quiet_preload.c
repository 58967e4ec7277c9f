// Loaded into the emulator that runs the cross-compiled programs (cmake/emulator.cmake), on the
// host: drops the emulator's own report of a program that a signal ended ("qemu: uncaught
// target signal 6 (Aborted) - core dumped"), which it writes to the program's standard error
// where the fatal-error tests read the dying program's whole output. The signal still ends the
// program as before. It takes itself out of LD_PRELOAD before the emulator copies its
// environment for the program, so the program and the host programs it starts never see it.
#define _GNU_SOURCE
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int __vfprintf_chk(FILE* stream, int flag, const char* format, va_list args);

static int IsSignalReport(const char* format) {
  static const char kReport[] = "qemu: uncaught target signal";
  return strncmp(format, kReport, sizeof kReport - 1) == 0;
}

__attribute__((visibility("default"))) int __fprintf_chk(FILE* stream, int flag,
                                                         const char* format, ...) {
  if (IsSignalReport(format)) return 0;
  va_list args;
  va_start(args, format);
  const int written = __vfprintf_chk(stream, flag, format, args);
  va_end(args);
  return written;
}

__attribute__((visibility("default"))) int fprintf(FILE* stream, const char* format, ...) {
  if (IsSignalReport(format)) return 0;
  va_list args;
  va_start(args, format);
  const int written = vfprintf(stream, format, args);
  va_end(args);
  return written;
}

__attribute__((constructor)) static void LeaveThePreloadList(void) { unsetenv("LD_PRELOAD"); }
