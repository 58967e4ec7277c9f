// The columnar payload decoder: rebuilds protocol-buffer wire-format bytes from the columnar
// form of routing resources and stored reroute tiles, in which the scalar values and byte
// runs of a message are sorted into 256 varint streams and 256 byte streams by a hash of each
// field's position in the message tree.
//
// Payload, byte for byte (varints are the wire format's base-128 varints):
//   varint N, then N times: stream byte b, varint count k, k varints   (varint stream b)
//   varint M, then M times: stream byte b, varint length l, l bytes    (byte stream b)
//   nothing else.
// A stream that has received values may not be listed again; unlisted streams are empty.
//
// Contexts: the root is 2166136261; the field with tag t inside context h has context
// (h ^ t) * 16777619 mod 2^32; a context h reads from stream fold(h) = g ^ (g >> 8) mod 256,
// g = h ^ (h >> 16). Each message is a run of tags from its own context's varint stream,
// ended by a tag whose low 32 bits are 0; kind 7 marks a nested message (written as kind 2).
// Stateless; safe from any thread.
#ifndef ZUD_OFFLINE_ROUTING_STORE_COLUMNAR_PAYLOAD_H_
#define ZUD_OFFLINE_ROUTING_STORE_COLUMNAR_PAYLOAD_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace zud {

constexpr uint32_t kColumnarRootContext = 2166136261u;
constexpr uint32_t kColumnarContextPrime = 16777619u;
// Messages nested deeper than this are refused, so a crafted payload cannot exhaust the stack.
constexpr int kMaxColumnarDepth = 100;

inline uint32_t ColumnarChildContext(uint32_t context, uint32_t tag) {
  return (context ^ tag) * kColumnarContextPrime;
}
inline uint8_t ColumnarStreamOf(uint32_t context) {
  const uint32_t g = context ^ (context >> 16);
  return static_cast<uint8_t>(g ^ (g >> 8));
}

// True and *out replaced by the rebuilt message bytes; false for every malformed payload
// (truncated or overlong varints, a stream listed again after receiving values, a byte stream
// longer than the rest, bytes left over, a stream running dry, tag kinds 3, 4 and 6, nesting
// past kMaxColumnarDepth), leaving *out unchanged.
bool DecodeColumnarPayload(std::string_view payload, std::string* out);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_COLUMNAR_PAYLOAD_H_
