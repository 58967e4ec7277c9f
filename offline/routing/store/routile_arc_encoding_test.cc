/*
 * Pins down the packed arc format bit by bit and the limits at which an arc moves to a larger form
 * or is refused. Small helpers build arcs and modifiers, and Words turns the output back into
 * integers so that expected records can be written as shifted fields. The encoding tests go
 * through EncodePackedArc, while separate tests check the attribute word and the class choice
 * directly. Tables of named cases keep each boundary next to its expected result.
 */
#include "offline/routing/store/routile_arc_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "offline/routing/store/detail_codes.h"

namespace zud {
namespace {

// Reads little-endian words and ignores a trailing partial word, so tests that depend on the exact
// length also check the byte count. Only the top byte needs the cast to uint32_t, as shifting it
// by 24 could reach the sign bit of int.
std::vector<uint32_t> Words(const std::string& bytes) {
  std::vector<uint32_t> words;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    words.push_back(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                    static_cast<uint8_t>(bytes[i + 2]) << 16 |
                    static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 3])) << 24);
  }
  return words;
}

// Leaves both class ranges, the flag fields and the modifiers unset, so tests see the field
// defaults unless they add to the arc.
corvid::RoutileArc Arc(int target, int cost) {
  corvid::RoutileArc arc;
  arc.set_target_index(target);
  arc.set_cost(cost);
  return arc;
}

// The arc is taken by value and returned, which lets the table entries nest these helpers in one
// expression.
corvid::RoutileArc WithModifier(corvid::RoutileArc arc, int kind, int value) {
  corvid::RoutileCostModifier* modifier = arc.add_cost_modifier();
  modifier->set_kind(kind);
  modifier->set_value(value);
  return arc;
}

// The resulting shortcut is code - 1.
corvid::RoutileArc WithFlagCode(corvid::RoutileArc arc, int code) {
  arc.set_flag_code(code);
  return arc;
}

// The resulting shortcut is index + 255.
corvid::RoutileArc WithFlagIndex(corvid::RoutileArc arc, int index) {
  arc.set_flag_index(index);
  return arc;
}

corvid::RoutileCostModifier Modifier(int kind, int value) {
  corvid::RoutileCostModifier modifier;
  modifier.set_kind(kind);
  modifier.set_value(value);
  return modifier;
}

TEST(PackAttributeWordTest, PacksFlagKindAndValue) {
  corvid::RoutileCostModifier modifier = Modifier(3, -1);
  modifier.set_exempt_in_mode_1(true);
  // A value of -1 fills bits 5 to 31, so the whole word is 0xFFFFFFE7.
  EXPECT_EQ(PackAttributeWord(modifier), 1u | 3u << 1 | 0xFFFFFFE0u);
  // The default kind -1 keeps its low four bits: 15, the cost-modifier mark.
  corvid::RoutileCostModifier plain;
  plain.set_value(100);
  EXPECT_EQ(PackAttributeWord(plain), 15u << 1 | 100u << 5);
}

