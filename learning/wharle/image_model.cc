/*
 * Turns an RGBA photo into lines of ranked, calibrated class scores. ImageModel::Create checks a
 * model's geometry and loads its graph once; Classify then crops, scales and normalises a photo,
 * runs the graph and passes the first output to RankAndFormat, which calibrates each class with
 * its label's numbers. The labels come separately, from a size-limited file read whose text is
 * parsed line by line, and reach Classify as a pointer that may be null. Classify relies on the
 * sizes that Create has checked and stored, so a change to one usually needs a change to the
 * other.
 */
#include "learning/wharle/image_model.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/logging.h"
#include "base/port/regular_file.h"
#include "learning/wharle/compute_context.h"
#include "learning/wharle/detail_codes.h"
#include "learning/wharle/layer.h"
#include "learning/wharle/model_loader.h"

namespace zud {
namespace wharle {
namespace {

// The class whose label equals this text exactly is taken out of the ranking and printed first.
constexpr char kQualityScore[] = "quality-score";

// Ranking uses the calibrated score alone; the raw score is carried along for printing. A class
// without a label keeps calibrated 0 and an empty label.
struct Candidate {
  float score = 0;
  float calibrated = 0;
  int32_t index = 0;
  std::string label;
};

// The heap's order: a before b unless a is less than b, which keeps the smallest calibrated
// score on top.
bool HeapOrder(const Candidate& a, const Candidate& b) { return !(a.calibrated < b.calibrated); }

// Only the three numbers go through the fixed buffer, and they need far fewer than 64 bytes; the
// label is appended as a string, so its length cannot cut the line.
std::string FormatLine(const Candidate& c) {
  char numbers[64];
  std::snprintf(numbers, sizeof(numbers), "%d %.3g %.3g ", c.index,
                static_cast<double>(c.calibrated), static_cast<double>(c.score));
  return numbers + c.label + "\n";
}

Status Refuse(int detail) { return Status(kCodeFailure, detail); }

}  // namespace

ClassLabels ParseClassifierLabelText(const std::string& text) {
  // 100 is the initial bucket count; the map starts with no entries.
  ClassLabels labels(100);
  std::istringstream lines(text);
  std::string line;
  for (int32_t index = 0; std::getline(lines, line) && !line.empty(); ++index) {
    // The label runs to the first comma and must not be empty; the numbers follow it.
    const size_t comma = line.find(',');
    if (comma == 0 || comma == std::string::npos) continue;
    ClassLabel entry;
    // The count returned is that of the leading numbers read, so "1,0,1" gives 3 and leaves the
    // threshold out. Nothing after the comma gives EOF, which is negative and fails the same test.
    const int matched = std::sscanf(line.c_str() + comma + 1, "%f,%f,%f,%f", &entry.slope,
                                    &entry.intercept, &entry.scale, &entry.threshold);
    if (matched < 3) continue;
    if (matched == 3) entry.threshold = 0.0f;
    entry.label = line.substr(0, std::min(comma, kMaxLabelBytes));
    labels[index] = std::move(entry);
  }
  return labels;
}

StatusOr<ClassLabels> ParseClassifierLabels(const std::string& path) {
  const int fd = OpenRegularFile(path.c_str());
  if (fd < 0) {
    // errno is read straight after the failed open, before another call can change it. Any other
    // open failure counts as having no labels, not as an error.
    if (errno == kNotRegularFileError) {
      return Status(kCodeFailure, kImageLabelsNotRegularFile,
                    "the label file is not a regular file");
    }
    return ClassLabels(100);
  }
  // Read in pieces until the end, or until the text is past the limit whatever the file's
  // size said when it was opened: a file at the limit is read whole, a larger one is refused
  // with at most one piece more held.
  std::string text;
  char piece[65536];
  ssize_t got;
  while ((got = ReadRetrying(fd, piece, sizeof(piece))) > 0) {
    text.append(piece, static_cast<size_t>(got));
    if (text.size() > static_cast<size_t>(kMaxLabelFileBytes)) break;
  }
  // Closed ahead of the three returns below, so that each of them leaves no descriptor open.
  close(fd);
  if (text.size() > static_cast<size_t>(kMaxLabelFileBytes)) {
    return Status(kCodeFailure, kImageLabelsTooLarge,
                  "the label file is larger than " + std::to_string(kMaxLabelFileBytes) +
                      " bytes");
  }
  // A read error discards the text gathered so far, so a partly read file never yields a partial
  // set of labels.
  if (got < 0) return ClassLabels(100);
  return ParseClassifierLabelText(text);
}

// A plain logarithm would give minus infinity at 0. Here SafeLog(0) is about -37.53, so scores of
// exactly 0 or 1 still have a finite logit.
double SafeLog(float x) {
  if (x < 1e-16f) return -73.6827229420847 - std::log(2.000000033724767e-16 - x);
  return std::log(static_cast<double>(x));
}

float CalibratedScore(float score, const ClassLabel& label) {
  // Written as a negated comparison so that a NaN score also gives 0.
  if (!(score >= label.threshold)) return 0.0f;
  const float logit = static_cast<float>(SafeLog(score)) - static_cast<float>(SafeLog(1.0f - score));
  const float z = std::fma(label.slope, logit, label.intercept);
  // The two branches keep the argument of exp at or below 0, so it cannot overflow. For score 0.2,
  // slope 2, intercept -1 and scale 0.5, z is about -3.77, the second branch is taken and the
  // result is about 0.0112.
  if (z >= 0) return static_cast<float>(label.scale / (std::exp(-static_cast<double>(z)) + 1.0));
  const float e = static_cast<float>(std::exp(static_cast<double>(z)));
  return static_cast<float>(static_cast<double>(e * label.scale) / (static_cast<double>(e) + 1.0));
}

std::string RankAndFormat(const std::vector<float>& values, const ClassLabels* labels,
                          int32_t max_results) {
  std::vector<Candidate> heap;
  Candidate quality;
  bool has_quality = false;
  // -1 becomes 4294967295, which no real output reaches, so nothing is dropped; 0 stays 0 and
  // drops every ranked class.
  const size_t limit = static_cast<uint32_t>(max_results);
  for (size_t i = 0; i < values.size(); ++i) {
    Candidate c;
    c.score = values[i];
    c.index = static_cast<int32_t>(i);
    if (labels != nullptr) {
      auto it = labels->find(c.index);
      if (it != labels->end()) {
        c.label = it->second.label;
        c.calibrated = CalibratedScore(c.score, it->second);
      }
    }
    // Skipping the heap keeps this class from using up one of the max_results places. If several
    // classes carry the label, the last one is printed.
    if (c.label == kQualityScore) {
      quality = std::move(c);
      has_quality = true;
      continue;
    }
    heap.push_back(std::move(c));
    std::push_heap(heap.begin(), heap.end(), &HeapOrder);
    // The heap exceeds the limit by one entry at most, and the pop removes the smallest: with
    // limit 2 and scores 0.2, 0.7, 0.1, the 0.1 goes.
    if (heap.size() > limit) {
      std::pop_heap(heap.begin(), heap.end(), &HeapOrder);
      heap.pop_back();
    }
  }
  std::vector<Candidate> ranked;
  // The pops deliver the smallest first, hence the reversal afterwards.
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), &HeapOrder);
    ranked.push_back(std::move(heap.back()));
    heap.pop_back();
  }
  std::reverse(ranked.begin(), ranked.end());
  std::string text = has_quality ? FormatLine(quality) : std::string();
  for (const Candidate& c : ranked) text += FormatLine(c);
  return text;
}

