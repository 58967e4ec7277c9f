// ImageClassifier: the classifier state behind the WharleClassifier natives: one image model
// and its labels, loaded by Initialize, used by Classify and released by Finalize, with the
// maximum result count of the last Initialize.
//
// Thread-safe. Initialize and Finalize hold the state's mutex for their whole run; Classify
// takes shared references to the model and the labels under it and classifies without it, so
// a concurrent Finalize or re-initialisation never frees what a classification reads.
#ifndef ZUD_LEARNING_WHARLE_IMAGE_CLASSIFIER_H_
#define ZUD_LEARNING_WHARLE_IMAGE_CLASSIFIER_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "base/port/mutex.h"
#include "learning/wharle/image_model.h"
#include "util/status.h"

namespace zud {
namespace wharle {

class ImageClassifier {
 public:
  ImageClassifier() = default;
  ImageClassifier(const ImageClassifier&) = delete;
  ImageClassifier& operator=(const ImageClassifier&) = delete;

  // Stores max_results first, whatever follows. Already initialised: OK, nothing else changes.
  // Otherwise reads the model file (a serialized ComputeGraphProto, at most 1 GiB) into an
  // image model of image_size × image_size × 3 with `mean` and `scale`, and the labels when
  // labels_path is not empty. A refused model or label file leaves the state as it was:
  // kImageModelSize for image_size ≤ 0, kImageModelFile for a file that cannot be opened or
  // parsed (a path that names no regular file among them, refused without blocking), the
  // label file's refusals of ParseClassifierLabels, else the image model's or the model
  // loader's detail code.
  Status Initialize(const std::string& model_path, const std::string& labels_path,
                    int image_size, int mean, int scale, int max_results)
      ZUD_EXCLUDES(mutex_);
  // The result text of an RGBA photo; the empty string when not initialised.
  std::string Classify(const uint8_t* pixels, int stride, int width, int height) const
      ZUD_EXCLUDES(mutex_);
  // Releases the model and the labels (classifications running keep theirs until they end).
  void Finalize() ZUD_EXCLUDES(mutex_);

  bool initialized() const ZUD_EXCLUDES(mutex_);

 private:
  mutable Mutex mutex_;
  bool initialized_ ZUD_GUARDED_BY(mutex_) = false;
  std::shared_ptr<const ImageModel> model_ ZUD_GUARDED_BY(mutex_);
  std::shared_ptr<const ClassLabels> labels_ ZUD_GUARDED_BY(mutex_);
  std::atomic<int32_t> max_results_{0};
};

// The one classifier of the process, behind the WharleClassifier natives. Built by the
// library's load-time steps (or the first call) and destroyed at exit.
ImageClassifier& ProcessImageClassifier();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_IMAGE_CLASSIFIER_H_
