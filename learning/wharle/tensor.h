// Tensor<T>: a four-dimensional array (batch, height, width, depth) of float or uint8 values,
// depth varying fastest: element (b, y, x, c) lives at ((b * height + y) * width + x) * depth
// + c. An owning tensor keeps its values in storage from the BufferPool; a non-owning one
// points into memory it does not own (a tensor pack's mapping) and can never change its
// capacity. GenericTensor holds one tensor of either type under a name.
//
// Tensors have no lock: one thread writes a tensor at a time; parameter tensors of a graph are
// read by many contexts at once and never written after loading.
//
// Loading from a TensorProto comes in two forms: LoadFromProto checks the message first and
// reports a bad one as a Status (detail_codes.h), for model files from outside; FromProto
// treats a bad message as a broken invariant, a fatal check.
#ifndef ZUD_LEARNING_WHARLE_TENSOR_H_
#define ZUD_LEARNING_WHARLE_TENSOR_H_

#include <cstdint>
#include <memory>
#include <span>

#include <Eigen/Core>

#include "proto/engine/wharle.pb.h"
#include "util/status.h"

namespace zud {
namespace wharle {

using ::calyxen::wharle::TensorProto;

// The sources that the tensors' fatal records name.
inline constexpr char kTensorSource[] = "calyxen/learning/wharle/tensor";
inline constexpr char kTensorStorageSource[] = "calyxen/learning/wharle/tensor_storage";

// A tensor shape; what the model loader reasons about before any tensor exists.
struct TensorShape {
  int batch = 0;
  int height = 0;
  int width = 0;
  int depth = 0;
  bool operator==(const TensorShape&) const = default;
};

// A distinct address per element type.
template <typename T>
const void* TensorTypeId() {
  static const char id = 0;
  return &id;
}

// What both element types share: the shape and the operations GenericTensor needs.
class TensorBase {
 public:
  TensorBase(const TensorBase&) = delete;
  TensorBase& operator=(const TensorBase&) = delete;
  virtual ~TensorBase() = default;

  virtual std::unique_ptr<TensorBase> CloneBase() const = 0;
  // Loads shape and values; fatal on a message that does not fit (see the file comment).
  virtual void FromProto(const TensorProto& tensor_proto) = 0;
  // Clears `tensor_proto` and writes the shape and every value as a float.
  virtual void ToProto(TensorProto* tensor_proto) const = 0;
  virtual const void* type_id() const = 0;
  // Makes the storage hold `count` elements (see Tensor::ResizeStorage).
  virtual void ResizeStorage(int count, bool discard) = 0;
  // The same, except that storage the pool cannot supply gives false and leaves the tensor as
  // it was.
  virtual bool TryResizeStorage(int count, bool discard) = 0;

  template <typename T>
  bool IsOfType() const {
    return type_id() == TensorTypeId<T>();
  }

  // Sets the shape and resizes the storage to its element count. Negative dimensions and a
  // count beyond INT32_MAX are fatal. discard = false keeps min(old, new) values and zeroes
  // the rest; the same count keeps storage and values either way.
  void Resize(int batch, int height, int width, int depth, bool discard = true);
  // The same, except that storage the pool cannot supply gives false and leaves the tensor as
  // it was (the loading path's form).
  bool TryResize(int batch, int height, int width, int depth, bool discard = true);

  int batch() const { return batch_; }
  int height() const { return height_; }
  int width() const { return width_; }
  int depth() const { return depth_; }
  // batch * height * width * depth.
  int count() const { return count_; }
  bool owns_data() const { return owns_data_; }
  // Elements the storage holds; 0 for a non-owning tensor.
  int capacity() const { return capacity_; }
  // batch * height * width and height * width * depth (0 for an empty tensor).
  int positions() const { return depth_ == 0 ? 0 : count_ / depth_; }
  int sample_size() const { return batch_ == 0 ? 0 : count_ / batch_; }

 protected:
  TensorBase() = default;

  int batch_ = 0;
  int height_ = 0;
  int width_ = 0;
  int depth_ = 0;
  int count_ = 0;
  bool owns_data_ = true;
  int capacity_ = 0;
};

template <typename T>
class Tensor final : public TensorBase {
 public:
  using Matrix = Eigen::Matrix<T, Eigen::Dynamic, Eigen::Dynamic>;
  using MatrixMap = Eigen::Map<Matrix>;
  using ConstMatrixMap = Eigen::Map<const Matrix>;

  // An empty owning tensor: shape (0, 0, 0, 0), no storage.
  Tensor() = default;
  // A non-owning tensor over `data` (which must outlive it) with the given shape.
  Tensor(T* data, int batch, int height, int width, int depth);
  // A non-owning tensor with no storage is fine; one with storage is a broken invariant.
  ~Tensor() override;

