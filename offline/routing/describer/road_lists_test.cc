/*
 * Checks the road list functions by comparing exact output: records and markup first, then bidi
 * wrapping, then the distance totals. Names come from short rows that a per-test NameRows turns
 * into names, sets, signs or intersections, and a Localizer supplies the wording and the sentence
 * direction. Expected strings hold tags, separators and invisible controls in full, so a change in
 * the order of names or attributes fails here. One test starts a Python interpreter as a second
 * source for the character classes. The totals tests depend on call order, because one RoadTotals
 * object carries its state from segment to segment and from trip to trip.
 */
#include "offline/routing/describer/road_lists.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <string>
#include <vector>

#include "offline/routing/describer/testing/name_rows.h"

namespace zud {
namespace {

using Texts = std::vector<std::string>;

constexpr uint32_t kRoute = kNameFlagRouteNumber;
constexpr uint32_t kExit = kNameFlagExitNumber;
// The five bidi controls as UTF-8 escapes: U+202A, U+202B, U+202C, U+200E and U+200F. They are
// invisible when pasted into a string, so expected values are built from these names.
const std::string kLre = "\xE2\x80\xAA";
const std::string kRle = "\xE2\x80\xAB";
const std::string kPdf = "\xE2\x80\xAC";
const std::string kLrm = "\xE2\x80\x8E";
const std::string kRlm = "\xE2\x80\x8F";

// Keeps texts and their order but drops language and flags; tests that care about those look at
// the record itself.
Texts RecordTexts(const std::vector<NameRecord>& records) {
  Texts texts;
  for (const NameRecord& record : records) texts.push_back(record.text);
  return texts;
}

TEST(RoadListTest, WritesTheRoadListOfAStreetAndARouteNumber) {
  NameRows rows;
  // The country GB puts the route number after the street. "A1" is not worded as a route, so its
  // language stays "und" and no lang attribute is written.
  const RoadNameSet set =
      rows.Set({{"Main St", "en", 0, "", "GB"}, {"A1", "und", kRoute, "", "GB"}});
  Localizer english;
  EXPECT_EQ(RoadListMarkup(&english, RenderRequest(), set),
            "<roadlist><road lang='en'>Main St</road>/<road "
            "is_route_number='true'>A1</road></roadlist>");
  // An empty set must give no element at all, not a list holding the "Unknown road" record that
  // FormatNameSet would produce.
  EXPECT_EQ(RoadListMarkup(&english, RenderRequest(), RoadNameSet()), "");
}

TEST(RoadListTest, WordsExitNumbersInLongAndShortForms) {
  NameRows rows;
  const NameSet names = rows.Names({{"Main St", "en", 0, "", "US"},
                                    {"12A", "und", kExit, "", "US"},
                                    {"12B", "und", kExit, "", "US"}});
  Localizer english;
  NameListOptions options(&english);
  EXPECT_EQ(RecordTexts(FormatNameSet(options, names)), (Texts{"Main St", "Exits 12A-12B"}));
  // Without the label the joined numbers contain no word of the localizer's language, so the
  // record goes back to "und".
  options.exit_label = false;
  const std::vector<NameRecord> unlabelled = FormatNameSet(options, names);
  EXPECT_EQ(RecordTexts(unlabelled), (Texts{"Main St", "12A-12B"}));
  EXPECT_EQ(unlabelled.back().language, "und");
  options.exit_label = true;
  // The short form keeps one record, so the street hides both exits. The label is switched back on
  // first, because the exits-only set below expects "Exit 7".
  options.form = 1;
  EXPECT_EQ(RecordTexts(FormatNameSet(options, names)), Texts{"Main St"});
  const NameSet exits_only = rows.Names({{"7", "und", kExit}});
  EXPECT_EQ(RecordTexts(FormatNameSet(options, exits_only)), Texts{"Exit 7"});
  // The word "Exit" comes from the localizer, so the record takes its language although the name
  // itself is "und".
  EXPECT_EQ(FormatNameSet(options, exits_only).back().language, "en");
  EXPECT_EQ(JoinNameSetTexts(NameListOptions(&english), names), "Main St/Exits 12A-12B");
}

TEST(RoadListTest, UnknownRoadAndEmptyMarkup) {
  Localizer english;
  const NameListOptions options(&english);
  const std::vector<NameRecord> records = FormatNameSet(options, NameSet());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].text, "Unknown road");
  EXPECT_EQ(records[0].language, "en");
  // Filled beforehand to show that an empty set clears the output instead of leaving it or
  // appending to it.
  std::string out = "stale";
  FormatNameListMarkup(options, "roadlist", "road", NameSet(), &out);
  EXPECT_EQ(out, "");
}

