#include "offline/common/io/byte_source_slice.h"

namespace zud {

Status ByteSourceSlice::Read(int64_t offset, int64_t n, char* buf) {
  if (!RangeInBounds(this, offset, n)) return Status(kCodeFailure, 0);
  return inner_->Read(base_ + offset, n, buf);
}

}  // namespace zud
