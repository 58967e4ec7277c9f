#include "offline/common/io/byte_source_slice.h"

namespace zud {

Status ByteSourceSlice::Read(int64_t offset, int64_t n, char* buf) {
  if (!RangeInBounds(this, offset, n)) return Status(kCodeFailure, 0);
  return inner_->Read(base_ + offset, n, buf);
}

std::unique_ptr<MemBlock> ByteSourceSlice::ReadRange(int64_t offset, int64_t n) {
  if (!RangeInBounds(this, offset, n)) return nullptr;
  return inner_->ReadRange(base_ + offset, n);
}

}  // namespace zud
