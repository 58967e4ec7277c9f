/*
 * Turns a columnar payload back into protocol-buffer wire bytes in two passes. ParseStreams first
 * splits the whole payload into varint and byte streams, then RebuildColumnarMessage walks the
 * message tree from the root and takes tags, values and bytes from the streams its contexts
 * select. Both passes share one ColumnarState, whose read positions move forward across the whole
 * tree, so fields must be visited in the order they were encoded. A failure at any point ends the
 * decoding.
 */
#include "offline/routing/store/columnar_payload.h"

#include <array>
#include <memory>
#include <vector>

namespace zud {
namespace {

struct VarintStream {
  std::vector<uint64_t> values;
  size_t position = 0;
};

struct ByteStream {
  // Points into the payload without copying, so the payload must outlive the state.
  std::string_view bytes;
  size_t position = 0;
};

struct ColumnarState {
  std::array<VarintStream, 256> varints;
  std::array<ByteStream, 256> bytes;
  // Buffers of nested messages, one per depth, reused across siblings.
  std::vector<std::unique_ptr<std::string>> pool;
};

// Reads a base-128 varint of at most 10 bytes whose value fits 64 bits.
bool ReadVarint(std::string_view* in, uint64_t* value) {
  uint64_t result = 0;
  for (int i = 0; i < 10; ++i) {
    if (in->empty()) return false;
    const uint8_t byte = static_cast<uint8_t>(in->front());
    in->remove_prefix(1);
    // Nine bytes carry 63 bits, so the tenth has room for bit 63 alone: it must be 0 or 1, with no
    // continuation bit.
    if (i == 9 && byte > 1) return false;
    result |= static_cast<uint64_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) == 0) {
      *value = result;
      return true;
    }
  }
  return false;
}

void AppendVarint(std::string* out, uint64_t value) {
  while (value >= 0x80) {
    // The cast keeps the low 8 bits: 300 gives 0xAC, then 300 >> 7 = 2 gives 0x02.
    out->push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

bool ParseStreams(std::string_view in, ColumnarState* state) {
  uint64_t count;
  if (!ReadVarint(&in, &count)) return false;
  for (uint64_t i = 0; i < static_cast<uint32_t>(count); ++i) {
    if (in.empty()) return false;
    VarintStream& stream = state->varints[static_cast<uint8_t>(in.front())];
    in.remove_prefix(1);
    if (!stream.values.empty()) return false;
    uint64_t k;
    if (!ReadVarint(&in, &k)) return false;
    // Every value takes at least one byte.
    if (k > in.size()) return false;
    // The check above bounds this by the bytes left, so a tiny payload cannot claim a huge count
    // and force a large allocation.
    stream.values.reserve(static_cast<size_t>(k));
    for (uint64_t j = 0; j < k; ++j) {
      uint64_t value;
      if (!ReadVarint(&in, &value)) return false;
      stream.values.push_back(value);
    }
  }
  if (!ReadVarint(&in, &count)) return false;
  for (uint64_t i = 0; i < static_cast<uint32_t>(count); ++i) {
    if (in.empty()) return false;
    ByteStream& stream = state->bytes[static_cast<uint8_t>(in.front())];
    in.remove_prefix(1);
    if (!stream.bytes.empty()) return false;
    uint64_t length;
    if (!ReadVarint(&in, &length) || length > in.size()) return false;
    stream.bytes = in.substr(0, static_cast<size_t>(length));
    in.remove_prefix(static_cast<size_t>(length));
  }
  return in.empty();
}

bool NextValue(ColumnarState* state, uint8_t stream, uint64_t* value) {
  VarintStream& s = state->varints[stream];
  if (s.position >= s.values.size()) return false;
  *value = s.values[s.position++];
  return true;
}

bool CopyBytes(ColumnarState* state, uint8_t stream, uint64_t n, std::string* out) {
  ByteStream& s = state->bytes[stream];
  // The position stays within the size, so the subtraction cannot wrap, whereas position + n could
  // for a huge n.
  if (n > s.bytes.size() - s.position) return false;
  out->append(s.bytes.data() + s.position, static_cast<size_t>(n));
  s.position += static_cast<size_t>(n);
  return true;
}

bool RebuildColumnarMessage(ColumnarState* state, uint32_t context, int depth, std::string* out) {
  if (depth > kMaxColumnarDepth) return false;
  const uint8_t own_stream = ColumnarStreamOf(context);
  for (;;) {
    uint64_t tag_value;
    if (!NextValue(state, own_stream, &tag_value)) return false;
    const uint32_t tag = static_cast<uint32_t>(tag_value);
    if (tag == 0) return true;
    // The context uses the tag as read, with kind 7 intact; the rewrite to kind 2 below affects
    // just the output. Tag 15 (field 1, kind 7) is written as 10.
    const uint32_t child = ColumnarChildContext(context, tag);
    const uint8_t stream = ColumnarStreamOf(child);
    const uint32_t kind = tag & 7;
    AppendVarint(out, kind == 7 ? ((tag & ~7u) | 2) : tag);
    uint64_t value;
    switch (kind) {
      case 0:
        if (!NextValue(state, stream, &value)) return false;
        AppendVarint(out, value);
        break;
      case 1:
        if (!CopyBytes(state, stream, 8, out)) return false;
        break;
      case 2:
        if (!NextValue(state, stream, &value)) return false;
        AppendVarint(out, value);
        if (!CopyBytes(state, stream, value, out)) return false;
        break;
      case 5:
        if (!CopyBytes(state, stream, 4, out)) return false;
        break;
      case 7: {
        // Depth grows by one per call, so one new buffer is enough here.
        if (state->pool.size() <= static_cast<size_t>(depth)) {
          state->pool.push_back(std::make_unique<std::string>());
        }
        // The pool may grow during the recursion, which moves its unique_ptrs but not the strings
        // they own, so this pointer stays valid. The message is built apart because its length has
        // to be written before it.
        std::string* nested = state->pool[depth].get();
        nested->clear();
        if (!RebuildColumnarMessage(state, child, depth + 1, nested)) return false;
        AppendVarint(out, nested->size());
        out->append(*nested);
        break;
      }
      default:
        return false;
    }
  }
}

}  // namespace

bool DecodeColumnarPayload(std::string_view payload, std::string* out) {
  auto state = std::make_unique<ColumnarState>();
  if (!ParseStreams(payload, state.get())) return false;
  // Built in a local string and swapped in on success, which leaves *out unchanged on failure.
  std::string message;
  if (!RebuildColumnarMessage(state.get(), kColumnarRootContext, 0, &message)) return false;
  out->swap(message);
  return true;
}

}  // namespace zud
