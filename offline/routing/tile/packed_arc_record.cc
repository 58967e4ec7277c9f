/*
 * Reads the optional words of a packed arc, whose place depends on layout and attribute index;
 * records must be whole, as no length is checked.
 */
#include "offline/routing/tile/packed_arc_record.h"

namespace zud {

using namespace packed_arc_internal;

uint32_t PackedArcRecord::FlagField(const char* r) {
  switch (LayoutOf(r)) {
    case Layout::kShort: return 0;
    case Layout::kMedium: return Word(r, 1) & 0x3FFFF;
    default: {
      if (!LongHasShortcut(r)) return 0;
      // Inline attribute words precede the shortcut word: a = 1018 has two, so the shortcut is
      // word 4.
      const uint32_t a = AttributeIndex(r);
      const int inline_words = a >= 1016 ? static_cast<int>(a & 7) : 0;
      return Word(r, 2 + inline_words) & 0x1FFFFF;
    }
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
    // The index is 5 or 6 bits wide here, so only the escape and escape + 1 remain.
    words.count = a == escape ? 0 : 1;
  }
  return words;
}

}  // namespace zud
