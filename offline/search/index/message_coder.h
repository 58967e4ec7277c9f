// Message transcoders: string columns that hold serialized messages, stored field by field.
//
// One coded message value:
//
//   +---------------------------------+------------------------------------------------+
//   | occurrence counts: a bit-packed | for each format field in order, count[number]  |
//   | vector (field_counts_format),   | values, each coded by the field's format       |
//   | element k counts field number k | (integer coders, or a string coder for         |
//   |                                 | length-delimited fields)                       |
//   +---------------------------------+------------------------------------------------+
//
// The decoder rebuilds standard wire bytes (fields in increasing order, the occurrences of one
// field adjacent); the encoder walks wire bytes of that shape. Field numbers are 1 to 127.
// Every failure made here is code 2, detail 0; nested failures pass unchanged. Both coders are
// immutable after building and may be shared between threads.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_MESSAGE_CODER_H_
#define ZUD_OFFLINE_SEARCH_INDEX_MESSAGE_CODER_H_

#include <cstddef>
#include <memory>

#include "offline/search/index/string_coder.h"
#include "util/statusor.h"

namespace zud {

using MessageFormat = lumo_zud_offline::search::transcode::StringFormat::Message;

// A decoded message may not grow its output by more than this: values of no bytes (a width of
// 0, a one-entry dictionary) repeated by large counts would otherwise turn a few input bytes
// into any amount of output.
constexpr size_t kMaxDecodedMessageBytes = size_t{1} << 24;

// The field number of the last field of `format`; -1 without fields; fails at 128 or more.
StatusOr<int> MaxFieldNumber(const MessageFormat& format);

// The decoder keeps the counts in a stack array of N entries, N the smallest of 4, 8, 16, 32,
// 64 and 128 above the largest field number; a count vector longer than N fails every Decode,
// and the counts a shorter one lacks are 0. Building fails on field numbers that are not
// strictly increasing from at least 1 up to 127, a field without a format, or a failing nested
// build.
StatusOr<std::unique_ptr<StringDecoder>> MakeMessageStringDecoder(const MessageFormat& format);
// The encoder also fails to encode unless the count vector has exactly one element per field
// number from 0 to the largest.
StatusOr<std::unique_ptr<StringEncoder>> MakeMessageStringEncoder(const MessageFormat& format);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_MESSAGE_CODER_H_
