/*
 * Implements the storage, resizing, copying and loading of tensors over BufferPool memory.
 * Capacity changes pass through ResizeStorageOrRefuse, which replaces storage_, data_ and
 * capacity_ together. A `fallible` flag travels from the loading entry points down to the pool and
 * decides whether refused storage is reported to the caller. count_ is the number of elements in
 * the shape and capacity_ the number in storage; a half-float load can make the second larger, so
 * code that copies elements must choose between them deliberately.
 */
#include "learning/wharle/tensor.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/logging.h"
#include "learning/wharle/buffer_pool.h"
#include "learning/wharle/detail_codes.h"

namespace zud {
namespace wharle {
namespace {

constexpr int64_t kMaxCount = std::numeric_limits<int32_t>::max();

template <typename T>
T* AcquireElements(int count, bool fallible) {
  // Widened before multiplying: the largest allowed count, 2147483647 floats, needs 8589934588
  // bytes, more than 32 bits hold.
  const uint64_t size = static_cast<uint64_t>(count) * sizeof(T);
  return static_cast<T*>(fallible ? BufferPool::TryAcquire(size) : BufferPool::Acquire(size));
}

template <typename T>
void ReleaseElements(T* storage, int capacity) {
  // The pool is told the size again, so `capacity` has to be the count the storage was acquired
  // with.
  BufferPool::Release(storage, static_cast<uint64_t>(capacity) * sizeof(T));
}

}  // namespace

int64_t ShapeElementCount(int64_t batch, int64_t height, int64_t width, int64_t depth) {
  if (batch < 0 || height < 0 || width < 0 || depth < 0) return -1;
  // Zero is settled before multiplying, so an empty shape counts 0 however large its other sides
  // are; 65536 x 65536 x 1 x 0 would otherwise stop at 2^32 as too large.
  if (batch == 0 || height == 0 || width == 0 || depth == 0) return 0;
  int64_t count = 1;
  for (int64_t dimension : {batch, height, width, depth}) {
    // Dimensions are int32, so the product stays below 2^62 until it passes kShapeTooLarge.
    count *= dimension;
    if (count > kMaxCount) return kShapeTooLarge;
  }
  return count;
}

float HalfToFloat(uint16_t half) {
  const uint32_t sign = static_cast<uint32_t>(half & 0x8000u) << 16;
  const uint32_t exponent = (half >> 10) & 0x1Fu;
  uint32_t mantissa = half & 0x3FFu;
  uint32_t bits;
  if (exponent == 0x1F) {
    bits = sign | 0x7F800000u | (mantissa << 13);  // infinities and NaNs, payload kept
  } else if (exponent != 0) {
    // The exponent bias changes from 15 to 127, hence 112, and the mantissa grows from 10 to 23
    // bits, hence the shift by 13. 0x3C00 has exponent 15, which becomes 127 and gives 1.0.
    bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;
  } else {
    // Subnormal half: normalise the mantissa into a single-precision normal number.
    int shift = 0;
    // The loop ends because the mantissa is not zero here. 0x0001 takes 10 shifts to reach the
    // implicit bit 0x400, so its exponent is 103 and its value 2^-24.
    while ((mantissa & 0x400u) == 0) {
      mantissa <<= 1;
      ++shift;
    }
    bits = sign | (static_cast<uint32_t>(113 - shift) << 23) | ((mantissa & 0x3FFu) << 13);
  }
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

Status CheckTensorProto(const TensorProto& tensor_proto) {
  const int64_t count = ShapeElementCount(tensor_proto.batch(), tensor_proto.height(),
                                          tensor_proto.width(), tensor_proto.depth());
  if (count < 0) return Status(kCodeFailure, kTensorNegativeDimension);
  if (count > kMaxCount) return Status(kCodeFailure, kTensorTooManyElements);
  switch (tensor_proto.encoding()) {
    case TensorProto::RAW_FLOAT:
      if (tensor_proto.data_size() != count) return Status(kCodeFailure, kTensorRawFloatCount);
      break;
    case TensorProto::SCALED_INT8:
      if (static_cast<int64_t>(tensor_proto.compressed_data().size()) != count) {
        return Status(kCodeFailure, kTensorScaledInt8Count);
      }
      break;
    case TensorProto::HALF_FLOAT:
      // Data longer than the shape needs is accepted, and the division drops an odd last byte: 7
      // bytes are 3 halves.
      if (static_cast<int64_t>(tensor_proto.compressed_data().size() / 2) < count) {
        return Status(kCodeFailure, kTensorHalfFloatShort);
      }
      // The storage takes every half the message holds.
      if (tensor_proto.compressed_data().size() / 2 > static_cast<size_t>(kMaxCount)) {
        return Status(kCodeFailure, kTensorTooManyElements);
      }
      break;
  }
  return Status();
}

void TensorBase::Resize(int batch, int height, int width, int depth, bool discard) {
  CHECK_AT(kTensorStorageSource, __LINE__, batch >= 0);
  CHECK_AT(kTensorStorageSource, __LINE__, height >= 0);
  CHECK_AT(kTensorStorageSource, __LINE__, width >= 0);
  CHECK_AT(kTensorStorageSource, __LINE__, depth >= 0);
  const int64_t count = ShapeElementCount(batch, height, width, depth);
  CHECK_AT(kTensorStorageSource, __LINE__, count <= kMaxCount) << "Tensor too large.";
  batch_ = batch;
  height_ = height;
  width_ = width;
  depth_ = depth;
  count_ = static_cast<int>(count);
  ResizeStorage(count_, discard);
}

bool TensorBase::TryResize(int batch, int height, int width, int depth, bool discard) {
  const int64_t count = ShapeElementCount(batch, height, width, depth);
  CHECK_AT(kTensorStorageSource, __LINE__, count >= 0 && count <= kMaxCount)
      << "Tensor too large.";
  // Storage comes first and the shape is stored only on success, which is what leaves a refused
  // tensor as it was.
  if (!TryResizeStorage(static_cast<int>(count), discard)) return false;
  batch_ = batch;
  height_ = height;
  width_ = width;
  depth_ = depth;
  count_ = static_cast<int>(count);
  return true;
}

template <typename T>
Tensor<T>::Tensor(T* data, int batch, int height, int width, int depth) {
  // No storage and capacity 0, so any resize to a non-zero count is refused.
  owns_data_ = false;
  data_ = data;
  batch_ = batch;
  height_ = height;
  width_ = width;
  depth_ = depth;
  const int64_t count = ShapeElementCount(batch, height, width, depth);
  CHECK_AT(kTensorStorageSource, __LINE__, count >= 0 && count <= kMaxCount);
  count_ = static_cast<int>(count);
}

template <typename T>
Tensor<T>::~Tensor() {
  CHECK_AT(kTensorStorageSource, __LINE__, !storage_ || owns_data_);
  // A non-owning tensor arrives with null storage and capacity 0, so the memory behind data_ is
  // left to its owner.
  ReleaseElements(storage_, capacity_);
}

template <typename T>
void Tensor<T>::ResizeStorage(int count, bool discard) {
  ResizeStorageOrRefuse(count, discard, false);
}

template <typename T>
bool Tensor<T>::TryResizeStorage(int count, bool discard) {
  return ResizeStorageOrRefuse(count, discard, true);
}

template <typename T>
bool Tensor<T>::ResizeStorageOrRefuse(int count, bool discard, bool fallible) {
  // Capacity is matched exactly: repeated runs of one shape reuse the storage, while going from
  // 100 to 60 elements reallocates and makes earlier data() pointers stale. As this precedes the
  // ownership test, a non-owning tensor accepts a count of 0.
  if (count == capacity_) return true;
  if (!owns_data_) {
    LOG_AT(kTensorStorageSource, __LINE__, FATAL) << "Non-owning Tensors can't be resized.";
  }
  T* fresh = AcquireElements<T>(count, fallible);
  // The old storage is still held at this point, so a refusal returns with nothing changed. Null
  // counts as a refusal only when elements were asked for.
  if (count > 0 && fresh == nullptr) return false;
  if (!discard) {
    const int kept = std::min(count, capacity_);
    if (kept > 0) std::memcpy(fresh, storage_, static_cast<size_t>(kept) * sizeof(T));
    if (count > kept) std::memset(fresh + kept, 0, static_cast<size_t>(count - kept) * sizeof(T));
  }
  ReleaseElements(storage_, capacity_);
  storage_ = fresh;
  data_ = fresh;
  capacity_ = count;
  return true;
}

template <typename T>
std::unique_ptr<Tensor<T>> Tensor<T>::Clone() const {
  auto clone = std::make_unique<Tensor<T>>();
  // Sized by count_, so elements beyond the shape are not carried over; the clone owns its storage
  // even when the source does not.
  clone->Resize(batch_, height_, width_, depth_, true);
  if (count_ > 0) {
    std::memset(clone->data_, 0, static_cast<size_t>(count_) * sizeof(T));
    std::memcpy(clone->data_, data_, static_cast<size_t>(count_) * sizeof(T));
  }
  return clone;
}

template <typename T>
std::unique_ptr<Tensor<T>> Tensor<T>::SharedDataCopy() const {
  if (!owns_data_) return std::make_unique<Tensor<T>>(data_, batch_, height_, width_, depth_);
  auto copy = std::make_unique<Tensor<T>>();
  copy->batch_ = batch_;
  copy->height_ = height_;
  copy->width_ = width_;
  copy->depth_ = depth_;
  copy->count_ = count_;
  // Resize is avoided because it would size the storage to count_ and lose what a half-float load
  // left beyond the shape.
  copy->ResizeStorage(capacity_, true);
  if (capacity_ > 0) {
    std::memcpy(copy->data_, data_, static_cast<size_t>(capacity_) * sizeof(T));
  }
  return copy;
}

template <typename T>
void Tensor<T>::FromProto(const TensorProto& tensor_proto) {
  LoadValues(tensor_proto, false);
}

template <>
bool Tensor<float>::LoadValues(const TensorProto& tensor_proto, bool fallible) {
  if (!fallible) {
    Resize(tensor_proto.batch(), tensor_proto.height(), tensor_proto.width(),
           tensor_proto.depth(), false);
  } else if (!TryResize(tensor_proto.batch(), tensor_proto.height(), tensor_proto.width(),
                        tensor_proto.depth(), false)) {
    return false;
  }
  switch (tensor_proto.encoding()) {
    case TensorProto::RAW_FLOAT:
      CHECK_AT(kTensorStorageSource, __LINE__, tensor_proto.data_size() == count());
      if (count() > 0) {
        std::memcpy(data_, tensor_proto.data().data(),
                    static_cast<size_t>(count()) * sizeof(float));
      }
      break;
    case TensorProto::SCALED_INT8: {
      const std::string& compressed_data = tensor_proto.compressed_data();
      if (compressed_data.size() != static_cast<size_t>(count())) {
        LOG_AT(kTensorStorageSource, __LINE__, FATAL)
            << "Check failed: compressed_data.size() == count() ";
      }
      const float scale = tensor_proto.scale();
      for (int i = 0; i < count(); ++i) {
        // The cast to int8_t makes the sign independent of the platform's char: byte 0xFE is -2,
        // and with scale 0.5 gives -1.0.
        data_[i] = scale * static_cast<float>(static_cast<int8_t>(compressed_data[i]));
      }
      break;
    }
    case TensorProto::HALF_FLOAT: {
      const std::string& compressed_data = tensor_proto.compressed_data();
      const size_t halves = compressed_data.size() / 2;
      CHECK_AT(kTensorStorageSource, __LINE__, halves <= static_cast<size_t>(kMaxCount));
      const int num_elements = static_cast<int>(halves);
      CHECK_AT(kTensorStorageSource, __LINE__, num_elements >= count());
      // Makes room for every half in the message: a shape of 3 elements with 8 bytes of data ends
      // with count 3 and capacity 4. Old values can be discarded since the loop overwrites them
      // all.
      if (!ResizeStorageOrRefuse(num_elements, true, fallible)) return false;
      const auto* bytes = reinterpret_cast<const unsigned char*>(compressed_data.data());
      for (int i = 0; i < num_elements; ++i) {
        // Low byte first: 0x00, 0x3C combine to 0x3C00. Reading through unsigned char keeps bytes
        // from 0x80 up from being sign-extended.
        data_[i] = HalfToFloat(static_cast<uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
      }
      break;
    }
  }
  return true;
}

template <>
bool Tensor<uint8_t>::LoadValues(const TensorProto&, bool) {
  LOG_AT(kTensorStorageSource, __LINE__, FATAL) << "Not implemented.";
  return false;
}

template <typename T>
Status Tensor<T>::LoadFromProto(const TensorProto& tensor_proto) {
  // A uint8 tensor has to be turned away here, because its LoadValues ends in a fatal record.
  if (!IsOfType<float>()) return Status(kCodeFailure, kTensorLoadNotImplemented);
  // Checking first keeps a malformed message from reaching the fatal count checks in LoadValues;
  // after it, a false from there means refused storage.
  ZUD_RETURN_IF_ERROR(CheckTensorProto(tensor_proto));
  if (!LoadValues(tensor_proto, true)) return Status(kCodeFailure, kTensorAllocation);
  return Status();
}

template <typename T>
void Tensor<T>::ToProto(TensorProto* tensor_proto) const {
  tensor_proto->Clear();
  tensor_proto->set_batch(batch_);
  tensor_proto->set_height(height_);
  tensor_proto->set_width(width_);
  tensor_proto->set_depth(depth_);
  tensor_proto->mutable_data()->Reserve(count_);
  // Surplus storage beyond count_ is not written. Clear has reset the encoding to its default,
  // whichever encoding the values were loaded from.
  for (int i = 0; i < count_; ++i) tensor_proto->add_data(static_cast<float>(data_[i]));
}

template <typename T>
Tensor<T>* GenericTensor::Get() const {
  CHECK_AT(kTensorSource, __LINE__, tensor_ != nullptr) << "Tensor not initialized.";
  CHECK_AT(kTensorSource, __LINE__, tensor_->IsOfType<T>())
      << "Trying to access tensor with a wrong type.";
  return static_cast<Tensor<T>*>(tensor_.get());
}

template <typename T>
Tensor<T>* GenericTensor::GetOrCreate() {
  // A tensor of the right type comes back with its old shape and values, so callers resize before
  // writing. Replacing one of the other type destroys it, and pointers from Get go stale.
  if (tensor_ == nullptr || !tensor_->IsOfType<T>()) tensor_ = std::make_unique<Tensor<T>>();
  return static_cast<Tensor<T>*>(tensor_.get());
}

void GenericTensor::CopyFrom(const GenericTensor& other) {
  // The clone is complete before the assignment destroys the old tensor, so copying a holder onto
  // itself works.
  tensor_ = other.tensor_ == nullptr ? nullptr : other.tensor_->CloneBase();
}

// The template bodies are defined here, not in the header, so another element type needs its own
// instantiations and a LoadValues specialisation.
template class Tensor<float>;
template class Tensor<uint8_t>;
template Tensor<float>* GenericTensor::Get<float>() const;
template Tensor<uint8_t>* GenericTensor::Get<uint8_t>() const;
template Tensor<float>* GenericTensor::GetOrCreate<float>();
template Tensor<uint8_t>* GenericTensor::GetOrCreate<uint8_t>();

}  // namespace wharle
}  // namespace zud
