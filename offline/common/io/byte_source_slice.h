// ByteSourceSlice: a window [base, base + size) of another ByteSource, read at offsets from
// the window's start. Thread-safety is the inner source's.
#ifndef ZUD_OFFLINE_COMMON_IO_BYTE_SOURCE_SLICE_H_
#define ZUD_OFFLINE_COMMON_IO_BYTE_SOURCE_SLICE_H_

#include <cstdint>
#include <memory>

#include "offline/common/io/byte_source.h"

namespace zud {

class ByteSourceSlice : public ByteSource {
 public:
  // Owns `inner`.
  ByteSourceSlice(std::unique_ptr<ByteSource> inner, int64_t base, int64_t size)
      : inner_(std::move(inner)), base_(base), size_(size) {}

  // Status(kCodeFailure, 0) unless RangeInBounds(offset, n) holds for the window.
  Status Read(int64_t offset, int64_t n, char* buf) override;
  // The inner source's block at base + offset; null unless RangeInBounds holds for the window.
  std::unique_ptr<MemBlock> ReadRange(int64_t offset, int64_t n) override;
  int64_t Size() override { return size_; }

 private:
  const std::unique_ptr<ByteSource> inner_;
  const int64_t base_;
  const int64_t size_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_BYTE_SOURCE_SLICE_H_
