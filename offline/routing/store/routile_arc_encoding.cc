/*
 * Turns one road-graph arc into a compact little-endian record appended to a string.
 * GetArcAttributes first checks the arc's fields and reduces them to plain numbers,
 * ChooseArcEncodingClass picks the smallest class that can hold them, and EncodePackedArc writes
 * the matching form, followed by inline attribute words and, in the long form, a shortcut word.
 * The class also bounds which shared attribute words the arc may refer to, so it is chosen before
 * the lookup. The fixed part of a record is decoded again from the written bytes and compared with
 * the input, and a mismatch cuts the output back to its former length.
 */
#include "offline/routing/store/routile_arc_encoding.h"

#include <climits>

#include "offline/routing/store/detail_codes.h"

namespace zud {
namespace {

// Bit 0 of the access mask that a class-range code stands for: whether the range holds class 0.
constexpr uint8_t kClassRangeMasks[16] = {0x00, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x1E, 0x0E,
                                          0x06, 0x02, 0x1C, 0x0C, 0x04, 0x18, 0x08, 0x10};

// Each escape is the first value of field A that no longer means a shared index, so it must equal
// the class's entry in kSharedWordLimits. The inline word count is added to it, and the sum just
// fills the field: 30 + 1 = 31 in 5 bits, 62 + 1 = 63 in 6 bits, 1016 + 7 = 1023 in 10 bits.
constexpr uint32_t kShortEscape = 30;
constexpr uint32_t kMediumEscape = 62;
constexpr uint32_t kLongEscape = 1016;
// All 18 shortcut bits set means none, so the largest shortcut a medium arc can carry is 0x3FFFE.
constexpr uint32_t kMediumNoShortcut = 0x3FFFF;
constexpr int64_t kLongShortcutMax = (int64_t{1} << 21) - 2;

// Fields extracted again from the written bytes, for comparison with the arc they came from.
struct DecodedArc {
  uint32_t attribute_index;
  uint32_t target;
  uint32_t cost;
  bool has_shortcut;
  int64_t shortcut;
};

// Negative costs and targets are caught here, since they pass the upper-bound tests that select a
// form. A shortcut below -1 fails too: it counts as present, while the short form decodes to none
// and the medium form to a masked, non-negative value. The bits a and b are not compared.
bool ReadsBack(const DecodedArc& decoded, uint32_t attribute_index, const ArcAttributes& arc,
               int64_t shortcut) {
  if (decoded.attribute_index != attribute_index) return false;
  if (arc.target < 0 || decoded.target != static_cast<uint32_t>(arc.target)) return false;
  if (arc.cost < 0 || decoded.cost != static_cast<uint32_t>(arc.cost)) return false;
  if (decoded.has_shortcut != (shortcut != -1)) return false;
  return !decoded.has_shortcut || decoded.shortcut == shortcut;
}

// The casts to uint8_t stop bytes of 0x80 and above from being sign-extended into the higher bits.
// The caller must ensure that four bytes exist at `at`.
uint32_t ReadUint32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3])) << 24;
}

}  // namespace

// Writes the low byte first by shifting, so the stored order does not depend on the host.
void AppendUint32(std::string* out, uint32_t value) {
  const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                         static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
  out->append(bytes, 4);
}

// The range test also keeps kArcClassNone, which is 3, from indexing past the three limits.
int32_t SharedWordLimit(int arc_class) {
  return arc_class >= kArcClassShort && arc_class <= kArcClassLong ? kSharedWordLimits[arc_class]
                                                                   : 0;
}

// The value is converted to unsigned before the shift, so negative values keep their two's
// complement bits: -1 becomes 0xFFFFFFE0. Kinds that agree in their low four bits pack alike, for
// example -1 and 15.
uint32_t PackAttributeWord(const corvid::RoutileCostModifier& modifier) {
  return (modifier.exempt_in_mode_1() ? 1u : 0u) |
         (static_cast<uint32_t>(modifier.kind()) & 15u) << 1 |
         static_cast<uint32_t>(modifier.value()) << 5;
}

