/*
 * Serves the plain bytes of a stream stored in blocks with overhead, transforming one block at a
 * time in a single buffer. Next hands out the rest of the current block and calls Refill once it
 * is used up; Skip passes over whole stored blocks in the inner stream and refills only for a
 * partial last one. The position members must change together, since ByteCount is derived from
 * them. A refill overwrites the bytes an earlier Next pointed to.
 */
#include "offline/common/io/transforming_input_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace zud {

// The later initialisers read the member transformer_, as the parameter is empty after the move;
// they depend on the order in which the members are declared.
TransformingInputStream::TransformingInputStream(std::unique_ptr<BlockTransformer> transformer,
                                                 ZeroCopyInputStream* inner)
    : inner_(inner),
      transformer_(std::move(transformer)),
      overhead_(transformer_->Overhead()),
      block_size_(transformer_->SegmentSize() == 0 ? kDefaultBlockSize
                                                    : transformer_->SegmentSize()),
      inner_start_(inner->ByteCount()) {
  // The sum is taken in 64 bits because Refill computes the same capacity in int, where it could
  // overflow.
  if (block_size_ < 1 || overhead_ < 0 ||
      static_cast<int64_t>(block_size_) + overhead_ > std::numeric_limits<int>::max()) {
    failed_ = true;
  }
}

TransformingInputStream::~TransformingInputStream() = default;

bool TransformingInputStream::Refill() {
  const int capacity = block_size_ + overhead_;
  if (!buffer_) buffer_.reset(new char[static_cast<size_t>(capacity)]);
  int filled = 0;
  const void* chunk;
  int chunk_size;
  while (filled < capacity && inner_->Next(&chunk, &chunk_size)) {
    const int take = std::min(capacity - filled, chunk_size);
    std::memcpy(buffer_.get() + filled, chunk, static_cast<size_t>(take));
    filled += take;
    if (take < chunk_size) inner_->BackUp(chunk_size - take);
  }
  block_length_ = 0;
  read_position_ = 0;
  last_returned_ = 0;
  // The transformer hears of the end once, with the total plain length, and can still turn it into
  // a failure.
  if (filled == 0) {
    if (!ended_) {
      ended_ = true;
      transform_status_ = transformer_->AtEndOfStream(plain_position_);
      if (transform_status_.IsError()) failed_ = true;
    }
    return false;
  }
  // With an overhead of 16, a last block of 500 stored bytes holds 484 plain ones.
  const int plain_length = filled - overhead_;
  if (plain_length <= 0) {
    failed_ = true;
    return false;
  }
  transform_status_ =
      transformer_->Transform(plain_position_, plain_length, filled, buffer_.get(), buffer_.get());
  if (transform_status_.IsError()) {
    failed_ = true;
    return false;
  }
  plain_position_ += plain_length;
  block_length_ = plain_length;
  return true;
}

bool TransformingInputStream::Next(const void** data, int* size) {
  if (failed_) return false;
  if (read_position_ >= block_length_ && !Refill()) return false;
  *data = buffer_.get() + read_position_;
  *size = block_length_ - read_position_;
  last_returned_ = *size;
  read_position_ = block_length_;
  return true;
}

void TransformingInputStream::BackUp(int count) {
  // Before the first refill there is no buffer, so even BackUp(0) fails the stream then.
  if (failed_ || !buffer_ || count < 0 || count > last_returned_) {
    failed_ = true;
    return;
  }
  read_position_ -= count;
  last_returned_ = 0;
}

bool TransformingInputStream::Skip(int count) {
  if (failed_) return false;
  if (count < 0) {
    failed_ = true;
    return false;
  }
  last_returned_ = 0;
  const int from_block = std::min(count, block_length_ - read_position_);
  read_position_ += from_block;
  count -= from_block;
  if (count == 0) return true;

  // The rest of the current block is consumed; whole blocks are passed over untransformed.
  const int stored_block = block_size_ + overhead_;
  for (int blocks = count / block_size_; blocks > 0; --blocks) {
    if (!inner_->Skip(stored_block)) {
      // The plain offset is worked out from the stored bytes passed: 10160 bytes in blocks of 1000
      // + 16 make ten blocks, so it is 10160 - 16 * 10 = 10000.
      const int64_t c = inner_->ByteCount() - inner_start_;
      plain_position_ = c - overhead_ * ((c + stored_block - 1) / stored_block);
      block_length_ = read_position_ = 0;
      return false;
    }
    plain_position_ += block_size_;
  }
  block_length_ = read_position_ = 0;
  const int rest = count % block_size_;
  if (rest == 0) return true;
  if (!Refill()) return false;
  // The block was the short last one: all of it counts as skipped, yet the skip fails.
  if (rest > block_length_) {
    read_position_ = block_length_;
    return false;
  }
  read_position_ = rest;
  return true;
}

}  // namespace zud