TEST(RoadListTest, RouteNumbersWordedOnlyWhenTheyLookLikeNumbers) {
  NameRows rows;
  Localizer english;
  NameListOptions options(&english);
  // Needed for the "A&B" row; the other rows hold nothing to escape. Wording as a route needs both
  // the flag and a text like a number: "101" without the flag and "I-5 N" with it stay as they
  // are, and keep "und".
  options.escape = true;
  struct Case {
    NameRow row;
    std::string text;
    std::string language;
  } cases[] = {
      {{"101", "und", kRoute}, "Route 101", "en"},
      {{"5 N", "und", kRoute}, "Route 5 N", "en"},
      {{"I-5 N", "und", kRoute}, "I-5 N", "und"},
      {{"101", "und", 0}, "101", "und"},
      {{"A&B", "en", 0}, "A&amp;B", "en"},
  };
  for (const Case& c : cases) {
    const std::vector<NameRecord> records = BuildNameRecords(options, {rows.Name(c.row)});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, c.text) << c.row.text;
    EXPECT_EQ(records[0].language, c.language) << c.row.text;
  }
  // Without a localizer the number keeps its text.
  NameRecord record;
  EXPECT_FALSE(BuildNameRecord(NameListOptions(nullptr), *rows.Name({"101", "und", kRoute}),
                               &record));
  EXPECT_EQ(record.text, "101");
}

TEST(RoadListTest, GuidanceVariantUsesSpokenAndAlternativeTexts) {
  NameRows rows;
  Localizer english;
  RenderRequest guidance;
  guidance.variant = kGuidanceVariant;
  const NameListOptions spoken(&english, guidance);
  const NameListOptions display(&english, RenderRequest());
  // This row has all three texts and the next lacks the spoken one, which fixes the precedence in
  // guidance: spoken, then alternative, then the plain text.
  NameRow both_row("Main St");
  both_row.alternative = "Main Street";
  both_row.spoken = "Main Street North";
  NameRow alternative_row("Elm St");
  alternative_row.alternative = "Elm Street";
  const RoadName* both = rows.Name(both_row);
  const RoadName* alternative = rows.Name(alternative_row);
  const RoadName* number = rows.Name({"I-280", "und", 0});
  // One record is reused for all calls, so each call has to replace the text left by the one
  // before.
  NameRecord record;
  BuildNameRecord(spoken, *both, &record);
  EXPECT_EQ(record.text, "Main Street North");
  BuildNameRecord(spoken, *alternative, &record);
  EXPECT_EQ(record.text, "Elm Street");
  BuildNameRecord(display, *alternative, &record);
  EXPECT_EQ(record.text, "Elm St");
  // The name has no route flag, yet its digits are split for speech, so the rewriting does not
  // depend on the flag.
  BuildNameRecord(spoken, *number, &record);
  EXPECT_EQ(record.text, "I-2 80");
}

TEST(RoadListTest, OrdersRouteNumbersByCountry) {
  struct Case {
    const char* country;
    Texts expected;
  } cases[] = {
      {"US", {"I-5 N", "US-101", "Main St", "Oak St"}},
      {"", {"I-5 N", "US-101", "Main St", "Oak St"}},
      {"FR", {"Main St", "Oak St", "I-5 N", "US-101"}},
      {"GB", {"Main St", "Oak St", "I-5 N", "US-101"}},
  };
  for (const Case& c : cases) {
    NameRows rows;
    // Just the first name gets the country under test, so the result shows that it decides for the
    // whole list. Streets and numbers alternate here to show that each group keeps its own order
    // after the move.
    std::vector<const RoadName*> names = {
        rows.Name({"Main St", "en", 0, "", c.country}), rows.Name({"I-5 N", "und", kRoute}),
        rows.Name({"Oak St", "en"}), rows.Name({"US-101", "und", kRoute})};
    OrderNamesForDisplay(&names);
    Texts texts;
    for (const RoadName* name : names) texts.push_back(name->text());
    EXPECT_EQ(texts, c.expected) << c.country;
  }
}