// Leaves b at 0 without a second class range and shortcut at -1 without either flag field. Size
// limits are not checked here; they belong to the choice of form.
StatusOr<ArcAttributes> GetArcAttributes(const corvid::RoutileArc& arc) {
  ArcAttributes attributes;
  // The range codes index the mask table; other values would read past it.
  if (arc.class_range() < 0 || arc.class_range() > 15) {
    return Status(kCodeFailure, kStoreBadTileData);
  }
  attributes.a = kClassRangeMasks[arc.class_range()] & 1u;
  if (arc.has_second_class_range()) {
    if (arc.second_class_range() < 0 || arc.second_class_range() > 15) {
      return Status(kCodeFailure, kStoreBadTileData);
    }
    attributes.b = kClassRangeMasks[arc.second_class_range()] & 1u;
  }
  attributes.c = arc.cost_modifier_size();
  attributes.cost = arc.cost();
  attributes.target = arc.target_index();
  if (arc.has_flag_code() && !arc.has_flag_index()) {
    if (arc.flag_code() < 1) return Status(kCodeFailure, kStoreBadTileData);
    // Codes start at 1 and shortcuts at 0, so code 5 gives shortcut 4.
    attributes.shortcut = arc.flag_code() - 1;
  } else if (arc.has_flag_index() && !arc.has_flag_code()) {
    // The sum is formed in 64 bits because a large index plus 255 would overflow int32_t. Index 3
    // gives shortcut 258.
    const int64_t shortcut = int64_t{arc.flag_index()} + 255;
    // Beyond 32 bits no form holds it; -2 keeps it out of every form.
    attributes.shortcut = shortcut > INT32_MAX ? -2 : static_cast<int32_t>(shortcut);
  } else if (arc.has_flag_index() && arc.has_flag_code()) {
    return Status(kCodeFailure, kStoreBadTileData);
  }
  return attributes;
}

// Tests run from the smallest form to the largest, so the first match is the most compact. The
// bounds must agree with the branches of EncodePackedArc, because the class decides which shared
// indexes are allowed while those branches decide the width of the field that stores them.
int ChooseArcEncodingClass(const ArcAttributes& arc) {
  if (arc.a >= 2 || arc.b >= 2) return kArcClassNone;
  // The two smaller forms have room for at most one inline word in field A, so two or more
  // modifiers force the long form.
  if (arc.c < 2) {
    if (arc.shortcut < 0 && arc.cost < 256 && arc.target < 0x10000) return kArcClassShort;
    if (arc.shortcut < 0x3FFFF && arc.cost < 16384 && arc.target < 0x40000) return kArcClassMedium;
  }
  if (arc.c > 7 || arc.target > 0xFFFFF || arc.shortcut > kLongShortcutMax || arc.cost > 0xFFFFF) {
    return kArcClassNone;
  }
  return kArcClassLong;
}

