#include "jni/services/crash_handler.h"

#include <atomic>
#include <cstring>

namespace zud {
namespace {

std::atomic<CrashReporter> reporter{nullptr};
// Indexed by signal number; written by InstallCrashHandler before the handler can run.
struct sigaction saved_actions[NSIG];

bool IsInstructionFault(int signal, const siginfo_t* info) {
  bool fault_signal = signal == SIGSEGV || signal == SIGBUS || signal == SIGILL || signal == SIGFPE;
  return fault_signal && info != nullptr && info->si_code > 0;
}

void RestoreDefault(int signal) {
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  sigemptyset(&action.sa_mask);
  action.sa_handler = SIG_DFL;
  sigaction(signal, &action, nullptr);
}

void CrashSignalHandler(int signal, siginfo_t* info, void* context) {
  CrashReporter report = reporter.load(std::memory_order_acquire);
  if (report != nullptr) {
    int code = info != nullptr ? info->si_code : 0;
    uint64_t address =
        info != nullptr ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(info->si_addr)) : 0;
    report(signal, code, address);
  }

  const struct sigaction& previous = saved_actions[signal];
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signal, info, context);
    return;
  }
  if (previous.sa_handler == SIG_IGN) {
    // Returning from a fault runs the faulting instruction again; with the default action
    // back, that ends the process.
    if (IsInstructionFault(signal, info)) RestoreDefault(signal);
    return;
  }
  if (previous.sa_handler == SIG_DFL) {
    // The signal is blocked while this handler runs: the raised copy arrives on return, under
    // the default action.
    RestoreDefault(signal);
    if (!IsInstructionFault(signal, info)) raise(signal);
    return;
  }
  previous.sa_handler(signal);
}

bool IsThisHandler(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &CrashSignalHandler;
}

}  // namespace

int InstallCrashHandler(CrashReporter new_reporter) {
  reporter.store(new_reporter, std::memory_order_release);
  struct sigaction action;
  std::memset(&action, 0, sizeof(action));
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  action.sa_sigaction = &CrashSignalHandler;
  int result = 0;
  for (int signal : kCrashSignals) {
    struct sigaction previous;
    result = sigaction(signal, &action, &previous);
    if (result == 0 && !IsThisHandler(previous)) saved_actions[signal] = previous;
  }
  return result;
}

}  // namespace zud
