/*
 * Pins the exact strings that the markup functions produce, mostly through tables of cases run in
 * a loop. The functions append to or edit a string, so several tests start from text that must
 * survive, such as a leading "x". Tests of localized text use a default-constructed Localizer and
 * expect its English wordings. Attribute order, blanks and quotes are part of the comparison, so a
 * change in formatting alone fails here.
 */
#include "offline/routing/describer/step_markup.h"

#include <gtest/gtest.h>

#include <string>

namespace zud {
namespace {

// Checks both ends of the vocabularies and the first value past them, which catches a name added
// or lost in a table.
TEST(StepMarkupTest, VocabularyNames) {
  EXPECT_STREQ(ManeuverTypeName(0), "MANEUVER_UNKNOWN");
  EXPECT_STREQ(ManeuverTypeName(kManeuverTurn), "TURN");
  EXPECT_STREQ(ManeuverTypeName(19), "PEDESTRIAN_OVERPASS_UNDERPASS");
  EXPECT_STREQ(ManeuverTypeName(kManeuverDestination), "DESTINATION");
  // The last maneuver is 30, so 31 is the first value outside the table.
  EXPECT_STREQ(ManeuverTypeName(31), "");
  EXPECT_STREQ(ManeuverTypeName(-1), "");
  EXPECT_STREQ(HeadingName(0), "HEADING_UNKNOWN");
  EXPECT_STREQ(HeadingName(8), "NORTH_WEST");
  EXPECT_STREQ(HeadingName(9), "");
  EXPECT_STREQ(TurnSideName(kTurnSideLeft), "LEFT");
  EXPECT_STREQ(TurnSideName(kTurnSideRight), "RIGHT");
  EXPECT_STREQ(TurnSideName(kTurnSideNone), "");
  EXPECT_STREQ(StepNoteTypeName(0), "CONTINUE");
  EXPECT_STREQ(StepNoteTypeName(kStepNoteSideOfRoad), "SIDE_OF_ROAD");
  EXPECT_STREQ(StepNoteTypeName(16), "");
  // Read as a signed 32-bit number this would be -1; widened to 64 bits it stays 4294967295.
  // Either way it must not index the table.
  EXPECT_STREQ(StepNoteTypeName(0xFFFFFFFFu), "");
}

TEST(StepMarkupTest, StepOpenTag) {
  struct Case {
    int32_t maneuver;
    double meters;
    bool multiline;
    const char* expected;
  };
  // The first two rows fix the rounding: 152.5 goes down to 152 and 153.5 up to 154, each to the
  // even neighbour. Rounding halves up would give 153 in the first row.
  const Case cases[] = {
      {3, 152.5, false, "<step maneuver='TURN' meters='152'>"},
      {3, 153.5, false, "<step maneuver='TURN' meters='154'>"},
      {3, 153.49, false, "<step maneuver='TURN' meters='153'>"},
      {31, 0.0, false, "<step maneuver='' meters='0'>"},
      {1, 10.0, true, "<step maneuver='DEPART' meters='10' style='multiline'>"},
  };
  for (const Case& c : cases) {
    // The leading character shows that the tag is appended and the earlier content kept.
    std::string out = "x";
    AppendStepOpenTag(c.maneuver, c.meters, c.multiline, &out);
    EXPECT_EQ(out, std::string("x") + c.expected);
  }
  std::string step;
  AppendStepOpenTag(kManeuverTurn, 152.5, false, &step);
  step += "Turn left</step>";
  EXPECT_EQ(step, "<step maneuver='TURN' meters='152'>Turn left</step>");
}

TEST(StepMarkupTest, Notes) {
  struct Case {
    StepNote note;
    const char* expected;
  };
  // The rows fix the attribute order, important before side, and show that "A&amp;B" is not
  // escaped a second time. Type 99 with value 3 gives an empty type and no side.
  const Case cases[] = {
      {{15, false, 2, "Destination on the right"},
       "<note type='SIDE_OF_ROAD' side='RIGHT'>Destination on the right</note>"},
      {{15, true, 1, "x"}, "<note type='SIDE_OF_ROAD' important='1' side='LEFT'>x</note>"},
      {{1, true, 0, "Toll road"}, "<note type='TOLL' important='1'>Toll road</note>"},
      {{14, false, 0, "Entering <b>A&amp;B</b>"},
       "<note type='COUNTRY_BORDER'>Entering <b>A&amp;B</b></note>"},
      {{99, false, 3, ""}, "<note type=''></note>"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendStepNoteMarkup(c.note, &out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(StepMarkupTest, TurnElements) {
  struct Case {
    const char* name;
    // The three appenders share one signature, so a single table can drive them all.
    void (*append)(const TurnMarkup&, std::string*);
    TurnMarkup turn;
    const char* expected;
  };
  // The initializers follow the field order of TurnMarkup: side, maneuver kind, severity, ramp
  // flag, traffic circle flag. "circle without marker" sets the ramp flag to show that it does not
  // stand in for the other one.
  const Case cases[] = {
      {"circle with marker", AppendTrafficCircleTurnTag, {kTurnSideLeft, 0, 0, false, true},
       "<turn side='LEFT'/>"},
      {"circle without marker", AppendTrafficCircleTurnTag, {kTurnSideLeft, 0, 0, true, false}, ""},
      {"exit circle slight", AppendExitTrafficCircleTurnTag, {kTurnSideRight, 0, 1, false, true},
       "<turn side='RIGHT' type='SLIGHT'/>"},
      {"exit circle sharp", AppendExitTrafficCircleTurnTag, {kTurnSideRight, 0, 3, false, true},
       "<turn side='RIGHT'/>"},
      {"ramp with marker", AppendRampTurnTag, {kTurnSideLeft, 0, 3, true, false},
       "<turn side='LEFT'/>"},
      {"ramp without side", AppendRampTurnTag, {kTurnSideNone, 0, 3, true, false}, ""},
      {"ramp without marker", AppendRampTurnTag, {kTurnSideLeft, 0, 3, false, false}, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    c.append(c.turn, &out);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// Covers edits of an existing element, including strings that must come back unchanged because
// there is no side, no element or no matching severity.
TEST(StepMarkupTest, TurnDecorations) {
  struct Case {
    const char* name;
    void (*decorate)(const TurnMarkup&, std::string*);
    TurnMarkup turn;
    const char* before;
    const char* after;
  };
  // "ramp sharp" shows the new attribute going in before the side already there. "ramp fork" has
  // severity 0, so its SLIGHT comes from kind 7 alone. In "first element only" the second element
  // stays bare.
  const Case cases[] = {
      {"U-turn side", DecorateUTurnTag, {kTurnSideLeft, 0, 0, false, false}, "a<turn/>b",
       "a<turn side='LEFT'/>b"},
      {"U-turn without side", DecorateUTurnTag, {kTurnSideNone, 0, 0, false, false}, "<turn/>",
       "<turn/>"},
      {"U-turn without element", DecorateUTurnTag, {kTurnSideRight, 0, 0, false, false},
       "Make a U-turn", "Make a U-turn"},
      {"ramp sharp", DecorateRampTurnTag, {kTurnSideLeft, 0, 3, true, false},
       "<step><turn side='LEFT'/>Take the ramp</step>",
       "<step><turn type='SHARP' side='LEFT'/>Take the ramp</step>"},
      {"ramp fork", DecorateRampTurnTag, {kTurnSideLeft, 7, 0, false, false}, "<turn/>",
       "<turn type='SLIGHT'/>"},
      {"ramp severity 4", DecorateRampTurnTag, {kTurnSideLeft, 0, 4, false, false}, "<turn/>",
       "<turn type='SLIGHT'/>"},
      {"ramp severity 2", DecorateRampTurnTag, {kTurnSideLeft, 0, 2, false, false}, "<turn/>",
       "<turn/>"},
      {"first element only", DecorateRampTurnTag, {kTurnSideLeft, 0, 1, false, false},
       "<turn/><turn/>", "<turn type='SLIGHT'/><turn/>"},
  };
  for (const Case& c : cases) {
    std::string out = c.before;
    c.decorate(c.turn, &out);
    EXPECT_EQ(out, c.after) << c.name;
  }
}

TEST(StepMarkupTest, RampTurnToMark) {
  struct Case {
    int32_t severity;
    bool marker;
    bool has_turn;
    int count;
  };
  // Severity 4 has no turn because only the masked bit is set; 5 and 6 leave 1 and 2 after masking
  // and so have one, but count 1 as they lie outside 1 to 3. With the marker set, even severity 2
  // has no turn left to mark.
  const Case cases[] = {
      {0, false, false, 1}, {1, false, true, 2}, {3, false, true, 2}, {4, false, false, 1},
      {5, false, true, 1},  {2, true, false, 1}, {6, false, true, 1},
  };
  for (const Case& c : cases) {
    TurnMarkup turn;
    turn.turn_severity = c.severity;
    turn.ramp_turn_marker = c.marker;
    EXPECT_EQ(HasTurnToMark(turn), c.has_turn) << c.severity << " " << c.marker;
    EXPECT_EQ(RampTurnCount(turn), c.count) << c.severity << " " << c.marker;
  }
}

TEST(StepMarkupTest, HeadingsAndExitOrdinals) {
  Localizer localizer;
  struct HeadingCase {
    int32_t heading;
    const char* expected;
  };
  // Heading 0 has a name but no word, while 9 has neither; both still produce the element.
  const HeadingCase headings[] = {
      {1, "<direction dir='NORTH'>north</direction>"},
      {4, "<direction dir='SOUTH_EAST'>southeast</direction>"},
      {8, "<direction dir='NORTH_WEST'>northwest</direction>"},
      {0, "<direction dir='HEADING_UNKNOWN'></direction>"},
      {9, "<direction dir=''></direction>"},
  };
  for (const HeadingCase& c : headings) {
    std::string out;
    FormatHeadingMarkup(localizer, c.heading, &out);
    EXPECT_EQ(out, c.expected);
  }
  // 0 and 6 lie just outside the five ordinals, and -1 must not reach the table. The messages
  // bring their own exit element, so nothing is wrapped around them.
  EXPECT_EQ(FormatExitOrdinalMarkup(localizer, 0), "");
  EXPECT_EQ(FormatExitOrdinalMarkup(localizer, 1), "<exit number='FIRST'>1st</exit>");
  EXPECT_EQ(FormatExitOrdinalMarkup(localizer, 5), "<exit number='FIFTH'>5th</exit>");
  EXPECT_EQ(FormatExitOrdinalMarkup(localizer, 6), "");
  EXPECT_EQ(FormatExitOrdinalMarkup(localizer, -1), "");
}

TEST(StepMarkupTest, Signpost) {
  Localizer localizer;
  std::string out = "x";
  AppendSignpostMarkup(localizer, "", &out);
  EXPECT_EQ(out, "x") << "an empty sign list writes no signpost";
  // The list is markup already and must appear unescaped in the sentence; the blank before the
  // signpost comes from the function.
  AppendSignpostMarkup(localizer, "<signlist><sign>A1</sign></signlist>", &out);
  EXPECT_EQ(out, "x <signpost>(signs for <signlist><sign>A1</sign></signlist>)</signpost>");
}

TEST(StepMarkupTest, Landmarks) {
  // The halves print as lowercase hexadecimal without padding: 0x1f and 0x2a, not 16 digits each.
  const LandmarkId id = {0x1f, 0x2a};
  EXPECT_EQ(FormatLandmarkMarkup("the church", id),
            "<landmark id='0x1f:0x2a'>the church</landmark>");
  EXPECT_EQ(FormatLandmarkMarkup("A&B", id), "<landmark id='0x1f:0x2a'>A&amp;B</landmark>");
  EXPECT_EQ(FormatLandmarkMarkup("", id), "");
  // The widest half, 16 digits, together with a zero half, which prints as 0x0.
  EXPECT_EQ(FormatLandmarkMarkup("x", {0, 0xffffffffffffffffu}),
            "<landmark id='0x0:0xffffffffffffffff'>x</landmark>");

  struct Case {
    const char* name;
    const char* landmark;
    const char* second;
    const char* before;
    const char* after;
  };
  // "second text only" has nothing between the markers, so the capture is empty and the element
  // still appears. "two placeholders" would collapse into one element if the match were greedy;
  // its quotes and inner tag also show that the wording is not escaped.
  const Case cases[] = {
      {"placeholder", "church", "", "Turn left at START_LANDMARK the church END_LANDMARK",
       "Turn left at <landmark id='0x1f:0x2a'>the church</landmark>"},
      {"second text only", "", "church", "At START_LANDMARKEND_LANDMARK, go",
       "At <landmark id='0x1f:0x2a'></landmark>, go"},
      {"two placeholders", "a", "",
       "START_LANDMARK a END_LANDMARK and START_LANDMARK <b>'b'</b> END_LANDMARK",
       "<landmark id='0x1f:0x2a'>a</landmark> and <landmark id='0x1f:0x2a'><b>'b'</b></landmark>"},
      {"no landmark texts", "", "", "At START_LANDMARK x END_LANDMARK",
       "At START_LANDMARK x END_LANDMARK"},
      {"no placeholder", "church", "", "Turn left", "Turn left"},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    ApplyLandmarkPlaceholder(c.landmark, c.second, id, &text);
    EXPECT_EQ(text, c.after) << c.name;
  }
}

TEST(StepMarkupTest, EscapesMapText) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // The literal is split after \x9f because a hexadecimal escape takes all the hex digits that
  // follow, and the "e" would become part of it. The row checks that the bytes of a two-byte
  // character pass through unchanged.
  const Case cases[] = {
      {"a<b>'c'", "a&lt;b&gt;&#39;c&#39;"},
      {"A&B \"x\"", "A&amp;B &quot;x&quot;"},
      {"line\nback\\slash\t", "line\nback\\slash\t"},
      {"Stra\xc3\x9f" "e", "Stra\xc3\x9f" "e"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(EscapeMarkupText(c.text), c.expected) << c.text;
}

TEST(StepMarkupTest, StripsMarkupToPlainText) {
  struct Case {
    const char* text;
    const char* expected;
  };
  // In "a & b &lt;" the first '&' pairs with the only ';', so " b &lt" is taken as an unknown name
  // and dropped, leaving "a ". In "<a<b>c>" the tag runs from the first '<' to the first '>', so
  // "c>" remains. The long decimal number checks that saturation gives one blank instead of a
  // wrapped code point.
  const Case cases[] = {
      {"<step maneuver='TURN'>Turn <b>left</b></step>", "Turn left"},
      {"a &lt;b&gt; &amp; &apos;c&quot;", "a <b> & 'c\""},
      {"&#x41;&#65;&#x10FFFF;", "A" "A" "\xf4\x8f\xbf\xbf"},
      {"&#xe9;", "\xc3\xa9"},
      {"x&#xD800;y&#xDFFF;z", "x y z"},
      {"&#x110000;&#99999999999999999999999;", "  "},
      {"&#;&#x;&#12a;&nbsp;end", "end"},
      {"a & b", "a & b"},
      {"a &; b &lt;", "a &; b &lt;"},
      {"a & b &lt;", "a "},
      {"&amp;lt;", "&lt;"},
      {"no references", "no references"},
      {"<a<b>c>", "c>"},
      {"", ""},
  };
  for (const Case& c : cases) {
    // The function edits in place, so each case works on its own copy and the input is still there
    // for the failure message.
    std::string text = c.text;
    StripMarkupToPlainText(&text);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace zud