// On every error *out keeps the content it had on entry: the early returns come before the first
// append, and a failed read-back truncates to `begin`.
Status EncodePackedArc(const corvid::RoutileArc& arc,
                       const std::unordered_map<uint32_t, int32_t>& shared_word_index,
                       std::string* out) {
  ZUD_ASSIGN_OR_RETURN(ArcAttributes attributes, GetArcAttributes(arc));
  // A modifier with a float value cannot be packed. Checked before the shared-word lookup so
  // that such a modifier is never replaced silently by an equal shared word.
  for (const corvid::RoutileCostModifier& modifier : arc.cost_modifier()) {
    if (modifier.has_field_3()) return Status(kCodeFailure, 0);
  }
  const int arc_class = ChooseArcEncodingClass(attributes);
  int32_t inline_words = attributes.c;
  int32_t shared_index = -1;
  // Field A can name just one shared word, so arcs with several modifiers write all of them
  // inline. An index at or above the class limit would be read as an escape; index 40 therefore
  // goes inline in a short arc but is usable in a medium one.
  if (attributes.c == 1) {
    auto it = shared_word_index.find(PackAttributeWord(arc.cost_modifier(0)));
    if (it != shared_word_index.end() && it->second < SharedWordLimit(arc_class)) {
      shared_index = it->second;
      inline_words = 0;
    }
  }
  const int64_t t = attributes.shortcut;
  const uint32_t target = static_cast<uint32_t>(attributes.target);
  const uint32_t cost = static_cast<uint32_t>(attributes.cost);
  // The string may already hold earlier arcs, so the read-back and the rollback work relative to
  // this offset.
  const size_t begin = out->size();
  DecodedArc decoded;
  uint32_t attribute_index;
  bool long_form = false;
  if (inline_words <= 1 && t < 0 && attributes.cost < 256 && attributes.target < 0x10000) {
    attribute_index = shared_index >= 0 ? shared_index : kShortEscape + inline_words;
    out->push_back(static_cast<char>(1u | attributes.a << 1 | attributes.b << 2 |
                                     attribute_index << 3));
    out->push_back(static_cast<char>(cost));
    out->push_back(static_cast<char>(target));
    out->push_back(static_cast<char>(target >> 8));
    const uint8_t byte0 = static_cast<uint8_t>((*out)[begin]);
    decoded = {static_cast<uint32_t>(byte0 >> 3), ReadUint32(*out, begin) >> 16,
               static_cast<uint8_t>((*out)[begin + 1]), false, -1};
  } else if (inline_words <= 1 && t < 0x3FFFF && attributes.target < 0x40000 &&
             attributes.cost < 16384) {
    attribute_index = shared_index >= 0 ? shared_index : kMediumEscape + inline_words;
    AppendUint32(out, 2u | attributes.a << 2 | attributes.b << 3 | attribute_index << 8 |
                          target << 14);
    // The mask keeps the shortcut out of the cost bits. With t = -2 it would store 0x3FFFE, which
    // ReadsBack then rejects.
    AppendUint32(out, (t == -1 ? kMediumNoShortcut : static_cast<uint32_t>(t) & 0x3FFFF) |
                          cost << 18);
    const uint32_t w0 = ReadUint32(*out, begin);
    const uint32_t w1 = ReadUint32(*out, begin + 4);
    decoded = {(w0 >> 8) & 63, w0 >> 14, w1 >> 18, (w1 & 0x3FFFF) != kMediumNoShortcut,
               static_cast<int64_t>(w1 & 0x3FFFF)};
  } else {
    // Last resort for whatever the smaller forms refused; nothing has been appended yet, so
    // returning needs no rollback.
    if (inline_words > 7 || t > kLongShortcutMax || t < -1 || attributes.cost >= (1 << 20) ||
        attributes.target >= (1 << 20)) {
      return Status(kCodeFailure, kStoreEncodingFailed);
    }
    long_form = true;
    attribute_index = shared_index >= 0 ? shared_index : kLongEscape + inline_words;
    // Bits 0 and 1 stay zero, which tells a reader this is the long form; the short form sets bit
    // 0 and the medium form bit 1 alone.
    AppendUint32(out, attribute_index << 2 | target << 12);
    AppendUint32(out, (t != -1 ? 1u : 0u) | attributes.a << 1 | attributes.b << 2 | cost << 12);
    const uint32_t w0 = ReadUint32(*out, begin);
    const uint32_t w1 = ReadUint32(*out, begin + 4);
    // The shortcut word comes after the inline words and is not written yet, so t stands in for it
    // here. The range test above has already limited it to 21 bits.
    decoded = {(w0 >> 2) & 1023, w0 >> 12, w1 >> 12, (w1 & 1) != 0, t};
  }
  if (!ReadsBack(decoded, attribute_index, attributes, t)) {
    out->resize(begin);
    return Status(kCodeFailure, kStoreEncodingFailed);
  }
  // A shared word has set inline_words to 0, so nothing is repeated inline. Otherwise the loop
  // writes exactly the number of words announced by field A.
  if (inline_words > 0) {
    for (const corvid::RoutileCostModifier& modifier : arc.cost_modifier()) {
      AppendUint32(out, PackAttributeWord(modifier));
    }
  }
  // Comes last, so a reader finds it by skipping A - 1016 inline words, or none if A is a shared
  // index.
  if (long_form && t != -1) AppendUint32(out, static_cast<uint32_t>(t) & 0x1FFFFF);
  return Status();
}

}  // namespace zud
