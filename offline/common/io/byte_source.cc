#include "offline/common/io/byte_source.h"

namespace zud {

bool ByteSource::RangeInBounds(ByteSource* source, int64_t offset, int64_t n) {
  const int64_t size = source->Size();
  return offset >= 0 && n >= 0 && offset < size && n <= size - offset;
}

}  // namespace zud
