/*
 * Consumes a stream chunk by chunk; with 3-byte chunks a skip of 7 takes three of them and backs
 * up 2 bytes.
 */
#include "offline/common/io/stream_skip.h"

namespace zud {

bool SkipByReading(ZeroCopyInputStream* stream, int count) {
  if (count < 0) return false;
  const void* data;
  int size;
  while (count > 0) {
    if (!stream->Next(&data, &size)) return false;
    if (size >= count) {
      if (size > count) stream->BackUp(size - count);
      return true;
    }
    count -= size;
  }
  return true;
}

}  // namespace zud
