/*
 * Exercises copying, selection, merging and reference expansion of sign sets over names built from
 * literal rows. A NameRows declared at the start of each test or loop round makes the names, and
 * the sets hold plain pointers to them, so it is declared before the sets and outlives them. Two
 * orders meet in the expectations: names() runs in core order, while SelectSigns follows the
 * positions recorded when the signs were added. Results are mostly compared as texts; one check
 * compares pointers to see which set a merged name came from.
 */
#include "offline/routing/describer/sign_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "offline/routing/describer/testing/name_rows.h"

namespace zud {
namespace {

using Texts = std::vector<std::string>;

Texts TextsOf(const std::vector<const RoadName*>& names) {
  Texts texts;
  for (const RoadName* name : names) texts.push_back(name->text());
  return texts;
}

// Lists the names in the set's own order, so the same signs can give another list here than
// through SelectSigns.
Texts TextsOf(const NameSet& names) {
  return TextsOf(std::vector<const RoadName*>(names.begin(), names.end()));
}

constexpr uint32_t kToward = kNameFlagToward;
constexpr uint32_t kRoute = kNameFlagRouteNumber;

// The source's byte is 1 and the copy's is 0. Assignment has to bring over names, country and next
// position, which is 1 after a single name, and leave the 0 alone.
TEST(SignSetTest, CopyKeepsTheTollBoothByte) {
  NameRows rows;
  SignSet source = rows.Signs({{"Bern", "de", kToward, "", "CH"}});
  source.set_toll_booth(1);
  SignSet copy;
  // Kept apart from the declaration so that operator= runs on a finished set. The copy constructor
  // calls the same operator on a set whose byte has just been initialized to 0.
  copy = source;
  EXPECT_EQ(copy.toll_booth(), 0);
  EXPECT_EQ(copy.next_position(), 1u);
  EXPECT_EQ(copy.country_code(), "CH");
  EXPECT_EQ(TextsOf(copy.names()), Texts{"Bern"});
}

TEST(SelectSignsTest, FiltersByModeAndOrdersByPosition) {
  NameRows rows;
  // Added in sign order; the set itself is ordered by core.
  const SignSet signs = rows.Signs({{"Zurich", "de", kToward, "", "CH"},
                                    {"A1", "und", kRoute, "", "CH"},
                                    {"Bern", "de", kToward, "", "CH"}});
  EXPECT_EQ(TextsOf(signs.names()), (Texts{"A1", "Bern", "Zurich"}));
  // Zurich, A1 and Bern were added in this order, so the full selection lists them so. The two
  // narrower modes below filter this list without reordering it.
  EXPECT_EQ(TextsOf(SelectSigns(signs, "en", kAllSigns, nullptr)),
            (Texts{"Zurich", "A1", "Bern"}));
  EXPECT_EQ(TextsOf(SelectSigns(signs, "en", kSignsToward, nullptr)), (Texts{"Zurich", "Bern"}));
  EXPECT_EQ(TextsOf(SelectSigns(signs, "en", kSignsNotToward, nullptr)), Texts{"A1"});
  const SignSet toward_only = rows.Signs({{"Bern", "de", kToward}});
  // A mode that matches nothing gives an empty list; it does not fall back to the whole set.
  EXPECT_TRUE(SelectSigns(toward_only, "en", kSignsNotToward, nullptr).empty());
  EXPECT_TRUE(AnySignIsToward(toward_only));
  EXPECT_FALSE(AnySignIsNotToward(toward_only));
  const SignSet empty;
  for (int mode : {kSignsNotToward, kSignsToward, kAllSigns}) {
    EXPECT_TRUE(SelectSigns(empty, "en", mode, nullptr).empty());
  }
  // Both predicates are false for an empty set, so neither can be computed as the negation of the
  // other.
  EXPECT_FALSE(AnySignIsToward(empty));
  EXPECT_FALSE(AnySignIsNotToward(empty));
}

// The Italian rule needs three things at once: country IT, a toward flag and a route number. The
// third and fourth cases each take one of them away, and A1 stays. When A1 and A4 are the only
// signs, dropping them would leave nothing, so both remain.
TEST(SelectSignsTest, CountryRules) {
  struct Case {
    const char* label;
    std::vector<NameRow> rows;
    const char* language;
    Texts expected;
  } cases[] = {
      {"IT drops toward route numbers",
       {{"A1", "und", kToward | kRoute, "", "IT"}, {"Milano", "it", kToward, "", "IT"}},
       "it",
       {"Milano"}},
      {"IT keeps them when nothing else is left",
       {{"A1", "und", kToward | kRoute, "", "IT"}, {"A4", "und", kToward | kRoute, "", "IT"}},
       "it",
       {"A1", "A4"}},
      {"IT keeps route numbers that are not toward",
       {{"A1", "und", kRoute, "", "IT"}, {"Milano", "it", kToward, "", "IT"}},
       "it",
       {"A1", "Milano"}},
      {"elsewhere toward route numbers stay",
       {{"A1", "und", kToward | kRoute, "", "CH"}, {"Bern", "de", kToward, "", "CH"}},
       "de",
       {"A1", "Bern"}},
      {"FI bilingual signs by language",
       {{"Helsinki", "fi", kToward, "", "FI"}, {"Helsingfors", "sv", kToward, "", "FI"}},
       "sv",
       {"Helsingfors"}},
      {"GR selection failing lists the names unchanged",
       {{"Αθήνα", "el", kToward, "", "GR"}, {"Athina", "el-Latn", kToward, "", "GR"}},
       "",
       {"Αθήνα", "Athina"}},
  };
  for (const Case& c : cases) {
    // A new set of rows for each case, so names and countries of one case cannot reach the next.
    NameRows rows;
    const SignSet signs = rows.Signs(c.rows);
    EXPECT_EQ(TextsOf(SelectSigns(signs, c.language, kAllSigns, nullptr)), c.expected) << c.label;
  }
}

TEST(MergeNamesTest, OneNameMergesOnlyBelowNextPositionFour) {
  for (uint32_t next : {0u, 3u, 4u, 5u}) {
    NameRows rows;
    SignSet a = rows.Signs({{"Bern", "de", kToward}});
    // Replaces the 1 left by adding Bern, so the limit can be tested with a single name in the
    // set.
    a.set_next_position(next);
    const SignSet b = rows.Signs({{"Bern", "de", kToward}});
    NameSet out;
    EXPECT_EQ(SignSet::MergeNames(a, b, NameSet(), &out, nullptr), next < 4) << next;
    // At 4 and 5 the merge returns false, yet Bern is already in out. Callers have to go by the
    // return value, not by whether out is empty.
    EXPECT_EQ(out.size(), 1u);
  }
}

TEST(MergeNamesTest, ChoosesByRelationAndMovesPositions) {
  NameRows rows;
  SignSet a = rows.Signs({{"Main St", "en", kToward}, {"Oak St", "en", kToward},
                          {"Elm St", "en", kToward | 8}});
  const SignSet b = rows.Signs({{"N Main St", "en", kToward}, {"Oak", "en", kToward},
                                {"Elm St", "en", 0}, {"Pine St", "en", kToward}});
  // Main St (35): b's N Main St is taken at Main St's position; Oak (34 for a's Oak St): a's
  // kept; Elm St (33) where only a's has flag 8: b's taken; Pine St: not in a.
  ASSERT_TRUE(a.MergeFrom(b, NameSet()));
  EXPECT_EQ(TextsOf(a.names()), (Texts{"Elm St", "N Main St", "Oak St"}));
  // N Main St leads because it took over Main St's place on the sign. Pine St has no partner in
  // the first set and gets no place.
  EXPECT_EQ(TextsOf(SelectSigns(a, "en", kAllSigns, nullptr)),
            (Texts{"N Main St", "Oak St", "Elm St"}));
}

// N Main St and S Main St share a core but differ in affixes. With an empty companion set the
// merge keeps the first set's form; once the companion holds the core Main, the same pair makes
// the whole merge fail, although Oak St matches.
TEST(MergeNamesTest, OtherAffixesBlockTheMergeWhenTheCompanionHasTheCore) {
  NameRows rows;
  const SignSet a = rows.Signs({{"N Main St", "en"}, {"Oak St", "en"}});
  const SignSet b = rows.Signs({{"S Main St", "en"}, {"Oak St", "en"}});
  NameSet out;
  EXPECT_TRUE(SignSet::MergeNames(a, b, NameSet(), &out, nullptr));
  EXPECT_EQ(TextsOf(out), (Texts{"N Main St", "Oak St"}));
  const NameSet companion = rows.Names({{"Main St"}});
  out.clear();
  EXPECT_FALSE(SignSet::MergeNames(a, b, companion, &out, nullptr));
  out.clear();
  EXPECT_FALSE(SignSet::MergeNames(a, SignSet(), NameSet(), &out, nullptr));
  const SignSet unrelated = rows.Signs({{"Pine St", "en"}});
  EXPECT_FALSE(SignSet::MergeNames(a, unrelated, NameSet(), &out, nullptr));
}

// The third draft shares no core with the result so far, which ends the run. The fourth alone
// would merge and narrow the result to Bern, so finding Thun still there shows that it was not
// reached.
TEST(MergeNamesTest, CombineDraftSignSetsStopsAtTheFirstFailedMerge) {
  NameRows rows;
  const SignSet first = rows.Signs({{"Bern", "de", kToward}, {"Thun", "de", kToward}});
  const SignSet second = rows.Signs({{"Bern", "de", kToward}, {"Thun", "de", kToward}});
  const SignSet third = rows.Signs({{"Zurich", "de", kToward}});
  const SignSet fourth = rows.Signs({{"Bern", "de", kToward}});
  const NameSet none;
  SignSet out;
  CombineDraftSignSets({{&first, &none}, {&second, &none}, {&third, &none}, {&fourth, &none}},
                       &out);
  EXPECT_EQ(TextsOf(out.names()), (Texts{"Bern", "Thun"}));
  // Compares pointers: the name kept has to be the very object that the first draft's set holds.
  EXPECT_EQ(*out.names().begin(), *first.names().begin());
}

// Five references give five names, but not one each: signs and onto roads give two apiece, while
// the intersection and the toward reference with no set give none. Signs keep sign order, so Bern
// precedes A1, whereas A6 moves ahead of Main St.
TEST(ExpandNameRefsTest, ListsReferencesInOrderWithPreferredFlags) {
  NameRows rows;
  const RoadNameSet preferred = rows.Set({{"Ring Rd", "en"}});
  const SignSet signs = rows.Signs({{"Bern", "de", kToward}, {"A1", "und", kRoute}});
  const RoadNameSet onto = rows.Set({{"Main St", "en"}, {"A6", "und", kRoute}});
  const IntersectionSet crossing = rows.Intersection({{"Oak St"}});
  std::vector<NameRef> refs = {
      {kRolePreferred, nullptr, &preferred, nullptr},
      {kRoleSigns, nullptr, nullptr, &signs},
      {kRoleOnto, nullptr, &onto, nullptr},
      {kRoleIntersecting, &crossing, nullptr, nullptr},
      {kRoleToward, nullptr, nullptr, nullptr},
  };
  Localizer english;
  const auto expanded = ExpandNameRefs(refs, nullptr, &english);
  std::vector<std::pair<std::string, bool>> got;
  for (const auto& [name, flag] : expanded) got.emplace_back(name->text(), flag);
  // The onto roads in display order: no country, so route numbers first.
  const std::vector<std::pair<std::string, bool>> expected = {
      {"Ring Rd", true}, {"Bern", false}, {"A1", false}, {"A6", false}, {"Main St", false}};
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace zud
