// String transcoders: the coders of the index's byte-string columns, built from
// transcode.StringFormat.
//
//   prefix_length  the string's byte length (a 32-bit integer coder), then its bytes
//   dictionary     an index (a 32-bit coder); the index equal to the number of entries escapes
//                  to the string itself, coded with escape_format
//   message        a serialized message coded field by field (message_coder.h)
//
// Decoders append to their output and consume from the front of their input; encoders append.
// Every failure made here is code 2, detail 0; failures of nested coders pass unchanged. A
// failed Decode may have appended bytes and advanced the input, a failed Encode appended bytes:
// callers discard both. The prefix-length and dictionary coders are immutable and may be shared
// between threads; the message coders are too.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_STRING_CODER_H_
#define ZUD_OFFLINE_SEARCH_INDEX_STRING_CODER_H_

#include <memory>
#include <string>

#include "proto/search/transcode.pb.h"
#include "strings/stringpiece.h"
#include "util/statusor.h"

namespace zud {

using StringFormat = lumo_zud_offline::search::transcode::StringFormat;

class StringDecoder {
 public:
  virtual ~StringDecoder() = default;
  // Appends one decoded string to `out` (keeping what it holds) and consumes its bytes.
  virtual Status Decode(StringPiece* input, std::string* out) const = 0;
  // Consumes the bytes of one string.
  virtual Status Skip(StringPiece* input) const = 0;
};

class StringEncoder {
 public:
  virtual ~StringEncoder() = default;
  // Appends the coded form of `value`.
  virtual Status Encode(StringPiece value, std::string* out) const = 0;
};

// Reject a format without a case, and any nested format their integer and message builders
// reject (an absent length_format or index_format among them).
StatusOr<std::unique_ptr<StringDecoder>> MakeStringDecoder(const StringFormat& format);
StatusOr<std::unique_ptr<StringEncoder>> MakeStringEncoder(const StringFormat& format);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_STRING_CODER_H_
