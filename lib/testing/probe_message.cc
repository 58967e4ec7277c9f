/*
 * Encodes, parses and merges a message that has a single optional bytes field. Presence is tracked
 * apart from the contents, so an empty payload is still written.
 */
#include "lib/testing/probe_message.h"

#include <cstdlib>

#include "serialization/coded_input_stream.h"
#include "serialization/coded_output_stream.h"

namespace zud {
namespace {

// Field number 1 with wire type 2 (length-delimited): 8 | 2 = 0x0A, a tag of one byte.
constexpr uint32_t kPayloadTag = (1 << 3) | 2;

}  // namespace

MessageLite* ProbeMessage::New(Arena* arena) const {
  // The probe never uses arenas.
  if (arena != nullptr) std::abort();
  return new ProbeMessage();
}

void ProbeMessage::Clear() {
  payload_.clear();
  has_payload_ = false;
}

void ProbeMessage::CheckTypeAndMergeFrom(const MessageLite& other) {
  const auto& from = static_cast<const ProbeMessage&>(other);
  if (from.has_payload_) set_payload(from.payload_);
}

bool ProbeMessage::MergePartialFromCodedStream(CodedInputStream* input) {
  for (;;) {
    uint32_t tag = input->ReadTag();
    // Tag 0 means the input has ended. A repeated payload field replaces the earlier one, so the
    // last wins.
    if (tag == 0) return true;
    if (tag != kPayloadTag) return false;
    uint32_t length = 0;
    // The upper bound keeps the cast to int below from turning negative.
    if (!input->ReadVarint32(&length) || length > 0x7FFFFFFF) return false;
    std::string bytes;
    if (!input->ReadString(&bytes, static_cast<int>(length))) return false;
    set_payload(std::move(bytes));
  }
}

size_t ProbeMessage::ByteSizeLong() const {
  size_t size = 0;
  if (has_payload_) {
    // Tag, length varint, bytes: a payload of 200 bytes takes 1 + 2 + 200 = 203.
    size = 1 + CodedOutputStream::VarintSize32(static_cast<uint32_t>(payload_.size())) +
           payload_.size();
  }
  cached_size_ = static_cast<int>(size);
  return size;
}

void ProbeMessage::SerializeWithCachedSizes(CodedOutputStream* output) const {
  if (!has_payload_) return;
  output->WriteTag(kPayloadTag);
  output->WriteVarint32(static_cast<uint32_t>(payload_.size()));
  output->WriteString(payload_);
}

}  // namespace zud
