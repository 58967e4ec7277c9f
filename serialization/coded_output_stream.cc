/*
 * Moves encoded bytes into whatever chunks the sink hands out. Fixed-width and varint writers
 * encode straight into the current chunk when it has room for the largest encoding, and otherwise
 * into a small local array that WriteRaw splits across chunks.
 */
#include "serialization/coded_output_stream.h"

namespace zud {

CodedOutputStream::CodedOutputStream(ZeroCopyOutputStream* output, bool eager_refresh)
    : output_(output) {
  if (eager_refresh) {
    Refresh();
    // A sink without space only counts as an error once something is written.
    had_error_ = false;
  }
}

void CodedOutputStream::Trim() {
  // Both counters drop by the same amount, so ByteCount is unchanged; the next write fetches a new
  // chunk.
  if (buffer_size_ > 0) {
    output_->BackUp(buffer_size_);
    total_bytes_ -= buffer_size_;
    buffer_ = nullptr;
    buffer_size_ = 0;
  }
}

bool CodedOutputStream::Refresh() {
  void* void_buffer;
  if (output_->Next(&void_buffer, &buffer_size_)) {
    buffer_ = static_cast<uint8_t*>(void_buffer);
    total_bytes_ += buffer_size_;
    return true;
  }
  buffer_ = nullptr;
  buffer_size_ = 0;
  had_error_ = true;
  return false;
}

void CodedOutputStream::WriteRaw(const void* data, int size) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  // With 4 bytes free and 6 to write, 4 are copied, a chunk is fetched and the last 2 follow
  // below.
  while (buffer_size_ < size) {
    if (buffer_size_ > 0) {
      memcpy(buffer_, in, buffer_size_);
      in += buffer_size_;
      size -= buffer_size_;
      // Must come last, since it sets buffer_size_ to 0.
      Advance(buffer_size_);
    }
    if (!Refresh()) return;
  }
  // A zero-size write may meet a null buffer_, which memcpy must not be given.
  if (size > 0) {
    memcpy(buffer_, in, size);
    Advance(size);
  }
}

void CodedOutputStream::WriteVarint32Slow(uint32_t value) {
  uint8_t bytes[kMaxVarint32Bytes];
  uint8_t* end = WriteVarint32ToArray(value, bytes);
  WriteRaw(bytes, static_cast<int>(end - bytes));
}

uint8_t* CodedOutputStream::WriteVarint64ToArray(uint64_t value, uint8_t* target) {
  int size = VarintSize64(value);
  for (int i = 0; i < size; ++i) {
    target[i] = static_cast<uint8_t>(value | 0x80);
    value >>= 7;
  }
  // The loop marks every byte as continued; the last must not be. 300 gives 0xAC 0x82, then 0xAC
  // 0x02.
  target[size - 1] &= 0x7F;
  return target + size;
}

void CodedOutputStream::WriteVarint64(uint64_t value) {
  if (buffer_size_ >= kMaxVarintBytes) {
    uint8_t* end = WriteVarint64ToArray(value, buffer_);
    Advance(static_cast<int>(end - buffer_));
    return;
  }
  uint8_t bytes[kMaxVarintBytes];
  uint8_t* end = WriteVarint64ToArray(value, bytes);
  WriteRaw(bytes, static_cast<int>(end - bytes));
}

void CodedOutputStream::WriteLittleEndian32(uint32_t value) {
  if (buffer_size_ >= 4) {
    WriteLittleEndian32ToArray(value, buffer_);
    Advance(4);
    return;
  }
  uint8_t bytes[4];
  WriteLittleEndian32ToArray(value, bytes);
  WriteRaw(bytes, 4);
}

void CodedOutputStream::WriteLittleEndian64(uint64_t value) {
  if (buffer_size_ >= 8) {
    WriteLittleEndian64ToArray(value, buffer_);
    Advance(8);
    return;
  }
  uint8_t bytes[8];
  WriteLittleEndian64ToArray(value, bytes);
  WriteRaw(bytes, 8);
}

}  // namespace zud
