// Click-tracking tokens and the event identifier text they carry.
//
// The event identifier text is one or two parts separated by ":": web-safe base64 of the
// seconds (4 bytes, little-endian) followed by three unsigned varints (microseconds, a second
// number stored with 10 subtracted from its most significant byte, a third number), and a
// signed decimal number. A token is "0" followed by the unpadded web-safe base64 of a
// serialized logs.ClickTrackingCGI, written as concatenated parts that parse back into one.
//
// Thread-safe: plain functions over caller-owned messages.
#ifndef ZUD_PROTO_CLIENT_CLICK_TRACKING_H_
#define ZUD_PROTO_CLIENT_CLICK_TRACKING_H_

#include <string>

#include "proto/client/portable_zud_protos.pb.h"
#include "strings/stringpiece.h"

namespace zud {

// Decodes `text` into `event_id`. False for an empty text, three or more parts, bad base64, a
// first part shorter than 4 bytes or with an unreadable varint, or a second part that is not a
// signed 64-bit decimal; `event_id` then keeps what was stored before the failure (the first
// part is stored only once it decoded whole).
bool ParseClientEventId(StringPiece text, ClientEventIdMessage* event_id);

// The token of element `counter` of type `element_type` for the request's event identifier
// text. Never fails: a text that does not decode gives an empty client_event_id.
std::string MakeClickTrackingToken(StringPiece event_id_text, int counter, int element_type);

}  // namespace zud

#endif  // ZUD_PROTO_CLIENT_CLICK_TRACKING_H_
