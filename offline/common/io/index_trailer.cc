#include "offline/common/io/index_trailer.h"

#include "serialization/coded_input_stream.h"

namespace zud {

Status CheckIndexTrailer(ZeroCopyInputStream* index_stream, int32_t count) {
  if (count < 0) return Status(kCodeFailure, 0);
  // In 64 bits: a stored count near 2^31 would wrap a 32-bit product into a small skip.
  const int64_t skip = int64_t{count} * 8 + 4;
  if (skip > CodedInputStream::kDefaultTotalBytesLimit) return Status(kCodeFailure, 0);
  CodedInputStream in(index_stream);
  uint32_t stored;
  if (!in.Skip(static_cast<int>(skip)) || !in.ReadLittleEndian32(&stored) ||
      stored != static_cast<uint32_t>(count)) {
    return Status(kCodeFailure, 0);
  }
  return Status();
}

}  // namespace zud
