// The engine's process-wide settings, each with a default under which it changes nothing:
// the matrix-product mode (0: float through Eigen), RecordRanges and
// UseReferenceImplementation (both false) and the thread-count setting (0: WHARLE_NUM_THREADS,
// else the processor count, decide). They are plain values without a lock; callers set them
// between runs, not during one.
//
// A compute context that must run in another mode or record ranges for its own run (its
// calibration pass, its operator debugging settings) installs a ScopedRunSettings on its
// thread instead of changing the process-wide values: MatrixProductMode() and RecordRanges()
// read the innermost run settings of the calling thread when there are any, so contexts
// running at once never compute in each other's modes.
#ifndef ZUD_LEARNING_WHARLE_SETTINGS_H_
#define ZUD_LEARNING_WHARLE_SETTINGS_H_

namespace zud {
namespace wharle {

// The mode of the products started on this thread: the run settings' mode, else the
// process-wide one.
int MatrixProductMode();
void SetMatrixProductMode(int mode);

bool RecordRanges();
void SetRecordRanges(bool record);

bool UseReferenceImplementation();
void SetUseReferenceImplementation(bool use);

// Run settings of the calling thread for the object's lifetime; they start as the settings in
// force when it is made. Nest; not shared between threads.
class ScopedRunSettings {
 public:
  ScopedRunSettings();
  ScopedRunSettings(const ScopedRunSettings&) = delete;
  ScopedRunSettings& operator=(const ScopedRunSettings&) = delete;
  ~ScopedRunSettings();

  int mode() const { return mode_; }
  void set_mode(int mode) { mode_ = mode; }
  bool record_ranges() const { return record_ranges_; }
  void set_record_ranges(bool record) { record_ranges_ = record; }

 private:
  int mode_;
  bool record_ranges_;
  ScopedRunSettings* outer_;
};

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_SETTINGS_H_
