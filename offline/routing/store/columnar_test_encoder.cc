/*
 * Supplies the test side of the columnar format: it builds message trees by hand, at random or
 * from wire bytes, and writes them either as a columnar payload or as plain wire bytes. A round
 * trip encodes a tree, decodes the payload and compares the result with WireBytes of the same
 * tree. Encode has to visit fields in the order in which the decoder reads them, because unrelated
 * fields can share a stream.
 */
#include "offline/routing/store/columnar_test_encoder.h"

#include <array>
#include <climits>
#include <cstdint>
#include <utility>

#include "offline/routing/store/columnar_payload.h"

namespace zud {
namespace {

void AppendVarint(std::string* out, uint64_t value) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

struct Streams {
  std::array<std::vector<uint64_t>, 256> varints;
  std::array<std::string, 256> bytes;
};

void Encode(const ColumnarMessage& message, uint32_t context, Streams* streams) {
  for (const ColumnarField& field : message.fields) {
    // The kind is part of the tag and so of the child context: field 1 of kind 7 gives 15, field 3
    // of kind 0 gives 24.
    const uint32_t tag = field.number << 3 | field.kind;
    // The tag goes in before the value, since both may land in the same stream and the decoder
    // takes the tag first.
    streams->varints[ColumnarStreamOf(context)].push_back(tag);
    const uint32_t child = ColumnarChildContext(context, tag);
    const uint8_t s = ColumnarStreamOf(child);
    switch (field.kind) {
      case 0:
        streams->varints[s].push_back(field.value);
        break;
      case 2:
        streams->varints[s].push_back(field.bytes.size());
        streams->bytes[s] += field.bytes;
        break;
      case 7:
        Encode(field.message, child, streams);
        break;
      // Fixed-width fields store no length; the decoder knows 8 or 4 bytes from the kind.
      default:
        streams->bytes[s] += field.bytes;
        break;
    }
  }
  // The end tag is written even for a message without fields, or the decoder would run on into a
  // later message's tags or a dry stream.
  streams->varints[ColumnarStreamOf(context)].push_back(0);
}

}  // namespace

ColumnarField ColumnarVarint(uint32_t number, uint64_t value) {
  ColumnarField field;
  field.number = number;
  field.value = value;
  return field;
}

ColumnarField ColumnarNested(uint32_t number, std::vector<ColumnarField> fields) {
  ColumnarField field;
  field.number = number;
  field.kind = 7;
  field.message.fields = std::move(fields);
  return field;
}

// Lists just the streams that hold something, in ascending order. An empty message becomes 1, 197,
// 1, 0, 0: one varint stream, number 197, with one value 0, and no byte streams.
std::string EncodeColumnarPayload(const ColumnarMessage& message) {
  Streams streams;
  Encode(message, kColumnarRootContext, &streams);
  std::string out;
  int listed = 0;
  for (const auto& values : streams.varints) listed += !values.empty();
  AppendVarint(&out, listed);
  for (int b = 0; b < 256; ++b) {
    if (streams.varints[b].empty()) continue;
    out.push_back(static_cast<char>(b));
    AppendVarint(&out, streams.varints[b].size());
    for (uint64_t value : streams.varints[b]) AppendVarint(&out, value);
  }
  listed = 0;
  for (const auto& bytes : streams.bytes) listed += !bytes.empty();
  AppendVarint(&out, listed);
  for (int b = 0; b < 256; ++b) {
    if (streams.bytes[b].empty()) continue;
    out.push_back(static_cast<char>(b));
    AppendVarint(&out, streams.bytes[b].size());
    out += streams.bytes[b];
  }
  return out;
}

std::string WireBytes(const ColumnarMessage& message) {
  std::string out;
  for (const ColumnarField& field : message.fields) {
    const uint32_t kind = field.kind == 7 ? 2 : field.kind;
    AppendVarint(&out, field.number << 3 | kind);
    switch (field.kind) {
      case 0:
        AppendVarint(&out, field.value);
        break;
      case 2:
        AppendVarint(&out, field.bytes.size());
        out += field.bytes;
        break;
      case 7: {
        // Serialized first because the length precedes the content. A nested message without
        // fields in field 1 gives 0x0A 0x00.
        const std::string nested = WireBytes(field.message);
        AppendVarint(&out, nested.size());
        out += nested;
        break;
      }
      default:
        out += field.bytes;
        break;
    }
  }
  return out;
}

namespace {

bool ReadVarint(const std::string& in, size_t* at, uint64_t* value) {
  *value = 0;
  // Shifts run from 0 to 63, so at most 10 bytes are read; input that ends before a final byte
  // fails.
  for (int shift = 0; shift < 64 && *at < in.size(); shift += 7) {
    const uint8_t byte = static_cast<uint8_t>(in[(*at)++]);
    *value |= static_cast<uint64_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

}  // namespace

// Wire bytes do not tell a nested message from a string, so a length-delimited field is tried as a
// message first. On failure *message may hold the fields read so far.
bool ColumnarTreeOf(const std::string& wire, ColumnarMessage* message) {
  message->fields.clear();
  size_t at = 0;
  while (at < wire.size()) {
    uint64_t tag;
    if (!ReadVarint(wire, &at, &tag) || tag > UINT32_MAX || (tag >> 3) == 0) return false;
    ColumnarField field;
    field.number = static_cast<uint32_t>(tag >> 3);
    field.kind = static_cast<uint32_t>(tag & 7);
    switch (field.kind) {
      case 0:
        if (!ReadVarint(wire, &at, &field.value)) return false;
        break;
      case 1:
      case 5: {
        const size_t n = field.kind == 1 ? 8 : 4;
        if (wire.size() - at < n) return false;
        field.bytes = wire.substr(at, n);
        at += n;
        break;
      }
      case 2: {
        uint64_t length;
        // The position never exceeds the size, so the subtraction cannot wrap.
        if (!ReadVarint(wire, &at, &length) || length > wire.size() - at) return false;
        field.bytes = wire.substr(at, static_cast<size_t>(length));
        at += static_cast<size_t>(length);
        ColumnarMessage nested;
        // Parsing alone is not enough, as the bytes must also come back identical. The content 08
        // 81 00 parses as field 1 = 1 but would be rewritten as 08 01, so it stays a byte run. An
        // empty field stays kind 2, which gives the same wire bytes.
        if (!field.bytes.empty() && ColumnarTreeOf(field.bytes, &nested) &&
            WireBytes(nested) == field.bytes) {
          field.kind = 7;
          field.message = std::move(nested);
          field.bytes.clear();
        }
        break;
      }
      default:
        return false;
    }
    message->fields.push_back(std::move(field));
  }
  // Tags and values are re-encoded in their shortest form; the caller compares.
  return true;
}

// Depth bounds the recursion: at 0 the draw stops at index 3, which leaves out kind 7. Field
// numbers up to 40 cover tags of one byte and, from 16 on, of two. A message may have no fields at
// all.
ColumnarMessage RandomColumnarMessage(std::mt19937* random, int depth) {
  ColumnarMessage message;
  const int fields = std::uniform_int_distribution<int>(0, 6)(*random);
  for (int i = 0; i < fields; ++i) {
    ColumnarField field;
    field.number = std::uniform_int_distribution<uint32_t>(1, 40)(*random);
    const uint32_t kinds[] = {0, 1, 2, 5, 7};
    field.kind = kinds[std::uniform_int_distribution<int>(0, depth > 0 ? 4 : 3)(*random)];
    switch (field.kind) {
      case 0:
        // The product is taken first and then shifted right by 0 to 63 places, which spreads the
        // values over short and long varints.
        field.value = (*random)() * uint64_t{(*random)()} >> (*random)() % 64;
        break;
      case 7:
        field.message = RandomColumnarMessage(random, depth - 1);
        break;
      default: {
        // Kind 2 gets 0 to 19 bytes, so empty byte runs occur as well.
        const size_t n = field.kind == 1 ? 8 : field.kind == 5 ? 4 : (*random)() % 20;
        for (size_t j = 0; j < n; ++j) field.bytes.push_back(static_cast<char>((*random)()));
        break;
      }
    }
    message.fields.push_back(std::move(field));
  }
  return message;
}

}  // namespace zud
