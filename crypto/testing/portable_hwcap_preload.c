// A test-only preload for the portable run of the AArch64 leg (scripts/test-aarch64): reports
// a processor without Advanced SIMD and the cryptography instructions, so that the capability
// probe of the shipped library, unchanged, finds the word 0 and its portable paths run in
// every program, the JVMs of the Java tests included.
//
// The emulator puts it into the programs it runs (QEMU_SET_ENV=LD_PRELOAD=...); it takes
// itself out of LD_PRELOAD at once, so that the host's programs that they start (the shell,
// Python oracles) never try to load it, while emulated children get it again from the
// emulator's variable.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/auxv.h>

__attribute__((visibility("default"))) unsigned long getauxval(unsigned long type) {
  static unsigned long (*next)(unsigned long);
  if (next == NULL) next = (unsigned long (*)(unsigned long))dlsym(RTLD_NEXT, "getauxval");
  const unsigned long value = next(type);
  return type == AT_HWCAP ? 0 : value;
}

__attribute__((constructor)) static void LeaveThePreloadList(void) { unsetenv("LD_PRELOAD"); }
