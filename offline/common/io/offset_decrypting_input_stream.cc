/*
 * Deciphers an inner stream into one reused buffer, so the data from one Next is overwritten by a
 * later one. Next first serves a backed-up tail, then the rest of the current chunk, and only then
 * takes another chunk. Position is kept as total_ plus consumed_ less backed_up_.
 */
#include "offline/common/io/offset_decrypting_input_stream.h"

#include <algorithm>

namespace zud {

OffsetDecryptingInputStream::OffsetDecryptingInputStream(
    ZeroCopyInputStream* inner, std::unique_ptr<BlockTransformer> decrypter)
    : inner_(inner),
      decrypter_(std::move(decrypter)),
      output_(new char[kOutputBufferSize]),
      inner_start_(inner->ByteCount()) {}

OffsetDecryptingInputStream::~OffsetDecryptingInputStream() {
  // After a failure the inner stream stays where it is.
  if (failed_) return;
  // Only bytes of the current chunk can be undelivered: a new chunk is taken only after the
  // last one was handed out whole.
  const int64_t undelivered = (inner_->ByteCount() - inner_start_) - ByteCount();
  if (undelivered > 0 && undelivered <= chunk_size_) {
    inner_->BackUp(static_cast<int>(undelivered));
  }
}

bool OffsetDecryptingInputStream::Next(const void** data, int* size) {
  if (failed_) return false;
  if (backed_up_ > 0) {
    // The tail is still deciphered in the buffer. After 1000 bytes and BackUp(400) it starts at 0
    // + 1000 - 400 = 600.
    output_begin_ += last_output_ - backed_up_;
    *data = output_.get() + output_begin_;
    *size = backed_up_;
    last_output_ = backed_up_;
    backed_up_ = 0;
    return true;
  }
  // A loop, because the inner stream may hand out empty chunks.
  while (consumed_ >= chunk_size_) {
    total_ += chunk_size_;
    chunk_ = nullptr;
    chunk_size_ = consumed_ = 0;
    last_output_ = 0;
    const void* next;
    int next_size;
    if (!inner_->Next(&next, &next_size)) return false;
    chunk_ = static_cast<const char*>(next);
    chunk_size_ = next_size;
  }
  // A chunk of 200000 bytes goes out as three pieces of 65536 and one of 3392.
  const int n = std::min(chunk_size_ - consumed_, kOutputBufferSize);
  transform_status_ = decrypter_->Transform(total_ + consumed_, n, n, chunk_ + consumed_,
                                            output_.get());
  if (transform_status_.IsError()) {
    failed_ = true;
    return false;
  }
  consumed_ += n;
  output_begin_ = 0;
  last_output_ = n;
  *data = output_.get();
  *size = n;
  return true;
}

void OffsetDecryptingInputStream::BackUp(int count) {
  if (failed_ || last_output_ == 0 || count < 0 || backed_up_ != 0 || count > last_output_) {
    failed_ = true;
    return;
  }
  backed_up_ = count;
}

bool OffsetDecryptingInputStream::Skip(int count) {
  if (failed_) return false;
  if (count < 0) {
    failed_ = true;
    return false;
  }
  const int from_tail = std::min(count, backed_up_);
  backed_up_ -= from_tail;
  count -= from_tail;
  // Forbids a BackUp until Next has handed out data again.
  last_output_ = 0;
  const int from_chunk = std::min(count, chunk_size_ - consumed_);
  consumed_ += from_chunk;
  count -= from_chunk;
  if (count == 0) return true;
  total_ += chunk_size_;
  chunk_ = nullptr;
  chunk_size_ = consumed_ = 0;
  const bool skipped = inner_->Skip(count);
  // Taken from the inner count because its Skip may stop early.
  total_ = inner_->ByteCount() - inner_start_;
  return skipped;
}

}  // namespace zud
