#include "offline/routing/tile/packed_arc_record.h"

namespace zud {
namespace {

enum class Layout { kShort, kMedium, kLong };

Layout LayoutOf(const char* r) {
  const uint8_t b0 = static_cast<uint8_t>(r[0]);
  if (b0 & 1) return Layout::kShort;
  return (b0 & 2) ? Layout::kMedium : Layout::kLong;
}

uint32_t Word(const char* r, int i) { return LoadU32(r + 4 * i); }

uint32_t AttributeIndex(const char* r) {
  switch (LayoutOf(r)) {
    case Layout::kShort: return static_cast<uint8_t>(r[0]) >> 3;
    case Layout::kMedium: return static_cast<uint8_t>(r[1]) & 0x3F;
    default: return (Word(r, 0) >> 2) & 0x3FF;
  }
}

bool LongHasShortcut(const char* r) { return (static_cast<uint8_t>(r[4]) & 1) != 0; }

// Length from the first eight bytes (four for a short record).
uint32_t RecordLength(const char* r) {
  const uint32_t a = AttributeIndex(r);
  switch (LayoutOf(r)) {
    case Layout::kShort: return a == 31 ? 8 : 4;
    case Layout::kMedium: return a == 63 ? 12 : 8;
    default: return 8 + 4 * ((a >= 1016 ? (a & 7) : 0) + (LongHasShortcut(r) ? 1 : 0));
  }
}

}  // namespace

const char* PackedArcRecord::Next(const char* record) { return record + RecordLength(record); }

const char* PackedArcRecord::NextWithin(const char* record, const char* end) {
  if (record == nullptr || end == nullptr || end - record < 4) return nullptr;
  if (LayoutOf(record) != Layout::kShort && end - record < 8) return nullptr;
  const uint32_t length = RecordLength(record);
  if (length > static_cast<size_t>(end - record)) return nullptr;
  return record + length;
}

bool PackedArcRecord::HasFlagField(const char* r) {
  switch (LayoutOf(r)) {
    case Layout::kShort: return false;
    case Layout::kMedium: return (Word(r, 1) & 0x3FFFF) != 0x3FFFF;
    default: return LongHasShortcut(r);
  }
}

uint32_t PackedArcRecord::FlagField(const char* r) {
  switch (LayoutOf(r)) {
    case Layout::kShort: return 0;
    case Layout::kMedium: return Word(r, 1) & 0x3FFFF;
    default: {
      if (!LongHasShortcut(r)) return 0;
      const uint32_t a = AttributeIndex(r);
      const int inline_words = a >= 1016 ? static_cast<int>(a & 7) : 0;
      return Word(r, 2 + inline_words) & 0x1FFFFF;
    }
  }
}

uint32_t PackedArcRecord::IndexField(const char* r) {
  switch (LayoutOf(r)) {
    case Layout::kShort: return Word(r, 0) >> 16;
    case Layout::kMedium: return Word(r, 0) >> 14;
    default: return Word(r, 0) >> 12;
  }
}

uint32_t PackedArcRecord::CostField(const char* r) {
  switch (LayoutOf(r)) {
    case Layout::kShort: return static_cast<uint8_t>(r[1]);
    case Layout::kMedium: return Word(r, 1) >> 18;
    default: return Word(r, 1) >> 12;
  }
}

bool PackedArcRecord::ForwardAccess(const char* r) {
  const uint8_t b0 = static_cast<uint8_t>(r[0]);
  switch (LayoutOf(r)) {
    case Layout::kShort: return (b0 >> 1) & 1;
    case Layout::kMedium: return (b0 >> 2) & 1;
    default: return (static_cast<uint8_t>(r[4]) >> 1) & 1;
  }
}

bool PackedArcRecord::ReverseAccess(const char* r) {
  const uint8_t b0 = static_cast<uint8_t>(r[0]);
  switch (LayoutOf(r)) {
    case Layout::kShort: return (b0 >> 2) & 1;
    case Layout::kMedium: return (b0 >> 3) & 1;
    default: return (static_cast<uint8_t>(r[4]) >> 2) & 1;
  }
}

ArcAttributeWords PackedArcRecord::AttributeWords(const char* r) {
  const uint32_t a = AttributeIndex(r);
  const Layout layout = LayoutOf(r);
  const uint32_t escape = layout == Layout::kShort ? 30 : layout == Layout::kMedium ? 62 : 1016;
  ArcAttributeWords words;
  if (a < escape) {
    words.shared = true;
    words.shared_index = a;
    words.count = 1;
    return words;
  }
  words.inline_words = r + (layout == Layout::kShort ? 4 : 8);
  if (layout == Layout::kLong) {
    words.count = static_cast<int>(a & 7);
  } else {
    words.count = a == escape ? 0 : 1;
  }
  return words;
}

}  // namespace zud