  // A new owning tensor with the same shape and a copy of the elements.
  std::unique_ptr<Tensor> Clone() const;
  std::unique_ptr<TensorBase> CloneBase() const override { return Clone(); }
  // Same shape and ownership: an owning source's values are copied into new storage of the
  // source's capacity; a non-owning copy shares the data pointer and has no storage.
  std::unique_ptr<Tensor> SharedDataCopy() const;

  // The checks of FromProto as a Status; nothing is changed when the message is refused.
  // Storage that the pool cannot supply is kTensorAllocation, and leaves the tensor with
  // unspecified values.
  Status LoadFromProto(const TensorProto& tensor_proto);
  void FromProto(const TensorProto& tensor_proto) override;
  void ToProto(TensorProto* tensor_proto) const override;
  const void* type_id() const override { return TensorTypeId<T>(); }
  // Same count as the capacity: nothing happens. A non-owning tensor cannot change it
  // ("Non-owning Tensors can't be resized."). Otherwise new pool storage of `count` elements,
  // filled from the old values unless `discard`.
  void ResizeStorage(int count, bool discard) override;
  bool TryResizeStorage(int count, bool discard) override;

  T* data() { return data_; }
  const T* data() const { return data_; }
  std::span<T> span() { return {data_, static_cast<size_t>(count())}; }
  std::span<const T> span() const { return {data_, static_cast<size_t>(count())}; }

  // Column-major views without copying. The channel matrix has depth rows and one column per
  // position (b, y, x); the sample matrix has height * width * depth rows and one column per
  // sample.
  MatrixMap ChannelMatrix() { return MatrixMap(data_, depth_, positions()); }
  ConstMatrixMap ChannelMatrix() const { return ConstMatrixMap(data_, depth_, positions()); }
  MatrixMap SampleMatrix() { return MatrixMap(data_, sample_size(), batch_); }
  ConstMatrixMap SampleMatrix() const { return ConstMatrixMap(data_, sample_size(), batch_); }

 private:
  // ResizeStorage with fatal (`fallible` false) or reported refusals.
  bool ResizeStorageOrRefuse(int count, bool discard, bool fallible);
  // FromProto; false when `fallible` and storage was refused.
  bool LoadValues(const TensorProto& tensor_proto, bool fallible);

  T* storage_ = nullptr;
  T* data_ = nullptr;
};

template <>
bool Tensor<float>::LoadValues(const TensorProto& tensor_proto, bool fallible);
template <>
bool Tensor<uint8_t>::LoadValues(const TensorProto& tensor_proto, bool fallible);

// Checks a TensorProto as a float tensor would load it: dimensions at least 0, an element
// count that fits int32, and the value count of its encoding. OK for unknown encodings, which
// load the shape only.
Status CheckTensorProto(const TensorProto& tensor_proto);

// The element count of a shape, or -1 when a dimension is negative; counts beyond INT32_MAX
// come back as kShapeTooLarge.
inline constexpr int64_t kShapeTooLarge = int64_t{1} << 40;
int64_t ShapeElementCount(int64_t batch, int64_t height, int64_t width, int64_t depth);

// IEEE 754 half precision (little-endian bits) to single precision, exactly.
float HalfToFloat(uint16_t half);

// One named tensor of either type, or nothing; owns it.
class GenericTensor {
 public:
  GenericTensor() = default;
  explicit GenericTensor(std::unique_ptr<TensorBase> tensor) : tensor_(std::move(tensor)) {}
  GenericTensor(const GenericTensor&) = delete;
  GenericTensor& operator=(const GenericTensor&) = delete;
  GenericTensor(GenericTensor&&) = default;
  GenericTensor& operator=(GenericTensor&&) = default;
  virtual ~GenericTensor() = default;

  // The held tensor; fatal when empty ("Tensor not initialized.") or of the other type
  // ("Trying to access tensor with a wrong type.").
  template <typename T>
  Tensor<T>* Get() const;
  // The held tensor when it has type T; otherwise the content is replaced by a new empty
  // tensor of type T, which is returned.
  template <typename T>
  Tensor<T>* GetOrCreate();
  void Reset(std::unique_ptr<TensorBase> tensor = nullptr) { tensor_ = std::move(tensor); }
  // Becomes a clone of `other`'s tensor, or empty.
  void CopyFrom(const GenericTensor& other);

  bool empty() const { return tensor_ == nullptr; }
  TensorBase* tensor() const { return tensor_.get(); }

 private:
  std::unique_ptr<TensorBase> tensor_;
};

extern template class Tensor<float>;
extern template class Tensor<uint8_t>;
extern template Tensor<float>* GenericTensor::Get<float>() const;
extern template Tensor<uint8_t>* GenericTensor::Get<uint8_t>() const;
extern template Tensor<float>* GenericTensor::GetOrCreate<float>();
extern template Tensor<uint8_t>* GenericTensor::GetOrCreate<uint8_t>();

}  // namespace wharle
}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_TENSOR_H_
