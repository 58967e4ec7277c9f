/*
 * Checks how road names are parsed, compared, merged into sets, narrowed against each other and
 * chosen for a reader's language. NameRows turns short rows of text, language tag and flags into
 * RoadName objects, which the tests hand to the set and selection functions. Each test has its own
 * NameRows, and some make one per case, so those cases share no names. Expected texts are listed
 * in set order, not row order: rows Oak St, Main St are expected back as Main St, Oak St.
 */
#include "offline/routing/describer/road_name_set.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "i18n/identifiers/language_info.h"
#include "offline/routing/describer/testing/name_rows.h"

namespace zud {
namespace {

LangCode Code(const std::string& tag) { return LanguageInfo::GetInstance()->FromOther(tag); }

// The texts of names in set order.
std::vector<std::string> Texts(const NameSet& names) {
  std::vector<std::string> texts;
  for (const RoadName* name : names) texts.push_back(name->text());
  return texts;
}

// Keeps the order of further_languages, so the expectations built on it fix the order of the tags
// too. A name that was not merged across languages gives an empty list.
std::vector<std::string> Languages(const RoadName& name) {
  std::vector<std::string> tags;
  for (LangCode code : name.further_languages()) tags.push_back(code.ToString());
  return tags;
}

using Texts_ = std::vector<std::string>;

// For a text that isn't empty the two lowest flag bits decide: 1 gives 3, 2 gives 1, neither gives
// 2, and 1 outranks 2 when both are set (flags 3 give 3). An empty text gives 0 even with flag 1.
// Later tests rely on these numbers when they call a name higher or lower.
TEST(RoadNameTest, DerivesPriorityFromTextAndFlags) {
  NameRows rows;
  struct Case {
    const char* text;
    uint32_t flags;
    int32_t priority;
  } cases[] = {{"", 1, 0}, {"A", 1, 3}, {"A", 3, 3}, {"A", 2, 1}, {"A", 0, 2}, {"A", 0x200, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(rows.Name({c.text, "en", c.flags})->priority(), c.priority)
        << c.text << " " << c.flags;
  }
  NameRow row("I-5", "und", 32, "x", "US");
  row.alternative = "Five";
  row.spoken = "eye five";
  row.fixup_tag = 7;
  const RoadName* name = rows.Name(row);
  EXPECT_TRUE(name->route_number());
  // Flag 32 alone makes I-5 a route number, but together with flag 4 it does not.
  EXPECT_FALSE(rows.Name({"12", "und", 32 | 4})->route_number());
  EXPECT_EQ(name->further_text(), "x");
  EXPECT_EQ(name->alternative_text(), "Five");
  EXPECT_EQ(name->spoken_text(), "eye five");
  EXPECT_EQ(name->fixup_tag(), 7u);
  EXPECT_EQ(name->country(), "US");
}

TEST(RoadNameTest, ComparesNamesByCoreAndAffixes) {
  NameRows rows;
  const RoadName* main = rows.Name({"Main St"});
  const RoadName* north = rows.Name({"N Main St"});
  const RoadName* south_rd = rows.Name({"S Main Rd"});
  // A second row with the same text: the comparison must call the two the same by their parsed
  // form, not by which object they are.
  const RoadName* main_copy = rows.Name({"Main St"});
  const RoadName* oak = rows.Name({"Oak St"});
  EXPECT_EQ(CompareRoadNames(*main, *main), kNameSame);
  EXPECT_EQ(CompareRoadNames(*main, *main_copy), kNameSame);
  EXPECT_EQ(CompareRoadNames(*north, *main), kNameMoreAffixes);
  EXPECT_EQ(CompareRoadNames(*main, *north), kNameFewerAffixes);
  // Both names have the core Main, but each carries affixes that the other lacks, so neither
  // counts as having more.
  EXPECT_EQ(CompareRoadNames(*north, *south_rd), kNameOtherAffixes);
  EXPECT_EQ(CompareRoadNames(*main, *oak), kNameCoreBefore);
  EXPECT_EQ(CompareRoadNames(*oak, *main), kNameCoreAfter);
}

// The rules apply in turn, a later one only when the earlier ones tie. Each is tried in both
// orders, so the survivor must not depend on which name came first. In the last pair the texts
// differ at index 5, a second space against S; S is greater, so the text with one space wins.
TEST(RoadNameSetTest, InsertKeepsOneNamePerParsedForm) {
  // Each case inserts the present name, then the candidate with the same parsed form.
  struct Case {
    NameRow present;
    NameRow candidate;
    bool replaced;
  } cases[] = {
      {{"Main St", "en", 2}, {"Main St", "en", 1}, true},            // higher priority
      {{"Main St", "en", 1}, {"Main St", "en", 2}, false},
      {{"Main St", "en", 8}, {"Main St", "en", 0}, true},            // flag 8 loses
      {{"Main St", "en", 0}, {"Main St", "en", 8}, false},
      {{"Main St", "en", 0}, {"Main St", "en", 0, "b"}, true},       // a further text wins
      {{"Main St", "en", 0, "b"}, {"Main St", "en", 0}, false},
      {{"Main St", "en", 0, "b"}, {"Main St", "en", 0, "a"}, true},  // the smaller one
      {{"Main St", "en", 0, "a"}, {"Main St", "en", 0, "b"}, false},
      {{"Main  St", "en"}, {"Main St", "en"}, true},                 // then the greater text
      {{"Main St", "en"}, {"Main  St", "en"}, false},
  };
  for (const Case& c : cases) {
    NameRows rows;
    NameSet names;
    const RoadName* present = rows.Name(c.present);
    const RoadName* candidate = rows.Name(c.candidate);
    RoadNameSet::Insert(&names, present);
    RoadNameSet::Insert(&names, candidate);
    ASSERT_EQ(names.size(), 1u);
    // Compares pointers, because in most cases both names have the same text and only the object
    // tells which one survived.
    EXPECT_EQ(*names.begin(), c.replaced ? candidate : present)
        << c.present.text << "/" << c.present.flags << "/" << c.present.further << " then "
        << c.candidate.text << "/" << c.candidate.flags << "/" << c.candidate.further;
  }
}

// Names with one core end up as a single entry: at equal priority the form with more affixes stays
// and takes on the languages of both, in row order. When priority or the hidden flag decides, the
// loser is dropped together with its language, so the list stays empty.
TEST(RoadNameSetTest, BuildMergesLanguagesAndAffixForms) {
  struct Case {
    const char* label;
    std::vector<NameRow> rows;
    Texts_ texts;
    std::vector<std::string> languages;  // further languages of the first name
  } cases[] = {
      {"English and French copies", {{"Main St", "en"}, {"Main St", "fr"}}, {"Main St"},
       {"en", "fr"}},
      {"same language twice", {{"Main St", "en"}, {"Main St", "en"}}, {"Main St"}, {}},
      {"N Main St second", {{"Main St", "en"}, {"N Main St", "en"}}, {"N Main St"}, {}},
      {"N Main St first", {{"N Main St", "en"}, {"Main St", "en"}}, {"N Main St"}, {}},
      {"N Main St second, two languages", {{"Main St", "en"}, {"N Main St", "fr"}},
       {"N Main St"}, {"en", "fr"}},
      {"N Main St first, two languages", {{"N Main St", "en"}, {"Main St", "fr"}},
       {"N Main St"}, {"en", "fr"}},
      {"higher priority wins", {{"Main St", "en", 2}, {"N Main St", "en", 1}}, {"N Main St"}, {}},
      {"lower priority skipped", {{"Main St", "en", 1}, {"N Main St", "en", 2}}, {"Main St"}, {}},
      {"hidden never displaces visible", {{"Main St", "en", 2}, {"Main St", "fr", 0x201}},
       {"Main St"}, {}},
      {"visible displaces hidden", {{"Main St", "en", 0x201}, {"Main St", "fr", 2}}, {"Main St"},
       {}},
      {"other cores stay", {{"Oak St", "en"}, {"Main St", "en"}}, {"Main St", "Oak St"}, {}},
  };
  for (const Case& c : cases) {
    NameRows rows;
    const RoadNameSet set = rows.Set(c.rows);
    EXPECT_EQ(Texts(set.names()), c.texts) << c.label;
    // Stops the test before the next line dereferences begin() of an empty set.
    ASSERT_FALSE(set.names().empty());
    EXPECT_EQ(Languages(**set.names().begin()), c.languages) << c.label;
  }
  NameRows rows;
  // Both rows read Main St, so the texts in the table can't show which one won; the hidden flag
  // can. The visible name must win although the hidden one carries flag 1, which otherwise ranks
  // above flag 2.
  const RoadNameSet hidden_wins = rows.Set({{"Main St", "en", 0x201}, {"Main St", "fr", 2}});
  EXPECT_FALSE((*hidden_wins.names().begin())->hidden());
}

// One name in many languages: one copy that lists them all, and the same copy when the names
// are built again (where a copy per language, each listing the languages before it, holds
// about n^2/2 entries, and more with every build).
TEST(RoadNameSetTest, BuildKeepsOneLanguageCopyPerName) {
  const char* const kTags[] = {"en", "fr", "de", "nl", "it", "es", "pt", "sv", "da", "fi",
                               "pl", "cs", "sk", "sl", "hr", "bg", "ro", "hu", "el", "tr",
                               "ru", "uk", "lt", "lv", "et", "is", "ga", "cy", "eu", "ca",
                               "gl", "sq", "mk", "mt", "lb", "ja", "ko", "vi", "th", "id"};
  NameRows rows;
  std::vector<const RoadName*> list;
  std::vector<std::string> tags;
  for (const char* tag : kTags) {
    list.push_back(rows.Name({"Main St", tag}));
    // Expected tags take the same route through LangCode as the actual ones, so the test doesn't
    // depend on ToString giving back the spelling in kTags.
    tags.push_back(Code(tag).ToString());
  }
  RoadNameSet set;
  // The second build gets the same list and cache and must find the copy made by the first. With
  // 40 tags the cache holds 40 entries after both; another full copy would make it 80.
  for (int build = 0; build < 2; ++build) {
    set.Build(list, "", rows.cache());
    ASSERT_EQ(set.names().size(), 1u);
    EXPECT_EQ(Languages(**set.names().begin()), tags);
    EXPECT_EQ(rows.cache()->LanguageEntriesHeld(), std::size(kTags)) << "build " << build;
  }
}

TEST(RoadNameSetTest, LanguageCopyScoresInEveryLanguage) {
  NameRows rows;
  const RoadNameSet set = rows.Set({{"Main St", "en"}, {"Main St", "fr"}});
  NameSet best;
  // The merged name must score the full 20 for French and for English alike, whichever row it was
  // made from.
  EXPECT_EQ(BestLanguageNames(Code("fr"), set.names(), &best), 20);
  EXPECT_EQ(best.size(), 1u);
  EXPECT_EQ(BestLanguageNames(Code("en"), set.names(), &best), 20);
  // Names all scoring 0 are all returned.
  const NameSet others = rows.Names({{"Шоссе", "ru"}, {"Οδός", "el"}});
  EXPECT_EQ(BestLanguageNames(Code("ar"), others, &best), 0);
  // The set still held Main St from the call before, so a size of 2 also shows that the output is
  // replaced and not added to.
  EXPECT_EQ(best.size(), 2u);
}

// Hidden names don't count towards the top priority. With both names hidden the result is 0, the
// same as for an empty set; once Oak St is visible with flag 2, its priority 1 is the answer,
// whatever the hidden Main St carries.
TEST(RoadNameSetTest, TopPriorityAndDisplayEmptiness) {
  NameRows rows;
  const RoadNameSet hidden = rows.Set({{"Main St", "en", 0x201}, {"Oak St", "en", 0x200}});
  EXPECT_TRUE(hidden.IsEmptyForDisplay());
  EXPECT_EQ(hidden.top_priority(), 0);
  const RoadNameSet shown = rows.Set({{"Main St", "en", 0x201}, {"Oak St", "en", 2}});
  EXPECT_FALSE(shown.IsEmptyForDisplay());
  EXPECT_EQ(shown.top_priority(), 1);
  EXPECT_EQ(RoadNameSet().top_priority(), 0);
}

TEST(RoadNameSetTest, ContainsAllComparesRoadKeysAndDisplay) {
  NameRows rows;
  RoadNameSet a = rows.Set({{"Main St"}});
  RoadNameSet b = rows.Set({{"Oak St"}});
  a.mutable_road_keys()->insert({1, 2});
  b.mutable_road_keys()->insert(2);
  // The names differ, yet the answer is true: the keys {1, 2} include {2}, and names are not
  // compared.
  EXPECT_TRUE(a.ContainsAll(b));
  b.mutable_road_keys()->insert(3);
  EXPECT_FALSE(a.ContainsAll(b));
  RoadNameSet hidden = rows.Set({{"Main St", "en", 0x200}});
  hidden.mutable_road_keys()->insert(1);
  // Key 1 is in both sets, so the keys alone would allow a match. It fails because one set has a
  // name to display and the other has none.
  EXPECT_FALSE(a.ContainsAll(hidden));
}

// Narrowing keeps the shared names, but is refused when that would lower the top priority or lose
// a preferred name (flag 16). In the second case Main St has priority 2 and A1 has 1, so keeping
// only A1 would drop the top from 2 to 1. When each side prefers a different name it is refused
// even though both names are on both sides.
TEST(RoadNameSetTest, NarrowsOnlyKeepingPriorityAndPreferredNames) {
  struct Case {
    const char* label;
    std::vector<NameRow> followed;
    std::vector<NameRow> segment;
    bool narrowed;
    Texts_ after;
  } cases[] = {
      {"shared name", {{"Main St"}, {"A1", "und"}}, {{"Main St"}}, true, {"Main St"}},
      {"shared names all lower priority", {{"Main St", "en", 0}, {"A1", "und", 2}},
       {{"A1", "und", 2}}, false, {"A1", "Main St"}},
      {"nothing shared", {{"Main St"}}, {{"Oak St"}}, false, {"Main St"}},
      {"followed unnamed, segment named", {}, {{"Oak St"}}, false, {}},
      {"preferred name kept", {{"Main St", "en", 16}, {"A1", "und"}}, {{"Main St"}}, true,
       {"Main St"}},
      {"preferred name lost", {{"Main St", "en", 16}, {"A1", "und"}}, {{"A1", "und"}}, false,
       {"A1", "Main St"}},
      {"preferred on both sides, none shared", {{"Main St", "en", 16}, {"A1", "und"}},
       {{"A1", "und", 16}, {"Main St"}}, false, {"A1", "Main St"}},
      {"preferred on both sides, shared", {{"Main St", "en", 16}, {"A1", "und"}},
       {{"Main St", "en", 16}, {"A1", "und"}}, true, {"A1", "Main St"}},
  };
  for (const Case& c : cases) {
    NameRows rows;
    RoadNameSet followed = rows.Set(c.followed);
    RoadNameSet segment = rows.Set(c.segment);
    // Only the segment has key 99, so finding it in the followed set later shows that the road
    // keys were merged, which must happen just when the narrowing succeeds.
    segment.mutable_road_keys()->insert(99);
    // Read before NarrowTo changes the set, since the top priority must be the same afterwards
    // whether or not it narrowed.
    const int32_t priority = followed.top_priority();
    EXPECT_EQ(followed.NarrowTo(segment), c.narrowed) << c.label;
    EXPECT_EQ(Texts(followed.names()), c.after) << c.label;
    EXPECT_EQ(followed.top_priority(), priority) << c.label;
    EXPECT_EQ(followed.road_keys().count(99), c.narrowed ? 1u : 0u) << c.label;
  }
}

// Names pair up by core, and one of each pair is kept. N Main St wins by flag 16 although its
// priority is 1 against 2; Oak St wins with 3 against 1; the Elm St with flag 8 loses to the one
// without. Pine St has no partner and is left out.
TEST(RoadNameSetTest, IntersectPicksPreferredThenPriorityThenFirst) {
  NameRows rows;
  const RoadName* a_plain = rows.Name({"Main St", "en", 0});
  const RoadName* b_preferred = rows.Name({"N Main St", "en", 16 | 2});
  const RoadName* a_high = rows.Name({"Oak St", "en", 1});
  const RoadName* b_low = rows.Name({"Oak Ave", "en", 2});
  const RoadName* a_loses = rows.Name({"Elm St", "en", 8});
  const RoadName* b_wins = rows.Name({"Elm St", "fr", 0});
  const RoadName* a_only = rows.Name({"Pine St"});
  NameSet a = {a_plain, a_high, a_loses, a_only};
  NameSet b = {b_preferred, b_low, b_wins};
  NameSet out;
  IntersectNameSets(a, b, &out);
  // The elements are pointers, so equality also proves which side each name was taken from.
  EXPECT_EQ(out, (NameSet{b_preferred, a_high, b_wins}));
}

TEST(RoadNameSetTest, RemoveNamesOfKeepsTopPriority) {
  NameRows rows;
  RoadNameSet road = rows.Set({{"Main St", "en", 1}, {"Oak St", "en", 2}});
  const NameSet cross = rows.Names({{"Oak Ave"}});
  // Oak Ave removes Oak St because the match is by core, not by full text.
  EXPECT_TRUE(road.RemoveNamesOf(cross));
  EXPECT_EQ(Texts(road.names()), Texts_{"Main St"});
  const NameSet main = rows.Names({{"N Main St"}});
  // Main St is the last name, with priority 3. Removing it would lower the top priority, so the
  // call returns false and the set stays as it was.
  EXPECT_FALSE(road.RemoveNamesOf(main));
  EXPECT_EQ(Texts(road.names()), Texts_{"Main St"});
}

// The set holds one name per core. Priority is compared first, and affixes matter only when it
// ties: Main Rd with priority 3 replaces S Main St with 1, and N Main Rd with 1 can't replace it
// despite its extra affix.
TEST(RoadNameSetTest, IntersectionInsertPrefersPriorityAndMoreAffixes) {
  NameRows rows;
  IntersectionSet set = rows.Intersection({{"Main St", "en", 2}});
  set.Insert(rows.Name({"S Main St", "en", 2}));  // relation 34 replaces
  EXPECT_EQ(Texts(set.names()), Texts_{"S Main St"});
  set.Insert(rows.Name({"Main St", "en", 2}));  // relation 35 does not
  EXPECT_EQ(Texts(set.names()), Texts_{"S Main St"});
  set.Insert(rows.Name({"Main Rd", "en", 1}));  // higher priority replaces
  EXPECT_EQ(Texts(set.names()), Texts_{"Main Rd"});
  set.Insert(rows.Name({"N Main Rd", "en", 2}));  // lower priority does not
  EXPECT_EQ(Texts(set.names()), Texts_{"Main Rd"});
}

TEST(SelectionTest, SelectsForDisplayByPriorityExitAndLanguage) {
  NameRows rows;
  const RoadNameSet set = rows.Set({{"Main St", "en", 1},
                                    {"Rue Principale", "fr", 1},
                                    {"12A", "und", 1 | 4},
                                    {"Low Rd", "en", 2},
                                    {"Hidden Rd", "en", 1 | 0x200}});
  // Has had no SetLocale call, and in this state it selects English names.
  Localizer english;
  NameSet out;
  // With false, the name with flag 4 stands alone; with true, the names that suit the language
  // join it. Low Rd (priority 1 against 3) and Hidden Rd are left out either way.
  set.SelectForDisplay(&english, false, nullptr, &out);
  EXPECT_EQ(Texts(out), Texts_{"12A"});
  set.SelectForDisplay(&english, true, nullptr, &out);
  EXPECT_EQ(Texts(out), (Texts_{"12A", "Main St"}));
  // No language: every displayable top-priority name.
  NameSet all;
  SelectNamesForLanguage(set.names(), "", set.country_codes(), set.top_priority(), false,
                         nullptr, &all);
  EXPECT_EQ(Texts(all), (Texts_{"12A", "Main St", "Rue Principale"}));
  // Holds one name beforehand, so the size check below shows that a refused selection leaves the
  // output alone instead of clearing it.
  NameSet untouched = {*set.names().begin()};
  EXPECT_FALSE(SelectByLanguage("", {}, set.names(), &untouched));
  EXPECT_FALSE(SelectByLanguage("und", {}, set.names(), &untouched));
  EXPECT_EQ(untouched.size(), 1u);
  EXPECT_EQ(set.DisplayNameList(&english, nullptr).size(), 2u);
}

// Flag 32 splits the names into route numbers (B1, E30) and the street, and each side is scored
// apart. B1 loses to E30 within its own side in both languages, so it never appears.
TEST(SelectionTest, PoorMatchOnOneSideLetsTheOtherThrough) {
  NameRows rows;
  const NameSet names = rows.Names({{"Hauptstraße", "de"}, {"B1", "de", 32}, {"E30", "en", 32}});
  NameSet out;
  // English: the route number E30 suits (5), the street only poorly (4 > 2): both sides kept.
  ASSERT_TRUE(SelectByLanguage("en", {}, names, &out));
  EXPECT_EQ(Texts(out), (Texts_{"E30", "Hauptstraße"}));
  // Arabic: both sides suit poorly (1 and 2); each side's best names come through.
  ASSERT_TRUE(SelectByLanguage("ar", {}, names, &out));
  EXPECT_EQ(Texts(out), (Texts_{"E30", "Hauptstraße"}));
}

// A Hebrew reader (iw) doesn't get the Arabic name, nor an Arabic reader the Hebrew one, and an
// English reader gets Herzl St ahead of the Hebrew name in Latin letters. The number 1, which has
// no language, comes through for all three.
TEST(SelectionTest, IsraelDropsNamesOfTheOtherLanguage) {
  NameRows rows;
  const NameSet names = rows.Names(
      {{"הרצל", "iw"}, {"هرتسل", "ar"}, {"Herzl", "iw-Latn"}, {"Herzl St", "en"}, {"1", "und"}});
  struct Case {
    const char* language;
    Texts_ expected;
  } cases[] = {
      {"iw", {"1", "הרצל"}},
      {"ar", {"1", "هرتسل"}},
      {"en", {"1", "Herzl St"}},
  };
  for (const Case& c : cases) {
    NameSet out;
    ASSERT_TRUE(SelectByLanguage(c.language, {"IL"}, names, &out)) << c.language;
    EXPECT_EQ(Texts(out), c.expected) << c.language;
  }
  // Outside Israel an Arabic name competes on its score (an Arabic reader gets it).
  NameSet out;
  ASSERT_TRUE(SelectByLanguage("ar", {"JO"}, names, &out));
  EXPECT_EQ(Texts(out), (Texts_{"1", "هرتسل"}));
}

// SameNames ignores affixes, so Main St equals N Main St, while SameNamesWithAffixes tells them
// apart. Both compare what would be selected, and SameNames also accepts a null localizer.
TEST(SelectionTest, SameNamesComparesSelectedNames) {
  NameRows rows;
  const RoadNameSet main = rows.Set({{"Main St"}});
  const RoadNameSet north = rows.Set({{"N Main St"}});
  const RoadNameSet other_main = rows.Set({{"Main St"}});
  const RoadNameSet oak = rows.Set({{"Oak St"}});
  Localizer english;
  EXPECT_TRUE(main.SameNames(&english, north));
  EXPECT_FALSE(main.SameNamesWithAffixes(&english, north));
  EXPECT_TRUE(main.SameNamesWithAffixes(&english, other_main));
  EXPECT_FALSE(main.SameNames(nullptr, oak));
  // A set without names is not the same as one that has a name.
  EXPECT_FALSE(main.SameNames(nullptr, RoadNameSet()));
  EXPECT_EQ(LanguageOfLocalizer(nullptr), "en");
}

}  // namespace
}  // namespace zud
