// The packed arc record layouts, read in place. Records are 4-byte aligned and little-endian;
// the two low bits of byte 0 select the layout:
//
//   short  (bit 0 = 1), 4 or 8 bytes:
//     byte 0: bit 1 forward access, bit 2 reverse access, bits 3-7 attribute index a
//     byte 1: cost; bytes 2-3: target; bytes 4-7: inline word when a = 31
//   medium (bits 0-1 = 0, 1), 8 or 12 bytes:
//     byte 0: bit 2 forward, bit 3 reverse; byte 1 bits 0-5: a; word 0 bits 14-31: target
//     word 1: bits 0-17 shortcut (0x3FFFF none), bits 18-31 cost; then inline word if a = 63
//   long   (bits 0-1 = 0, 0), 8 + 4k bytes:
//     word 0: bits 2-11 a, bits 12-31 target
//     byte 4: bit 0 shortcut present, bit 1 forward, bit 2 reverse; word 1 bits 12-31 cost
//     then (a & 7) inline words when a >= 1016, then the shortcut word (bits 0-20)
//
// An index a below the escape (30, 62, 1016) names shared attribute word a of the tile; at or
// above it the words are inline (short 31 and medium 63: one, short 30 and medium 62: none,
// long: a & 7). Stateless; the tile's segment table (which cuts the arc area into runs) and
// the arc iteration (packed_arc.h) stand on these functions.
#ifndef ZUD_OFFLINE_ROUTING_TILE_PACKED_ARC_RECORD_H_
#define ZUD_OFFLINE_ROUTING_TILE_PACKED_ARC_RECORD_H_

#include <cstdint>
#include <cstring>

