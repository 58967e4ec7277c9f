// The native crash handler: one signal handler for the nine fatal signals that tells a
// reporter which signal arrived (number, code, faulting address) and then passes the signal on
// to the action that was installed before it.
//
// Passing on: a saved three-argument handler is called with (signal, info, context), a saved
// one-argument handler with the signal; a saved default action is restored and the signal
// raised again, so the process ends by it; a saved ignore returns. A fault the kernel raised
// for the faulting instruction (SIGSEGV, SIGBUS, SIGILL, SIGFPE) is never simply returned
// from while ignored: the handler restores the default action first, so the instruction that
// runs again ends the process instead of looping through the handler.
//
// Installed once for the life of the process; installing again keeps the actions saved the
// first time. The handler takes no lock and allocates nothing.
#ifndef ZUD_JNI_SERVICES_CRASH_HANDLER_H_
#define ZUD_JNI_SERVICES_CRASH_HANDLER_H_

#include <signal.h>

#include <cstdint>

namespace zud {

// The signals handled, in the order of installation.
inline constexpr int kCrashSignals[] = {SIGILL, SIGABRT,   SIGFPE,  SIGBUS, SIGSEGV,
                                        SIGSYS, SIGSTKFLT, SIGXCPU, SIGXFSZ};

// Called inside the signal handler: must be async-signal tolerant.
using CrashReporter = void (*)(int signal, int code, uint64_t address);

// Sets the reporter (null: report nothing) and installs the handler (SA_SIGINFO, nothing
// blocked) for kCrashSignals in order, saving each previous action unless it is this handler.
// Returns the result of the last sigaction call: 0, or -1 with errno set.
int InstallCrashHandler(CrashReporter reporter);

}  // namespace zud

#endif  // ZUD_JNI_SERVICES_CRASH_HANDLER_H_
