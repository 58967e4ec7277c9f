// The framing that ends every string-source, feature-source and inverted-index file: the
// serialized descriptor message, then its length.
//
//   +------------------------------+---------------------------+
//   | descriptor (n bytes)         | n (uint32, little-endian) |
//   +------------------------------+---------------------------+   n < 2^31
//
// Also AppendVarint32, the base-128 varint writer of the string-source converters. Stateless;
// safe from any thread.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_TRAILING_DESCRIPTOR_H_
#define ZUD_OFFLINE_SEARCH_INDEX_TRAILING_DESCRIPTOR_H_

#include <cstdint>
#include <memory>
#include <string>

#include "offline/common/io/byte_source.h"
#include "serialization/zero_copy_stream.h"
#include "strings/stringpiece.h"
#include "util/status.h"

namespace zud {

// Appends `value` as a base-128 varint (one byte below 128).
void AppendVarint32(std::string* out, uint32_t value);

// Appends a little-endian uint32.
void AppendFixed32(std::string* out, uint32_t value);

// Reads the descriptor at the end of *source into *descriptor and replaces *source by the range
// before the framing. False (source unchanged) when the source is shorter than 4 bytes, a read
// fails or the length reaches before the start.
bool SplitTrailingDescriptor(std::unique_ptr<ByteSource>* source, std::string* descriptor);

// Appends the descriptor and its length; Status(kCodeFailure, 0) for 2^31 bytes or more.
Status AppendTrailingDescriptor(StringPiece descriptor, std::string* out);

// Reads `stream` to its end, which must be exactly one trailing descriptor, into *descriptor.
// Status(kCodeFailure, 0) when it is shorter than 4 bytes, the length claims more bytes than
// precede it or other bytes precede the descriptor.
Status ReadTrailingDescriptor(ZeroCopyInputStream* stream, std::string* descriptor);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_TRAILING_DESCRIPTOR_H_
