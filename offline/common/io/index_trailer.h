// The check that ends the record table of a search index stream: after the records come
// count * 8 + 4 bytes that belong to the index format, then the record count again as a
// 32-bit little-endian number, which must equal the number of records read.
//
//   ... records | count x 8 bytes | 4 bytes | count (uint32, little-endian) | ...
//
// The caller first releases its record cursor (giving its buffered bytes back) and its
// decrypting stream, and refuses the check itself when that stream failed. Stateless.
#ifndef ZUD_OFFLINE_COMMON_IO_INDEX_TRAILER_H_
#define ZUD_OFFLINE_COMMON_IO_INDEX_TRAILER_H_

#include <cstdint>

#include "serialization/zero_copy_stream.h"
#include "util/status.h"

namespace zud {

// Reads the trailer from `index_stream`, which is left right after it. Status(kCodeFailure, 0)
// for a negative count, a trailer beyond the coded stream's default total-bytes limit, a
// stream that ends first, or a stored count that differs.
Status CheckIndexTrailer(ZeroCopyInputStream* index_stream, int32_t count);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_INDEX_TRAILER_H_