namespace zud {

inline uint32_t LoadU32(const char* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

// The attribute words of one record: `count` shared words starting at index `shared_index`
// of the tile's shared words (count 1), or `count` inline words at `inline_words`.
struct ArcAttributeWords {
  bool shared = false;
  uint32_t shared_index = 0;
  const char* inline_words = nullptr;
  int count = 0;
};

namespace packed_arc_internal {

enum class Layout { kShort, kMedium, kLong };

inline Layout LayoutOf(const char* r) {
  const uint8_t b0 = static_cast<uint8_t>(r[0]);
  if (b0 & 1) return Layout::kShort;
  return (b0 & 2) ? Layout::kMedium : Layout::kLong;
}

inline uint32_t Word(const char* r, int i) { return LoadU32(r + 4 * i); }

inline uint32_t AttributeIndex(const char* r) {
  switch (LayoutOf(r)) {
    case Layout::kShort: return static_cast<uint8_t>(r[0]) >> 3;
    case Layout::kMedium: return static_cast<uint8_t>(r[1]) & 0x3F;
    default: return (Word(r, 0) >> 2) & 0x3FF;
  }
}

inline bool LongHasShortcut(const char* r) { return (static_cast<uint8_t>(r[4]) & 1) != 0; }

// Length from the first eight bytes (four for a short record).
inline uint32_t RecordLength(const char* r) {
  const uint32_t a = AttributeIndex(r);
  switch (LayoutOf(r)) {
    case Layout::kShort: return a == 31 ? 8 : 4;
    case Layout::kMedium: return a == 63 ? 12 : 8;
    default: return 8 + 4 * ((a >= 1016 ? (a & 7) : 0) + (LongHasShortcut(r) ? 1 : 0));
  }
}

}  // namespace packed_arc_internal

// The fields of one record that an arc visit reads, taken with one layout test.
struct ArcRecordView {
  uint32_t target = 0;  // IndexField
  uint32_t cost = 0;    // CostField
  uint32_t length = 0;  // Next(record) - record
  // 0 or 1 (words rather than bools, which the compiler would pack into one register).
  uint32_t forward_access = 0;
  uint32_t reverse_access = 0;
  uint32_t has_flag_field = 0;      // HasFlagField
  uint32_t no_attribute_words = 0;  // HasNoAttributeWords
};

// The accessors the arc iteration runs per arc are inline.
struct PackedArcRecord {
  // Every field of ArcRecordView (the record must be whole).
  static ArcRecordView View(const char* r) {
    const uint32_t w0 = LoadU32(r);
    ArcRecordView v;
    if (w0 & 1) {
      const uint32_t a = (w0 >> 3) & 0x1F;
      v.target = w0 >> 16;
      v.cost = (w0 >> 8) & 0xFF;
      v.length = a == 31 ? 8 : 4;
      v.forward_access = (w0 >> 1) & 1;
      v.reverse_access = (w0 >> 2) & 1;
      v.no_attribute_words = a == 30;
      return v;
    }
    const uint32_t w1 = LoadU32(r + 4);
    if (w0 & 2) {
      const uint32_t a = (w0 >> 8) & 0x3F;
      v.target = w0 >> 14;
      v.cost = w1 >> 18;
      v.length = a == 63 ? 12 : 8;
      v.forward_access = (w0 >> 2) & 1;
      v.reverse_access = (w0 >> 3) & 1;
      v.has_flag_field = (w1 & 0x3FFFF) != 0x3FFFF;
      v.no_attribute_words = a == 62;
      return v;
    }
    const uint32_t a = (w0 >> 2) & 0x3FF;
    const uint32_t inline_words = a >= 1016 ? (a & 7) : 0;
    v.target = w0 >> 12;
    v.cost = w1 >> 12;
    v.length = 8 + 4 * (inline_words + (w1 & 1));
    v.forward_access = (w1 >> 1) & 1;
    v.reverse_access = (w1 >> 2) & 1;
    v.has_flag_field = (w1 & 1) != 0;
    v.no_attribute_words = a >= 1016 && inline_words == 0;
    return v;
  }

  // The address after the record (the record must be whole).
  static const char* Next(const char* record) {
    return record + packed_arc_internal::RecordLength(record);
  }
  // The address after the record when its header and body lie inside [record, end); null
  // otherwise.
  static const char* NextWithin(const char* record, const char* end) {
    using namespace packed_arc_internal;
    if (record == nullptr || end == nullptr || end - record < 4) return nullptr;
    if (LayoutOf(record) != Layout::kShort && end - record < 8) return nullptr;
    const uint32_t length = RecordLength(record);
    if (length > static_cast<size_t>(end - record)) return nullptr;
    return record + length;
  }
  static bool HasFlagField(const char* r) {
    using namespace packed_arc_internal;
    switch (LayoutOf(r)) {
      case Layout::kShort: return false;
      case Layout::kMedium: return (Word(r, 1) & 0x3FFFF) != 0x3FFFF;
      default: return LongHasShortcut(r);
    }
  }
  // The shortcut field (0x3FFFF for a medium record without one); 0 when none.
  static uint32_t FlagField(const char* record);
  static uint32_t IndexField(const char* r) {
    using namespace packed_arc_internal;
    switch (LayoutOf(r)) {
      case Layout::kShort: return Word(r, 0) >> 16;
      case Layout::kMedium: return Word(r, 0) >> 14;
      default: return Word(r, 0) >> 12;
    }
  }
  static uint32_t CostField(const char* r) {
    using namespace packed_arc_internal;
    switch (LayoutOf(r)) {
      case Layout::kShort: return static_cast<uint8_t>(r[1]);
      case Layout::kMedium: return Word(r, 1) >> 18;
      default: return Word(r, 1) >> 12;
    }
  }
  static bool ForwardAccess(const char* r) {
    using namespace packed_arc_internal;
    const uint8_t b0 = static_cast<uint8_t>(r[0]);
    switch (LayoutOf(r)) {
      case Layout::kShort: return (b0 >> 1) & 1;
      case Layout::kMedium: return (b0 >> 2) & 1;
      default: return (static_cast<uint8_t>(r[4]) >> 1) & 1;
    }
  }
  static bool ReverseAccess(const char* r) {
    using namespace packed_arc_internal;
    const uint8_t b0 = static_cast<uint8_t>(r[0]);
    switch (LayoutOf(r)) {
      case Layout::kShort: return (b0 >> 2) & 1;
      case Layout::kMedium: return (b0 >> 3) & 1;
      default: return (static_cast<uint8_t>(r[4]) >> 2) & 1;
    }
  }
  static ArcAttributeWords AttributeWords(const char* record);
  // Whether the record carries no attribute word (shared or inline): short a = 30,
  // medium a = 62, long a = 1016 (or any escape with no inline word).
  static bool HasNoAttributeWords(const char* r) {
    using namespace packed_arc_internal;
    const uint32_t a = AttributeIndex(r);
    switch (LayoutOf(r)) {
      case Layout::kShort: return a == 30;
      case Layout::kMedium: return a == 62;
      default: return a >= 1016 && (a & 7) == 0;
    }
  }
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TILE_PACKED_ARC_RECORD_H_
