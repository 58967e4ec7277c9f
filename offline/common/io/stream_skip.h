// SkipByReading: Skip for streams that can only move forward by reading (a delta-decoding
// stream produces its bytes as it goes). Takes chunks with Next until they cover `count`
// bytes and gives back the excess of the last one. A skip that ends exactly at the end of the
// stream succeeds; a skip of 0 reads nothing.
#ifndef ZUD_OFFLINE_COMMON_IO_STREAM_SKIP_H_
#define ZUD_OFFLINE_COMMON_IO_STREAM_SKIP_H_

#include "serialization/zero_copy_stream.h"

namespace zud {

// False for a negative count or when the stream ends (or fails) first.
bool SkipByReading(ZeroCopyInputStream* stream, int count);

}  // namespace zud

#endif  // ZUD_OFFLINE_COMMON_IO_STREAM_SKIP_H_
