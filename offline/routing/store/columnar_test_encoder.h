// Test helper: the encoder of columnar payloads, over a message tree whose nested messages
// are marked, and the ordinary wire form of the same tree, so that tests can check that
// decoding gives the wire form back. Deterministic; stateless.
#ifndef ZUD_OFFLINE_ROUTING_STORE_COLUMNAR_TEST_ENCODER_H_
#define ZUD_OFFLINE_ROUTING_STORE_COLUMNAR_TEST_ENCODER_H_

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zud {

struct ColumnarField;

// One message: its fields in wire order.
struct ColumnarMessage {
  std::vector<ColumnarField> fields;
};

struct ColumnarField {
  uint32_t number = 1;
  // 0 varint, 1 fixed64, 2 bytes, 5 fixed32, 7 nested message.
  uint32_t kind = 0;
  uint64_t value = 0;     // kind 0
  std::string bytes;      // kinds 1 (8 bytes), 2, 5 (4 bytes)
  ColumnarMessage message;  // kind 7
};

// A varint field, and a nested message field holding `fields`.
ColumnarField ColumnarVarint(uint32_t number, uint64_t value);
ColumnarField ColumnarNested(uint32_t number, std::vector<ColumnarField> fields);

// The columnar payload of `message`.
std::string EncodeColumnarPayload(const ColumnarMessage& message);
// The protocol-buffer wire bytes of `message` (nested messages length-delimited).
std::string WireBytes(const ColumnarMessage& message);
// The tree of serialized message bytes: every length-delimited field whose bytes read back
// exactly as a message becomes a nested message, any other stays bytes, so that
// WireBytes(tree) == `wire`. False for bytes that are not a message (groups included).
bool ColumnarTreeOf(const std::string& wire, ColumnarMessage* message);

// A random tree of at most `depth` levels.
ColumnarMessage RandomColumnarMessage(std::mt19937* random, int depth);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_COLUMNAR_TEST_ENCODER_H_
