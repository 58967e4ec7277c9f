#include "offline/common/io/encrypting_writer.h"

#include <algorithm>
#include <cstring>

namespace zud {
namespace {

size_t SegmentSizeOf(BlockEncryptor* encryptor) {
  const int32_t size = encryptor->SegmentSize();
  return size > 0 ? static_cast<size_t>(size)
                  : static_cast<size_t>(EncryptingWriter::kDefaultSegmentSize);
}

}  // namespace

EncryptingWriter::EncryptingWriter(std::unique_ptr<BlockEncryptor> encryptor,
                                   std::unique_ptr<SinkWriter> sink)
    : encryptor_(std::move(encryptor)),
      overhead_(encryptor_->Overhead()),
      sink_(std::move(sink)),
      segment_size_(SegmentSizeOf(encryptor_.get())) {}

EncryptingWriter::~EncryptingWriter() {
  if (!finished_) Finish();
}

Status EncryptingWriter::Write(const char* data, size_t n) {
  if (finished_ || (data == nullptr && n > 0)) return Status(kCodeFailure, 0);
  if (!segment_) segment_.reset(new char[segment_size_ + static_cast<size_t>(overhead_)]);
  while (n > 0) {
    const size_t take = std::min(n, segment_size_ - fill_);
    std::memcpy(segment_.get() + fill_, data, take);
    fill_ += take;
    data += take;
    n -= take;
    if (fill_ == segment_size_) ZUD_RETURN_IF_ERROR(Flush());
  }
  return Status();
}

Status EncryptingWriter::Flush() {
  const int64_t capacity = static_cast<int64_t>(segment_size_) + overhead_;
  StatusOr<int64_t> sealed = encryptor_->Transform(static_cast<int64_t>(fill_), segment_.get(),
                                                   capacity, segment_.get());
  if (!sealed.ok()) return std::move(sealed).status();
  if (sealed.value() != static_cast<int64_t>(fill_) + overhead_) return Status(kCodeFailure, 0);
  fill_ = 0;
  return sink_->Write(segment_.get(), static_cast<size_t>(sealed.value()));
}

Status EncryptingWriter::Finish() {
  if (finished_) return Status(kCodeFailure, 0);
  finished_ = true;
  if (fill_ > 0) ZUD_RETURN_IF_ERROR(Flush());
  return sink_->Finish();
}

}  // namespace zud