// Every form spelled out word by word. Arcs with the default class range have a = 1.
TEST(EncodePackedArcTest, WritesEachFormExactly) {
  // The three words get indexes 0, 40 and 500, one for each range: below 30 for all forms, below
  // 62 for medium and long, below 1016 for long only.
  const uint32_t shared_word = PackAttributeWord(Modifier(2, 7));
  const uint32_t medium_word = PackAttributeWord(Modifier(2, 8));
  const uint32_t long_word = PackAttributeWord(Modifier(2, 9));
  const std::unordered_map<uint32_t, int32_t> shared = {
      {shared_word, 0}, {medium_word, 40}, {long_word, 500}};
  const uint32_t inline_word = PackAttributeWord(Modifier(1, 5));
  // In the first case byte 0 is 1 + 2 + (30 << 3) = 0xF3, followed by cost 0xFF and target 0xFFFF,
  // hence 0xFFFFFFF3. Target 70000 exceeds 16 bits and forces the medium form; 0x50000 exceeds 18
  // bits and forces the long one. Flag code 5 ends its record with the word 4.
  struct Case {
    const char* name;
    corvid::RoutileArc arc;
    std::vector<uint32_t> words;
    size_t bytes;
  } cases[] = {
      {"short, largest cost and target", Arc(65535, 255), {0xFFFFFFF3u}, 4},
      {"cost 256 is medium", Arc(65535, 256),
       {2u | 4u | 62u << 8 | 65535u << 14, 0x3FFFFu | 256u << 18}, 8},
      {"shared word, no inline word", WithModifier(Arc(9, 3), 2, 7),
       {1u | 2u | 0u << 3 | 3u << 8 | 9u << 16}, 4},
      {"unshared word inline after short", WithModifier(Arc(9, 3), 1, 5),
       {1u | 2u | 31u << 3 | 3u << 8 | 9u << 16, inline_word}, 8},
      {"medium uses shared index 40", WithModifier(Arc(70000, 3), 2, 8),
       {2u | 4u | 40u << 8 | 70000u << 14, 0x3FFFFu | 3u << 18}, 8},
      {"short may not use index 40", WithModifier(Arc(9, 3), 2, 8),
       {1u | 2u | 31u << 3 | 3u << 8 | 9u << 16, medium_word}, 8},
      {"long uses shared index 500", WithModifier(Arc(0x50000, 3), 2, 9),
       {500u << 2 | 0x50000u << 12, 2u | 3u << 12}, 8},
      {"long with shortcut word", WithFlagCode(Arc(0x50000, 3), 5),
       {1016u << 2 | 0x50000u << 12, 1u | 2u | 3u << 12, 4u}, 12},
      {"flag index 3 is shortcut 258", WithFlagIndex(Arc(5, 3), 3),
       {2u | 4u | 62u << 8 | 5u << 14, 258u | 3u << 18}, 8},
  };
  for (const Case& c : cases) {
    std::string out;
    ASSERT_TRUE(EncodePackedArc(c.arc, shared, &out).ok()) << c.name;
    EXPECT_EQ(out.size(), c.bytes) << c.name;
    EXPECT_EQ(Words(out), c.words) << c.name;
  }
}

// Target 3 and cost 2 would fit the short form, so the number of modifiers alone forces the long
// one. Field A is 1016 + 7 = 1023, its largest value.
TEST(EncodePackedArcTest, LongFormCarriesUpToSevenInlineWords) {
  corvid::RoutileArc arc = Arc(3, 2);
  for (int i = 0; i < 7; ++i) *arc.add_cost_modifier() = Modifier(1, i);
  std::string out;
  ASSERT_TRUE(EncodePackedArc(arc, {}, &out).ok());
  ASSERT_EQ(out.size(), 8u + 7 * 4);
  EXPECT_EQ(Words(out)[0], (1016u + 7) << 2 | 3u << 12);
  // Words 0 and 1 are the fixed part and the modifiers follow in order, so the seventh is word 8.
  EXPECT_EQ(Words(out)[8], PackAttributeWord(Modifier(1, 6)));
}

TEST(EncodePackedArcTest, AccessBitsFollowTheClassRanges) {
  corvid::RoutileArc arc = Arc(1, 1);
  arc.set_class_range(6);          // mask 0x1E: no class 0
  arc.set_second_class_range(5);   // mask 0x01
  std::string out;
  ASSERT_TRUE(EncodePackedArc(arc, {}, &out).ok());
  // Only b is set, giving 1 + 4 + 240 = 245. Swapping a and b would give 243, so the two ranges
  // cannot be confused unnoticed.
  EXPECT_EQ(static_cast<uint8_t>(out[0]), 1u | 0u << 1 | 1u << 2 | 30u << 3);
}

