#include "learning/wharle/image_classifier.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "base/port/regular_file.h"
#include "learning/wharle/detail_codes.h"
#include "serialization/coded_input_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {
namespace wharle {
namespace {

constexpr int kModelBlockSize = 8192;
constexpr int kModelBytesLimit = 0x40000000;    // 1 GiB
constexpr int kModelBytesWarning = 0x20000000;  // 512 MiB

// The model file, read in the pieces the adaptor asks for: −1 once the stream has failed
// (it could not be opened, or an earlier read failed), 0 at the end of the file. Only a
// regular file is opened (base/port/regular_file.h): a FIFO would block the open, a device
// could feed the parser for ever.
class FileCopyingInputStream : public CopyingInputStream {
 public:
  explicit FileCopyingInputStream(const std::string& path) : fd_(OpenRegularFile(path.c_str())) {
    if (fd_ < 0) open_error_ = errno;
  }
  FileCopyingInputStream(const FileCopyingInputStream&) = delete;
  FileCopyingInputStream& operator=(const FileCopyingInputStream&) = delete;
  ~FileCopyingInputStream() override {
    if (fd_ >= 0) close(fd_);
  }

  bool is_open() const { return fd_ >= 0; }
  // The errno of a failed open: kNotRegularFileError for a path that names no regular file.
  int open_error() const { return open_error_; }
  bool bad() const { return read_failed_; }

  int Read(void* buffer, int size) override {
    if (fd_ < 0 || read_failed_) return -1;
    const ssize_t got = ReadRetrying(fd_, buffer, static_cast<size_t>(size));
    if (got < 0) {
      read_failed_ = true;
      return -1;
    }
    return static_cast<int>(got);
  }

 private:
  const int fd_;
  int open_error_ = 0;
  bool read_failed_ = false;
};

// The directory of a path ("." for a bare name), under which the model's tensor pack lies.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

Status ImageClassifier::Initialize(const std::string& model_path, const std::string& labels_path,
                                   int image_size, int mean, int scale, int max_results) {
  max_results_.store(max_results, std::memory_order_relaxed);
  MutexLock lock(&mutex_);
  if (initialized_) return Status();
  if (image_size <= 0) return Status(kCodeFailure, kImageModelSize);
  ImageModelProto proto;
  {
    FileCopyingInputStream file(model_path);
    if (file.open_error() == kNotRegularFileError) {
      return Status(kCodeFailure, kImageModelFile, "the model file is not a regular file");
    }
    if (!file.is_open()) return Status(kCodeFailure, kImageModelFile);
    CopyingInputStreamAdaptor adaptor(&file, kModelBlockSize);
    CodedInputStream coded(&adaptor);
    coded.SetTotalBytesLimit(kModelBytesLimit, kModelBytesWarning);
    // A read error is no end of the message: the file must be read whole.
    if (!proto.mutable_graph()->ParseFromCodedStream(&coded) || file.bad()) {
      return Status(kCodeFailure, kImageModelFile);
    }
  }
  proto.set_resize_width(image_size);
  proto.set_resize_height(image_size);
  proto.set_input_width(image_size);
  proto.set_input_height(image_size);
  proto.set_mean(static_cast<float>(mean));
  proto.set_scale(static_cast<float>(scale));
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ImageModel> model,
                       ImageModel::Create(proto, DirectoryOf(model_path)));
  if (!labels_path.empty()) {
    ZUD_ASSIGN_OR_RETURN(ClassLabels labels, ParseClassifierLabels(labels_path));
    labels_ = std::make_shared<const ClassLabels>(std::move(labels));
  }
  model_ = std::move(model);
  initialized_ = true;
  return Status();
}

std::string ImageClassifier::Classify(const uint8_t* pixels, int stride, int width,
                                      int height) const {
  std::shared_ptr<const ImageModel> model;
  std::shared_ptr<const ClassLabels> labels;
  {
    MutexLock lock(&mutex_);
    model = model_;
    labels = labels_;
  }
  if (model == nullptr) return std::string();
  return model->Classify(pixels, stride, width, height, labels.get(),
                         max_results_.load(std::memory_order_relaxed));
}

void ImageClassifier::Finalize() {
  MutexLock lock(&mutex_);
  if (!initialized_) return;
  model_.reset();
  labels_.reset();
  initialized_ = false;
}

bool ImageClassifier::initialized() const {
  MutexLock lock(&mutex_);
  return initialized_;
}

ImageClassifier& ProcessImageClassifier() {
  static ImageClassifier classifier;
  return classifier;
}

}  // namespace wharle
}  // namespace zud
