// The group codec of grouped string sources: compression of a group body by its
// StringGroupCompression and the plain body layout.
//
//   compressed group   BLOCK_COMPRESSED: the block compressor's format;
//                      ZLIB: varint32 uncompressed length, then a zlib stream (level 9)
//   plain body         varint32 N (>= 1) | N varint32 lengths | the N strings' bytes
//
// Failures are Status(kCodeFailure, 0). Stateless; safe from any thread.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_STRING_GROUP_H_
#define ZUD_OFFLINE_SEARCH_INDEX_STRING_GROUP_H_

#include <cstdint>
#include <string>

#include "strings/stringpiece.h"
#include "util/status.h"

namespace zud {

// The compressions a group can have: BLOCK_COMPRESSED (0) and ZLIB (1).
bool IsKnownGroupCompression(uint32_t compression);

// Replaces *out with the compressed body; fails for an unknown compression.
Status CompressGroup(uint32_t compression, StringPiece body, std::string* out);

// Replaces *out with the body of `compressed`; fails for an unknown compression or bad data.
Status DecompressGroup(uint32_t compression, StringPiece compressed, std::string* out);

// Walks a plain body: calls `visit(index, bytes)` for each of its N strings in order and stops
// early when it returns false. Fails for a count of 0, lengths or strings past the body, or
// bytes left over after the last string.
template <typename Visit>
Status ForEachPlainString(StringPiece body, Visit visit);

// Reads one varint32 from the front of *input; false (input unchanged) when none is complete.
bool ConsumeVarint32(StringPiece* input, uint32_t* value);

template <typename Visit>
Status ForEachPlainString(StringPiece body, Visit visit) {
  uint32_t count;
  if (!ConsumeVarint32(&body, &count) || count == 0) return Status(kCodeFailure, 0);
  // Find where the strings start without storing the lengths: every length takes a byte at
  // least, so a count larger than the body fails here before anything is allocated.
  StringPiece lengths = body;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length;
    if (!ConsumeVarint32(&body, &length)) return Status(kCodeFailure, 0);
  }
  StringPiece strings = body;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t length;
    ConsumeVarint32(&lengths, &length);
    if (length > strings.size()) return Status(kCodeFailure, 0);
    if (!visit(i, StringPiece(strings.data(), length))) return Status();
    strings.remove_prefix(length);
  }
  if (!strings.empty()) return Status(kCodeFailure, 0);
  return Status();
}

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_STRING_GROUP_H_