// Covers each stage that can refuse an arc: attribute extraction, the float check, the size limits
// and the read-back. The detail code shows which kind of refusal took place.
TEST(EncodePackedArcTest, RejectsArcsThatFitNoFormOrContradictThemselves) {
  corvid::RoutileArc both_limits = WithFlagCode(Arc(1, 1), 2);
  both_limits.set_flag_index(1);
  corvid::RoutileArc eight_modifiers = Arc(1, 1);
  for (int i = 0; i < 8; ++i) *eight_modifiers.add_cost_modifier() = Modifier(1, i);
  corvid::RoutileArc bad_range = Arc(1, 1);
  bad_range.set_class_range(16);
  corvid::RoutileArc bad_second_range = Arc(1, 1);
  bad_second_range.set_second_class_range(-2);
  // Kind 2 with value 7 matches the shared word below, so this arc would encode without trouble if
  // the float check came after the lookup.
  corvid::RoutileArc float_modifier = WithModifier(Arc(1, 1), 2, 7);
  float_modifier.mutable_cost_modifier(0)->set_field_3(1.5f);
  // Negative cost and target pass every upper bound and are refused by the read-back alone. Flag
  // code 2^21 gives shortcut 2^21 - 1, one above the long form's maximum. Flag index -300 gives
  // -45, which takes the short branch as if there were no shortcut and then fails to read back.
  struct Case {
    const char* name;
    corvid::RoutileArc arc;
    int detail;
  } cases[] = {
      {"both limit fields", both_limits, kStoreBadTileData},
      {"flag code 0", WithFlagCode(Arc(1, 1), 0), kStoreBadTileData},
      {"class range 16", bad_range, kStoreBadTileData},
      {"second class range -2", bad_second_range, kStoreBadTileData},
      {"target 2^20", Arc(1 << 20, 1), kStoreEncodingFailed},
      {"cost 2^20", Arc(1, 1 << 20), kStoreEncodingFailed},
      {"negative cost", Arc(1, -1), kStoreEncodingFailed},
      {"negative target", Arc(-1, 1), kStoreEncodingFailed},
      {"shortcut 2^21 - 1", WithFlagCode(Arc(1, 1), 1 << 21), kStoreEncodingFailed},
      {"negative flag index", WithFlagIndex(Arc(1, 1), -300), kStoreEncodingFailed},
      {"eight modifiers", eight_modifiers, kStoreEncodingFailed},
      // Its word is shared, but a float value would be lost in the packed word.
      {"modifier with a float value", float_modifier, 0},
  };
  // Index 0 is within the limit of every form, so the float case cannot fail merely because its
  // shared word is out of reach.
  const std::unordered_map<uint32_t, int32_t> shared = {{PackAttributeWord(Modifier(2, 7)), 0}};
  for (const Case& c : cases) {
    std::string out;
    Status status = EncodePackedArc(c.arc, shared, &out);
    ASSERT_TRUE(status.IsError()) << c.name;
    EXPECT_EQ(status.canonical_code(), kCodeFailure) << c.name;
    EXPECT_EQ(status.logged_code(), c.detail) << c.name;
  }
}

// Pairs the largest accepted values with the first ones beyond them. Shortcut 0x3FFFE is the last
// that fits medium, since 0x3FFFF marks none, and 2^21 - 2 is the last that fits long.
TEST(ChooseArcEncodingClassTest, BoundariesOfEachClass) {
  struct Case {
    int c, cost, target, shortcut, arc_class;
  } cases[] = {
      {0, 255, 0xFFFF, -1, kArcClassShort},     {1, 255, 0xFFFF, -1, kArcClassShort},
      {0, 255, 0x10000, -1, kArcClassMedium},   {0, 16383, 0x3FFFF, 0x3FFFE, kArcClassMedium},
      {2, 1, 1, -1, kArcClassLong},             {0, 16384, 1, -1, kArcClassLong},
      {7, 0xFFFFF, 0xFFFFF, (1 << 21) - 2, kArcClassLong},
      {8, 1, 1, -1, kArcClassNone},             {0, 1, 0x100000, -1, kArcClassNone},
      {0, 0x100000, 1, -1, kArcClassNone},      {0, 1, 1, (1 << 21) - 1, kArcClassNone},
  };
  for (const Case& c : cases) {
    ArcAttributes arc;
    // b keeps its default 0; both bits must be below 2, or the class would be kArcClassNone
    // whatever the other fields hold.
    arc.a = 1;
    arc.c = c.c;
    arc.cost = c.cost;
    arc.target = c.target;
    arc.shortcut = c.shortcut;
    EXPECT_EQ(ChooseArcEncodingClass(arc), c.arc_class)
        << c.c << " " << c.cost << " " << c.target << " " << c.shortcut;
  }
}

}  // namespace
}  // namespace zud
