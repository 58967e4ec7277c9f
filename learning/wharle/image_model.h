// The image classifier's model: a compute graph with the photo geometry and normalisation it
// expects, the class labels with their calibration, and the classification of an RGBA photo
// into a text of ranked, calibrated class scores, one line per class:
// "<index> <calibrated> <score> <label>\n", both scores as %.3g, a "quality-score" class first.
//
// An ImageModel is immutable after Create; classifications on several threads share it (each
// runs its own compute context). Labels are likewise read-only once parsed.
#ifndef ZUD_LEARNING_WHARLE_IMAGE_MODEL_H_
#define ZUD_LEARNING_WHARLE_IMAGE_MODEL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "learning/wharle/compute_graph.h"
#include "proto/engine/wharle.pb.h"
#include "util/statusor.h"

namespace zud {
namespace wharle {

using ::calyxen::wharle::ImageModelProto;

// The source that the image model's fatal records name.
inline constexpr char kImageModelSource[] = "calyxen/learning/wharle/image_model";

// One line of the label file: "label,slope,intercept,scale[,threshold]".
struct ClassLabel {
  std::string label;  // at most kMaxLabelBytes bytes
  float slope = 0;
  float intercept = 0;
  float scale = 0;
  float threshold = 0;
};
inline constexpr size_t kMaxLabelBytes = 999;
using ClassLabels = std::unordered_map<int32_t, ClassLabel>;

// The largest label file read: one short line per class keeps real files below a megabyte
// even for tens of thousands of classes.
inline constexpr int64_t kMaxLabelFileBytes = 16 << 20;

// Parses the lines of a label file up to the first empty line (or the end); entry i is line i
// when it holds a label and four or five numbers. A label longer than kMaxLabelBytes is cut.
ClassLabels ParseClassifierLabelText(const std::string& text);
// The same from a file; a file that cannot be opened or read gives no labels. A path that
// names no regular file is kImageLabelsNotRegularFile (refused without blocking), a file of
// more than kMaxLabelFileBytes is kImageLabelsTooLarge; neither reads more than that.
StatusOr<ClassLabels> ParseClassifierLabels(const std::string& path);

// ln(x), continued below 1e-16 by −73.6827229420847 − ln(2.000000033724767e-16 − x).
double SafeLog(float x);
// The calibrated score of a raw score under a label: 0 below its threshold, else
// scale / (1 + e^(−z)) with z = slope · logit + intercept, evaluated stably.
float CalibratedScore(float score, const ClassLabel& label);
// The result text of the first output's values: classes ranked by calibrated score, at most
// max_results of them (a negative count keeps all; the comparison is unsigned), a
// "quality-score" class first and outside the count.
std::string RankAndFormat(const std::vector<float>& values, const ClassLabels* labels,
                          int32_t max_results);

class ImageModel {
 public:
  // A model that can classify: the graph (checked by the model loader for a photo input of
  // input_height × input_width × input_depth), the four sizes, input_depth 1 or 3, at least
  // one output, and an input window inside the scaled photo. Anything else is a Status with
  // the failed check's detail code. The output sizes come from the shapes the loader follows
  // through the graph (nothing runs at load); declared num_dims must agree with them.
  // A tensor pack that the graph names is read under `pack_root` (the model file's directory)
  // and must stay inside it; an empty root opens the path as given.
  static StatusOr<std::unique_ptr<ImageModel>> Create(const ImageModelProto& proto,
                                                      const std::string& pack_root = "");

  // Classifies `height` rows of `width` RGBA pixels, each row `stride` bytes after the one
  // before (alpha ignored). The empty string when the model declares no outputs.
  std::string Classify(const uint8_t* pixels, int stride, int width, int height,
                       const ClassLabels* labels, int32_t max_results) const;

  const std::vector<int>& num_dims() const { return num_dims_; }

 private:
  ImageModel() = default;

  std::unique_ptr<ComputeGraph> graph_;
  std::vector<int> num_dims_;
  int resize_width_ = 0, resize_height_ = 0;
  int input_width_ = 0, input_height_ = 0;
  int input_depth_ = 3;
  float mean_ = 0, scale_ = 1;
  bool center_crop_ = false;
};

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_IMAGE_MODEL_H_