TEST(RoadListTest, WritesAttributesInOrderWithoutUnd) {
  std::string out;
  // The fields are text, language, route flag and fixup tag. The tag 12 is written and the tag 0
  // is left out, and the "/" stands between the items, outside their tags.
  WriteNameListMarkup("roadlist", "road",
                      {{"A1", "und", true, 12}, {"Main St", "en", false, 0}}, &out);
  EXPECT_EQ(out,
            "<roadlist><road is_route_number='true' name_fixup_tag='12'>A1</road>/<road "
            "lang='en'>Main St</road></roadlist>");
}

TEST(RoadListTest, ListBuildersTagsAndSelections) {
  NameRows rows;
  Localizer english;
  const RoadNameSet road = rows.Set({{"Main St", "en", 1}, {"12", "und", 1 | kExit}});
  // The street is dropped, and the number stands without the word "Exit", so it has no lang
  // attribute either.
  EXPECT_EQ(ExitListMarkup(&english, road, RenderRequest()), "<exitlist><exit>12</exit></exitlist>");
  const IntersectionSet crossing = rows.Intersection({{"Oak & Elm", "en"}});
  EXPECT_EQ(IntersectionListMarkup(&english, RenderRequest(), crossing),
            "<intersectionlist><intersection lang='en'>Oak &amp; Elm</intersection>"
            "</intersectionlist>");
  // One sign carries the toward flag and the other does not, so the two modes below must give
  // different lists.
  const SignSet signs = rows.Signs({{"Bern", "de", kNameFlagToward}, {"A1", "und", kRoute}});
  EXPECT_EQ(SignListMarkup(&english, RenderRequest(), signs, kSignsToward),
            "<signlist><sign lang='de'>Bern</sign></signlist>");
  EXPECT_EQ(SignListMarkup(&english, RenderRequest(), signs, kAllSigns),
            "<signlist><sign lang='de'>Bern</sign>/<sign "
            "is_route_number='true'>A1</sign></signlist>");
  const SignSet none;
  EXPECT_EQ(SignListMarkup(&english, RenderRequest(), none, kAllSigns), "");
}

TEST(RoadListTest, JoinsAtMostThreeSets) {
  NameRows rows;
  Localizer english;
  const NameListOptions options(&english);
  const NameSet a = rows.Names({{"Main St"}});
  // "B2" is added second but comes first in the joined text, so callers cannot count on the order
  // in which rows were added.
  const NameSet b = rows.Names({{"Oak St"}, {"B2", "und"}});
  const NameSet c = rows.Names({{"Elm St"}});
  const NameSet d = rows.Names({{"Pine St"}});
  EXPECT_EQ(JoinNameList(&english, options, {}), "");
  EXPECT_EQ(JoinNameList(&english, options, {&a}), "Main St");
  EXPECT_EQ(JoinNameList(&english, options, {&a, &b}), "Main St and B2/Oak St");
  // The fourth set is dropped without a trace: "and" goes before the third name, as if the list
  // ended there.
  EXPECT_EQ(JoinNameList(&english, options, {&a, &b, &c, &d}),
            "Main St, B2/Oak St and Elm St");
  // The label option matters for exit numbers, and these sets have none, so the number of second
  // texts is checked and not their wording.
  NameListOptions second(&english);
  second.exit_label = false;
  const JoinedNameRecord joined =
      BuildJoinedNameRecord("via", &english, options, second, {&a, &b, &c, &d});
  EXPECT_EQ(joined.text, "via");
  EXPECT_EQ(joined.joined, "Main St, B2/Oak St and Elm St");
  EXPECT_EQ(joined.first_texts, (Texts{"Main St", "B2/Oak St", "Elm St"}));
  EXPECT_EQ(joined.second_texts.size(), 3u);
}

