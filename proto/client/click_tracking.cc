/*
 * Decodes the text form of an event identifier and builds click-tracking tokens around it.
 * ParseClientEventId splits the text at ":" and hands the first part to a helper that reads the
 * packed bytes, while the second is parsed as a decimal number. MakeClickTrackingToken runs that
 * parser into a message, then serializes the message piece by piece to fix the byte order before
 * encoding it.
 */
#include "proto/client/click_tracking.h"

#include <vector>

#include "serialization/coded_input_stream.h"
#include "strings/escaping.h"
#include "strings/numbers.h"
#include "strings/split.h"

namespace zud {
namespace {

constexpr int kSecondsBytes = 4;
constexpr int64_t kMicrosPerSecond = 1000000;
// The second number is stored with this subtracted from its most significant byte.
constexpr uint32_t kSecondNumberBias = 10u << 24;

bool DecodeEventIdBytes(StringPiece part, EventIdMessage* out) {
  std::string bytes;
  if (!Base64Unescape(part, &bytes) || bytes.size() < kSecondsBytes) return false;
  CodedInputStream input(reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<int>(bytes.size()));
  uint32_t seconds, micros, second_number, third_number;
  if (!input.ReadLittleEndian32(&seconds) || !input.ReadVarint32(&micros) ||
      !input.ReadVarint32(&second_number) || !input.ReadVarint32(&third_number)) {
    return false;
  }
  // Widening comes before the multiplication because the product needs more than 32 bits.
  // Microseconds are not range-checked: 1000000 or more simply carries into the seconds.
  out->set_time_usec(static_cast<int64_t>(seconds) * kMicrosPerSecond + micros);
  // Unsigned addition wraps modulo 2^32, so every stored value is accepted. Bytes after the third
  // number are ignored.
  out->set_field_2(second_number + kSecondNumberBias);
  out->set_field_3(third_number);
  return true;
}

}  // namespace

bool ParseClientEventId(StringPiece text, ClientEventIdMessage* event_id) {
  if (text.empty()) return false;
  std::vector<StringPiece> parts = Split(text, ByChar(':'));
  if (parts.size() >= 3) return false;
  if (!parts[0].empty()) {
    EventIdMessage decoded;
    if (!DecodeEventIdBytes(parts[0], &decoded)) return false;
    event_id->mutable_event_id()->CopyFrom(decoded);
  }
  // An empty part leaves its field unset without being an error, so ":" alone succeeds and stores
  // nothing.
  if (parts.size() == 2 && !parts[1].empty()) {
    int64_t number;
    if (!safe_strto64(parts[1], &number)) return false;
    event_id->set_field_2(number);
  }
  return true;
}

std::string MakeClickTrackingToken(StringPiece event_id_text, int counter, int element_type) {
  logs::ClickTrackingCGI message;
  message.set_element_index(counter);
  message.set_element_type(element_type);
  // The mutable accessor creates the submessage before parsing starts, so it is present, perhaps
  // empty, even when the text is rejected. That is why the result can be ignored.
  ParseClientEventId(event_id_text, message.mutable_client_event_id());

  // The parts are complete serializations; their concatenation parses back into `message`.
  std::string bytes;
  if (message.has_client_event_id()) {
    logs::ClickTrackingCGI part;
    part.mutable_client_event_id()->CopyFrom(message.client_event_id());
    part.AppendToString(&bytes);
  }
  if (message.has_field_7()) {
    logs::ClickTrackingCGI part;
    part.set_field_7(message.field_7());
    part.AppendToString(&bytes);
  }
  if (message.has_element_type()) {
    logs::ClickTrackingCGI part;
    part.set_element_type(message.element_type());
    part.AppendToString(&bytes);
  }
  // Fields already written are cleared from the copy so that none is emitted twice. The element
  // index thus lands after the element type, although its field number is lower.
  logs::ClickTrackingCGI rest(message);
  rest.clear_client_event_id();
  rest.clear_field_7();
  rest.clear_element_type();
  rest.AppendToString(&bytes);

  std::string token;
  WebSafeBase64Escape(bytes, &token);
  return "0" + token;
}

}  // namespace zud