StatusOr<std::unique_ptr<ImageModel>> ImageModel::Create(const ImageModelProto& proto,
                                                        const std::string& pack_root) {
  if (!proto.has_graph() || !proto.has_resize_width() || !proto.has_resize_height() ||
      !proto.has_input_width() || !proto.has_input_height() ||
      (proto.input_depth() != 1 && proto.input_depth() != 3) || proto.input_width() <= 0 ||
      proto.input_height() <= 0) {
    return Refuse(kImageModelFields);
  }
  if (proto.graph().output_names_size() == 0) return Refuse(kImageModelNoOutputs);
  // This keeps the window offsets in Classify from going negative and its window inside the scaled
  // photo.
  if (proto.resize_width() < proto.input_width() || proto.resize_height() < proto.input_height()) {
    return Refuse(kImageModelWindow);
  }
  std::unique_ptr<ImageModel> model(new ImageModel);
  model->resize_width_ = proto.resize_width();
  model->resize_height_ = proto.resize_height();
  model->input_width_ = proto.input_width();
  model->input_height_ = proto.input_height();
  model->input_depth_ = proto.input_depth();
  model->mean_ = proto.mean();
  model->scale_ = proto.scale();
  model->center_crop_ = proto.center_crop();
  ModelLoadOptions options;
  options.tensor_pack_root = pack_root;
  // Batch, height, width, depth: the same shape that Classify gives its input tensor, so the two
  // have to change together.
  options.input_shapes = {{1, model->input_height_, model->input_width_, model->input_depth_}};
  // The loader follows the shapes through the graph, so the output sizes are known without
  // a run (which could not refuse storage the pool cannot supply); declared sizes must agree.
  std::vector<TensorShape> output_shapes;
  ZUD_ASSIGN_OR_RETURN(model->graph_,
                       LoadComputeGraph(proto.graph(), options, &output_shapes));
  for (const TensorShape& shape : output_shapes) {
    model->num_dims_.push_back(shape.batch * shape.height * shape.width * shape.depth);
  }
  // Declared sizes are optional. The four-iterator comparison also fails when the number of
  // outputs differs.
  if (proto.num_dims_size() > 0 &&
      !std::equal(proto.num_dims().begin(), proto.num_dims().end(), model->num_dims_.begin(),
                  model->num_dims_.end())) {
    return Refuse(kImageModelOutputs);
  }
  return model;
}

