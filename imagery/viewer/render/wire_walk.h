// Walks the fields of serialized messages without building them or allocating, so that an
// answer's entries can be counted (and an answer too big refused) before it is parsed. The
// walk reads the bytes as the message parser does, and finds malformed bytes where the parser
// would refuse them: a zero or end-group tag before the end of a message, a length past the
// end of its enclosing message, a field that cannot be skipped. Not thread-safe: one stream.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_WIRE_WALK_H_
#define ZUD_IMAGERY_VIEWER_RENDER_WIRE_WALK_H_

#include <climits>
#include <cstdint>
#include <string_view>

#include "serialization/coded_input_stream.h"
#include "serialization/wire_format_lite.h"

namespace geo_imagery_viewer_lib_render {

// Calls `visit(tag)` for each field of the message `in` is at, up to the stream's current
// limit; the visit reads or skips the field (WireFormatLite::SkipField) and returns false on
// malformed bytes. True when the message ended at the limit with every visit true.
template <typename Visit>
bool WalkFields(zud::CodedInputStream& in, Visit&& visit) {
  for (;;) {
    const uint32_t tag = in.ReadTag();
    if (tag == 0) return in.ConsumedEntireMessage();
    if (zud::WireFormatLite::GetTagWireType(tag) == zud::WireFormatLite::WIRETYPE_END_GROUP) {
      return false;
    }
    if (!visit(tag)) return false;
  }
}

// Walks the length-delimited field whose tag was just read as a message: WalkFields over its
// bytes. False when its length passes the end of the enclosing message.
template <typename Visit>
bool WalkMessageField(zud::CodedInputStream& in, Visit&& visit) {
  uint32_t length = 0;
  if (!in.ReadVarint32(&length)) return false;
  const int left = in.BytesUntilLimit();
  if (left < 0 || length > static_cast<uint32_t>(left)) return false;
  const zud::CodedInputStream::Limit outer = in.PushLimit(static_cast<int>(length));
  const bool walked = WalkFields(in, visit);
  in.PopLimit(outer);
  return walked;
}

// Counts the varints of the packed run whose tag was just read (its length, then varints up
// to it, read as 32-bit values are) into `*count`. False on a run that passes its enclosing
// message or ends inside a varint.
inline bool CountPackedVarints(zud::CodedInputStream& in, int64_t* count) {
  uint32_t length = 0;
  if (!in.ReadVarint32(&length)) return false;
  const int left = in.BytesUntilLimit();
  if (left < 0 || length > static_cast<uint32_t>(left)) return false;
  const zud::CodedInputStream::Limit outer = in.PushLimit(static_cast<int>(length));
  bool read = true;
  while (read && in.BytesUntilLimit() > 0) {
    uint32_t value = 0;
    read = in.ReadVarint32(&value);
    ++*count;
  }
  in.PopLimit(outer);
  return read;
}

// Calls `visit(field number, wire type, bytes)` for every field of the serialized message
// `message` in order. `bytes` views the contents of a length-delimited field in place; fields
// of other wire types are skipped as the parser skips unknown fields, with `bytes` empty.
// False when `message` is not well formed or a visit returns false (which stops the walk).
template <typename Visit>
bool ForEachField(std::string_view message, Visit&& visit) {
  using Wire = zud::WireFormatLite;
  if (message.size() > static_cast<size_t>(INT_MAX)) return false;
  zud::CodedInputStream in(reinterpret_cast<const uint8_t*>(message.data()),
                           static_cast<int>(message.size()));
  return WalkFields(in, [&](uint32_t tag) {
    const Wire::WireType type = Wire::GetTagWireType(tag);
    std::string_view field;
    if (type == Wire::WIRETYPE_LENGTH_DELIMITED) {
      uint32_t length = 0;
      if (!in.ReadVarint32(&length)) return false;
      if (length > static_cast<uint32_t>(in.BytesUntilLimit())) return false;
      // The stream reads the array itself: its position is the offset in `message`.
      field = message.substr(static_cast<size_t>(in.CurrentPosition()), length);
      if (!in.Skip(static_cast<int>(length))) return false;
    } else if (!Wire::SkipField(&in, tag)) {
      return false;
    }
    return visit(Wire::GetTagFieldNumber(tag), type, field);
  });
}

// Counts into `*objects` the objects a parse of the serialized message `message` may build,
// from its tags and lengths alone: every length-delimited field, at any depth, is one (a string,
// a bytes field, a sub-message or a packed run), and a field whose bytes walk as a well-formed
// message is walked as one too, its fields counted in turn. Which fields are messages is not
// known here, so the walk into a field is speculative: when its bytes turn out not to be a
// message, what was counted inside is dropped and the field counts as one bytes field. Each
// byte is read once (a field's parent skips it by its length): O(bytes). Fields nested deeper
// than the parser's recursion limit are not walked into: a parse that reached them as messages
// fails. So a parse that succeeds builds at most this many strings and messages (bytes that
// merely look like a message are counted as one, which only makes the count larger); the
// values of repeated scalar fields are not counted, they are bounded by the bytes. False when
// `message` itself is not well formed (its parse fails too); allocates nothing.
inline bool CountMessageObjects(std::string_view message, int64_t* objects, int depth = 0) {
  return ForEachField(message, [&](int, zud::WireFormatLite::WireType type,
                                   std::string_view bytes) {
    if (type != zud::WireFormatLite::WIRETYPE_LENGTH_DELIMITED) return true;
    ++*objects;
    int64_t inner = 0;
    if (!bytes.empty() && depth < zud::CodedInputStream::kDefaultRecursionLimit &&
        CountMessageObjects(bytes, &inner, depth + 1)) {
      *objects += inner;
    }
    return true;
  });
}

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_WIRE_WALK_H_
