/*
 * Holds process-wide settings as relaxed atomics, with a per-thread override. While a
 * ScopedRunSettings is current on a thread, the mode and range recording come from it; the
 * reference flag has no override.
 */
#include "learning/wharle/settings.h"

#include <atomic>

namespace zud {
namespace wharle {
namespace {

std::atomic<int> matrix_product_mode{0};
std::atomic<bool> record_ranges{false};
std::atomic<bool> use_reference_implementation{false};
thread_local ScopedRunSettings* run_settings = nullptr;

}  // namespace

int MatrixProductMode() {
  if (run_settings != nullptr) return run_settings->mode();
  return matrix_product_mode.load(std::memory_order_relaxed);
}

void SetMatrixProductMode(int mode) { matrix_product_mode.store(mode, std::memory_order_relaxed); }

bool RecordRanges() {
  if (run_settings != nullptr) return run_settings->record_ranges();
  return record_ranges.load(std::memory_order_relaxed);
}

void SetRecordRanges(bool record) { record_ranges.store(record, std::memory_order_relaxed); }

bool UseReferenceImplementation() {
  return use_reference_implementation.load(std::memory_order_relaxed);
}

void SetUseReferenceImplementation(bool use) {
  use_reference_implementation.store(use, std::memory_order_relaxed);
}

// The getters run before this object becomes current, so they read the enclosing scope, or the
// atomics if there is none.
ScopedRunSettings::ScopedRunSettings()
    : mode_(MatrixProductMode()), record_ranges_(RecordRanges()), outer_(run_settings) {
  run_settings = this;
}

// Scopes must end in reverse order, on the thread that opened them.
ScopedRunSettings::~ScopedRunSettings() { run_settings = outer_; }

}  // namespace wharle
}  // namespace zud