std::string ImageModel::Classify(const uint8_t* pixels, int stride, int width, int height,
                                 const ClassLabels* labels, int32_t max_results) const {
  if (width <= 0 || height <= 0 || num_dims_.empty()) return std::string();
  Tensor<uint8_t> photo;
  photo.Resize(1, height, width, 3);
  for (int r = 0; r < height; ++r) {
    // Widened to 64 bits before multiplying, so the offset of a late row in a large photo does not
    // overflow int.
    const uint8_t* row = pixels + static_cast<int64_t>(r) * stride;
    uint8_t* out = photo.data() + static_cast<int64_t>(r) * width * 3;
    for (int x = 0; x < width; ++x) std::copy_n(row + 4 * x, 3, out + 3 * x);
  }
  Tensor<uint8_t> scaled;
  if (center_crop_) {
    // A 100 × 50 photo gives side 50, x0 25 and y0 0. An odd remainder is rounded down, so the
    // extra column or row is lost at the right or bottom.
    const int side = std::min(width, height);
    const int x0 = width >= height ? (width - height) / 2 : 0;
    const int y0 = width >= height ? 0 : (height - width) / 2;
    Tensor<uint8_t> square;
    square.Resize(1, side, side, 3);
    for (int r = 0; r < side; ++r) {
      std::copy_n(photo.data() + ((static_cast<int64_t>(y0) + r) * width + x0) * 3, side * 3,
                  square.data() + static_cast<int64_t>(r) * side * 3);
    }
    ScaleImageBilinear(square, resize_width_, resize_height_, &scaled);
  } else {
    ScaleImageBilinear(photo, resize_width_, resize_height_, &scaled);
  }
  // The input window is centred in the scaled photo: 256 scaled to and 224 taken gives an offset
  // of 16.
  const int x2 = (resize_width_ - input_width_) / 2, y2 = (resize_height_ - input_height_) / 2;
  CHECK_AT(kImageModelSource, __LINE__, x2 + input_width_ <= resize_width_);
  CHECK_AT(kImageModelSource, __LINE__, y2 + input_height_ <= resize_height_);
  GenericTensor input;
  Tensor<float>* tensor = input.GetOrCreate<float>();
  tensor->Resize(1, input_height_, input_width_, input_depth_);
  float* out = tensor->data();
  for (int r = 0; r < input_height_; ++r) {
    const uint8_t* row = scaled.data() + ((static_cast<int64_t>(y2) + r) * resize_width_ + x2) * 3;
    for (int x = 0; x < input_width_; ++x) {
      const float red = row[3 * x], green = row[3 * x + 1], blue = row[3 * x + 2];
      if (input_depth_ == 3) {
        *out++ = (red - mean_) / scale_;
        *out++ = (green - mean_) / scale_;
        *out++ = (blue - mean_) / scale_;
      } else {
        const double grey =
            std::fma(double{blue}, 0.114, std::fma(double{red}, 0.2989, double{green} * 0.587));
        *out++ = (static_cast<float>(grey) - mean_) / scale_;
      }
    }
  }
  ComputeContext context(graph_.get(), graph_->free_intermediates());
  context.ComputeWithTensor({&input});
  std::vector<float> first;
  // Every output is checked against the size found at load, though only the first one is ranked.
  for (size_t i = 0; i < num_dims_.size(); ++i) {
    const GenericTensor* output = context.output(static_cast<int>(i));
    CHECK_AT(kImageModelSource, __LINE__, output != nullptr);
    const Tensor<float>* data = output->Get<float>();
    CHECK_AT(kImageModelSource, __LINE__, data->count() == num_dims_[i]);
    if (i == 0) first.assign(data->data(), data->data() + data->count());
  }
  return RankAndFormat(first, labels, max_results);
}

}  // namespace wharle
}  // namespace zud