TEST(BidiTest, WrapsNamesOfTheOtherDirection) {
  struct Case {
    int context;
    std::string text;
    int direction;
    std::string expected;
  } cases[] = {
      {1, "Main St", 0, kLre + "Main St" + kPdf + kRlm},
      {0, "רחוב", 1, kRle + "רחוב" + kPdf + kLrm},
      {0, "Main St", 0, "Main St"},
      // Ends right-to-left in a left-to-right sentence: a mark.
      {0, "Main רחוב", 0, "Main רחוב" + kLrm},
      {1, "רחוב 5", 1, "רחוב 5"},
      {1, "רחוב Main", 1, "רחוב Main" + kRlm},
      {0, "123", 0, "123"},
  };
  // The trailing mark has the direction of the sentence, not of the name. "רחוב 5" gets none in a
  // right-to-left sentence, since the digit is not strong and the Hebrew word still decides the
  // end. "123" has no direction at all, so nothing is added.
  for (const Case& c : cases) {
    EXPECT_EQ(BidiWrapText(c.context, c.text, c.direction), c.expected) << c.text;
  }
  EXPECT_EQ(ExitDirection(""), -1);
  EXPECT_EQ(ExitDirection("12 - "), -1);
  EXPECT_EQ(ExitDirection("abc"), 0);
  EXPECT_EQ(ExitDirection("abc ١٢"), 1);  // Arabic-Indic digits are AN
  // An embedding that holds the last strong text gives its own direction.
  EXPECT_EQ(ExitDirection("abc " + kRle + "x" + kPdf), 1);
  // The embedding is empty, so the Hebrew word before it still gives the direction.
  EXPECT_EQ(ExitDirection("רחוב " + kLre + kPdf), 1);
  EXPECT_EQ(ExitDirection("\xFF\xFE"), -1);
  EXPECT_EQ(LeadingDirection(""), -1);
  EXPECT_EQ(LeadingDirection("12 - "), -1);
  EXPECT_EQ(LeadingDirection("12 Main רחוב"), 0);
  EXPECT_EQ(LeadingDirection("١٢ شارع Main"), 1);  // Arabic-Indic digits are not strong
  // The invalid byte and the embedding control are both passed over; the first Hebrew letter
  // decides, although the control itself opens a left-to-right run.
  EXPECT_EQ(LeadingDirection("\xFF" + kLre + "רחוב"), 1);
}

TEST(BidiTest, LatinNameInAHebrewResponse) {
  NameRows rows;
  Localizer hebrew;
  // With a right-to-left sentence language, the same set that stays bare in the English response
  // below gets an embedding and a mark.
  hebrew.SetLocale("iw", "ALL");
  RoadNameSet set = rows.Set({{"Main St", "en"}});
  EXPECT_EQ(NameListOptions(&hebrew).direction_context, 1);
  EXPECT_EQ(RoadListMarkup(&hebrew, RenderRequest(), set),
            "<roadlist><road lang='en'>" + kLre + "Main St" + kPdf + kRlm + "</road></roadlist>");
  Localizer english;
  EXPECT_EQ(RoadListMarkup(&english, RenderRequest(), set),
            "<roadlist><road lang='en'>Main St</road></roadlist>");
  EXPECT_TRUE(IsRtlName(*rows.Name({"רחוב", "iw"})));
  EXPECT_TRUE(IsRtlName(*rows.Name({"شارع", "ar"})));
  EXPECT_FALSE(IsRtlName(*rows.Name({"Main", "en"})));
  EXPECT_FALSE(IsRtlName(*rows.Name({"1", "und"})));
  EXPECT_TRUE(IsRtlScript(2));
  EXPECT_TRUE(IsRtlScript(162));
  EXPECT_FALSE(IsRtlScript(25));
  EXPECT_FALSE(IsRtlScript(0));
}

// The bidirectional classes against Python's unicodedata, over the code points that both
// Unicode versions assign.
TEST(BidiTest, ClassesMatchPythonUnicodedata) {
  // The script sits inside shell double quotes, so its Python strings use single quotes. A plain
  // \n here ends a Python line, while \\n reaches Python as an escape within the format string.
  // Each output line is a hex code point and its class.
  const std::string command = std::string(ZUD_PYTHON3) +
                              " -c \"import unicodedata,sys\n"
                              "for c in range(0x110000):\n"
                              "  ch=chr(c)\n"
                              "  if unicodedata.category(ch)!='Cn':\n"
                              "    sys.stdout.write('%x %s\\n'%(c,unicodedata.bidirectional(ch)))\"";
  // popen starts a shell, so the pipe can be non-null even when the interpreter is missing; the
  // exit status checked at the end reveals that.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[64];
  int compared = 0, mismatched = 0;
  while (fgets(line, sizeof(line), pipe) != nullptr) {
    unsigned code_point = 0;
    char name[16] = {0};
    // The width 15 leaves room for the terminator in the 16-byte buffer.
    if (std::sscanf(line, "%x %15s", &code_point, name) != 2) continue;
    if (u_charType(static_cast<UChar32>(code_point)) == U_UNASSIGNED) continue;
    ++compared;
    // The counter goes up on each mismatch, because the right side runs only when the names
    // differ, but just the first ten are printed so that a broken table does not flood the log.
    if (std::string(BidiClassName(code_point)) != name && mismatched++ < 10) {
      ADD_FAILURE() << std::hex << "U+" << code_point << ": " << BidiClassName(code_point)
                    << " against " << name;
    }
  }
  EXPECT_EQ(pclose(pipe), 0);
  // Without a lower bound, a script that printed nothing would pass with zero mismatches.
  EXPECT_GT(compared, 100000);
  EXPECT_EQ(mismatched, 0);
}

