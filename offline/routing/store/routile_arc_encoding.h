// Packed arcs of stored road-graph tiles: the attribute word of a cost modifier, the arc's
// attributes, its encoding class and the three record forms.
//
// Attribute word (one cost modifier, 4 bytes):
//   bit 0      exempt_in_mode_1
//   bits 1-4   kind & 15
//   bits 5-31  value (low 27 bits, two's complement)
//
// Short form, 4 bytes (class 0):
//   byte 0     bit 0 = 1, bit 1 = a, bit 2 = b, bits 3-7 = A (30 + c inline words)
//   byte 1     cost
//   bytes 2-3  target (uint16)
// Medium form, two uint32 words (class 1):
//   word 0     bit 0 = 0, bit 1 = 1, bit 2 = a, bit 3 = b, bits 8-13 = A (62 + c),
//              bits 14-31 = target
//   word 1     bits 0-17 = shortcut (0x3FFFF none), bits 18-31 = cost
// Long form, two uint32 words (class 2):
//   word 0     bits 0-1 = 0, bits 2-11 = A (1016 + c), bits 12-31 = target
//   word 1     bit 0 = has shortcut, bit 1 = a, bit 2 = b, bits 12-31 = cost
// Then one inline attribute word per modifier not found among the tile's shared words, and
// for the long form with a shortcut one word holding it in bits 0-20.
// A is the index of the arc's single attribute word among the shared words when it is below
// the class's limit (30, 62, 1016). Stateless functions.
#ifndef ZUD_OFFLINE_ROUTING_STORE_ROUTILE_ARC_ENCODING_H_
#define ZUD_OFFLINE_ROUTING_STORE_ROUTILE_ARC_ENCODING_H_

#include <cstdint>
#include <string>
#include <unordered_map>

#include "proto/routing/routile.pb.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// Encoding classes; kArcClassNone fits no form.
constexpr int kArcClassShort = 0;
constexpr int kArcClassMedium = 1;
constexpr int kArcClassLong = 2;
constexpr int kArcClassNone = 3;

// Cumulative bounds of the shared attribute word indexes each class can address.
constexpr int32_t kSharedWordLimits[3] = {30, 62, 1016};

// The shared-word index bound of `arc_class` (0 for kArcClassNone).
int32_t SharedWordLimit(int arc_class);

struct ArcAttributes {
  uint32_t a = 0;       // forward-access bit
  uint32_t b = 0;       // reverse-access bit
  int32_t c = 0;        // number of cost modifiers
  int32_t cost = 0;
  int32_t target = 0;
  int32_t shortcut = -1;  // -1: none
};

uint32_t PackAttributeWord(const corvid::RoutileCostModifier& modifier);

// kStoreBadTileData when both limit fields are present or flag_code is below 1.
StatusOr<ArcAttributes> GetArcAttributes(const corvid::RoutileArc& arc);

int ChooseArcEncodingClass(const ArcAttributes& attributes);

// Appends the packed record of `arc` to *out, looking its single attribute word up in
// `shared_word_index`. Detail 0 for a modifier with field_3; kStoreBadTileData from
// GetArcAttributes; kStoreEncodingFailed for an arc that fits no form or does not read back.
Status EncodePackedArc(const corvid::RoutileArc& arc,
                       const std::unordered_map<uint32_t, int32_t>& shared_word_index,
                       std::string* out);

void AppendUint32(std::string* out, uint32_t value);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_ROUTILE_ARC_ENCODING_H_