TEST(RoadTotalsTest, SumsRunsPerDisplayedRoad) {
  NameRows rows;
  Localizer english;
  RoadTotals totals(&english);
  RoadNameSet main = rows.Set({{"Main St"}});
  main.mutable_road_keys()->insert(1);
  // A separate set with the same name and road key, so continuing the run must depend on content
  // and not on object identity.
  RoadNameSet main_again = rows.Set({{"Main St"}});
  main_again.mutable_road_keys()->insert(1);
  RoadNameSet oak = rows.Set({{"Oak St"}});
  oak.mutable_road_keys()->insert(2);
  totals.AddSegment(main, 100.0f);
  totals.AddSegment(main_again, 50.0f);
  totals.AddSegment(oak, 30.0f);
  // Oak St has ended the first run of 100 + 50, so this starts a new one. Both runs land in the
  // same total: 150 + 20 = 170.
  totals.AddSegment(main, 20.0f);
  // The last run is still pending; without this call its 20 would be missing from Main St.
  totals.Flush();
  EXPECT_FLOAT_EQ(totals.total_length(), 200.0);
  ASSERT_EQ(totals.totals().size(), 2u);
  const auto& main_total = totals.totals().at("/Main St::en::2:0");
  EXPECT_FLOAT_EQ(main_total.length, 170.0f);
  // The index counts segments from 0, not runs: four calls give 3, where three runs would give 2.
  EXPECT_EQ(main_total.last_index, 3);
  EXPECT_FLOAT_EQ(totals.totals().at("/Oak St::en::2:0").length, 30.0f);
  // A run without names adds to no total.
  RoadTotals unnamed(&english);
  unnamed.AddSegment(RoadNameSet(), 10.0f);
  unnamed.Flush();
  EXPECT_TRUE(unnamed.totals().empty());
}

TEST(RoadTotalsTest, ViaTextTakesTheLongRoadsAndAvoidsTextsOfEarlierTrips) {
  NameRows rows;
  Localizer english;
  RoadTotals totals(&english);
  std::vector<RoadNameSet> roads;
  for (const char* name : {"Main St", "Oak St", "Elm St", "Pine St"}) {
    roads.push_back(rows.Set({{name}}));
    // The size is read after the push, so the roads get the distinct keys 1 to 4.
    roads.back().mutable_road_keys()->insert(roads.size());
  }
  // All trips share one RoadTotals, so the order of the calls below matters. For the first trip
  // the limit is 1000 / 4 = 250: Oak St with 300 is taken, Elm St with 100 is not. The second trip
  // arrives at the same text, finds it used and adds Elm St, which makes three roads and leaves
  // Pine St out.
  const auto trip = [&](const std::vector<std::pair<int, float>>& runs) {
    for (const auto& [road, length] : runs) totals.AddSegment(roads[road], length);
    return totals.TakeViaText();
  };
  // Elm St is below a quarter of Main St's length; Pine St would be a fourth road.
  EXPECT_EQ(trip({{0, 1000}, {1, 300}, {2, 100}}), "Main St and Oak St");
  // The same roads again: the next road joins to make a new text.
  EXPECT_EQ(trip({{0, 1000}, {1, 300}, {2, 100}, {3, 50}}), "Main St, Oak St and Elm St");
  // Nothing carries over from the previous trip.
  EXPECT_EQ(trip({{3, 10}}), "Pine St");
  // With nothing else to add, a used text stays.
  EXPECT_EQ(trip({{3, 10}}), "Pine St");
  // A trip without segments has no road to add, so the text stays empty and nothing from the trip
  // before shows up.
  EXPECT_EQ(trip({}), "");
}

}  // namespace
}  // namespace zud
