/*
 * Builds small fake routes out of segments with chosen lengths, toll values and note kinds, runs
 * the step note code over them and compares the markup and notices that come out. FakePath owns
 * the FakeSegments, each of which hands out TollCursors as its notes, and the fixture ties one
 * path and an English localizer to a NoteContext. AddStepNotes is called once per step and records
 * what it met in that context; AddRouteNotices reads the record, so the steps have to be added
 * before notices are asked for. The last tests call the name scoring, border record and length
 * helpers directly.
 */
#include "offline/routing/describer/step_notes.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/testing/test_catalogs.h"
#include "offline/routing/describer/travel_phrases.h"

namespace zud {
namespace {

constexpr int32_t kTollNoteKind = 4;

// A cursor over at most one toll note.
class TollCursor : public NoteCursor {
 public:
  TollCursor() : done_(false) {}
  // A negative toll gives a cursor that is done from the start, which is how -1 comes to mean a
  // segment without a toll note. Toll 0 is a real note.
  explicit TollCursor(int toll) : done_(toll < 0) {
    toll_.set_toll(static_cast<corvid::TollValue>(toll));
  }
  bool Done() override { return done_; }
  void Next() override { done_ = true; }
  int32_t NoteType() override { return kTollNoteKind; }
  int32_t ConstantValue() override { return 0; }
  const void* PositionObject() override { return nullptr; }
  uint64_t Id() override { return 0; }
  uint64_t IdAt(uint32_t) override { return 0; }
  const corvid::PDataName& Name() override { return name_; }
  const corvid::PDataSign& Sign() override { return sign_; }
  const corvid::BorderLocationName& BorderLocationName() override { return border_; }
  const corvid::PDataName& SecondName() override { return second_name_; }
  const RepeatedPtrField<corvid::ManeuverAttributes>& ManeuverAttributes() override {
    return attributes_;
  }
  const corvid::PDataToll& Toll() override { return toll_; }
  // Shares name_ with Name(), so a test that sets name_ cannot tell which of the two was read.
  const corvid::PDataName& ThirdName() override { return name_; }

 public:
  // Public so that FakeSegment can reset done_ after copying a prepared cursor, and tests can fill
  // in the names.
  bool done_;
  corvid::PDataToll toll_;
  corvid::PDataName name_;
  corvid::PDataName second_name_;
  corvid::PDataSign sign_;
  corvid::BorderLocationName border_;
  RepeatedPtrField<corvid::ManeuverAttributes> attributes_;
};

// A segment of a given length with a toll type (-1 none) and some note kinds.
struct FakeSegment : public RoadSegmentHandle {
  float length = 100.0f;
  int toll = -1;
  std::vector<int32_t> kinds;
  // Null by default, which makes both kinds report no note. Holding a unique_ptr also means a
  // segment can be moved but not copied.
  std::unique_ptr<TollCursor> other;  // the cursor of note kinds 3 and 7
  std::unique_ptr<NoteCursor> NewNoteCursor(int32_t number) override {
    if (number == 3 || number == 7) {
      // Each call returns a fresh copy, so walking one cursor to its end leaves the prepared one
      // unread for the next call.
      auto cursor = std::make_unique<TollCursor>();
      if (other != nullptr) *cursor = *other;
      // The assignment above also copied the prepared cursor's end state, so it is set again here:
      // one note if a cursor was prepared, none otherwise.
      cursor->done_ = other == nullptr;
      return cursor;
    }
    // Any other kind gives a finished cursor, even when it is listed in kinds; such kinds show up
    // through HasNoteOfKind alone.
    return std::make_unique<TollCursor>(number == kTollNoteKind ? toll : -1);
  }
  // For the toll kind the toll field decides and kinds is not consulted. Kinds 3 and 7 are found
  // here only when listed in kinds, even if other is set.
  bool HasNoteOfKind(int32_t number) override {
    if (number == kTollNoteKind) return toll >= 0;
    for (int32_t k : kinds) {
      if (k == number) return true;
    }
    return false;
  }
  float GetLengthMeters() override { return length; }
  // The same code for every segment; BorderRecordHelpers expects it in the record filled from one.
  std::string GetCountryCode() override { return "BE"; }
};

class FakePath : public ExpandedPath {
 public:
  // The returned reference holds only until the next Add, because the vector may move its segments
  // as it grows. The defaults describe a segment with no toll and no notes.
  FakeSegment& Add(float length, int toll = -1, std::vector<int32_t> kinds = {}) {
    segments_.emplace_back();
    segments_.back().length = length;
    segments_.back().toll = toll;
    segments_.back().kinds = std::move(kinds);
    return segments_.back();
  }
  // There is no range check, so callers must stay within [0, Size()). RouteLengthBetween is tried
  // with -5 and 99 and has to clamp them before it gets here.
  RoadSegmentHandle& At(int32_t i) override { return segments_[static_cast<size_t>(i)]; }
  int32_t Size() const override { return static_cast<int32_t>(segments_.size()); }

 private:
  std::vector<FakeSegment> segments_;
};

corvid::PDataName Name(const std::string& text, const std::string& language, uint32_t flags) {
  corvid::PDataName name;
  name.set_text(text);
  name.set_language(language);
  name.set_name_flags(flags);
  return name;
}

// The country becomes a primary name and the region a secondary one, both English with flag 1. An
// empty region adds no secondary name at all, rather than an empty one.
BorderRecord Country(const std::string& code, const std::string& name,
                     const std::string& region = "") {
  BorderRecord record;
  record.country_code = code;
  *record.names.add_name() = Name(name, "en", 1);
  if (!region.empty()) *record.names.add_secondary_name() = Name(region, "en", 1);
  return record;
}

// Leaves the country code and the primary names empty, so the region is all that can be reported
// from it.
BorderRecord Region(const std::string& region) {
  BorderRecord record;
  *record.names.add_secondary_name() = Name(region, "en", 1);
  return record;
}

// Joins the notes in stored order, so the expected strings check order as well as content. A null
// notes vector and an empty one both give an empty string; a test that cares about the difference
// has to look at notes itself.
std::string Markup(const StepPhrase& phrase) {
  std::string out;
  if (phrase.notes == nullptr) return out;
  for (const StepNote& note : *phrase.notes) AppendStepNoteMarkup(note, &out);
  return out;
}

// Puts the kind before the text, as in "5:This route includes a ferry." Each call starts from an
// empty list and reads the context as it is then, so a test can change a field and ask again.
std::vector<std::string> NoticeTexts(NoteContext* context) {
  std::vector<RouteNotice> notices;
  AddRouteNotices(context, &notices);
  std::vector<std::string> texts;
  for (const RouteNotice& notice : notices) {
    texts.push_back(std::to_string(notice.kind) + ":" + notice.text);
  }
  return texts;
}

class StepNotesTest : public ::testing::Test {
 protected:
  // The context points at the fixture's own members, so segments added to path_ later are seen
  // through it.
  StepNotesTest() {
    context_.path = &path_;
    context_.localizer = &english_;
  }
  // The step covers the half-open range [first, end) with its main segment at the start. Borders,
  // the crossing flag and the part before the step keep their defaults until a test sets them.
  StepNoteInput Step(int32_t first, int32_t end) {
    StepNoteInput step;
    step.first_segment = first;
    step.end_segment = end;
    step.main_segment = first;
    return step;
  }

  // Declared ahead of context_, which points at both, so they are destroyed after it.
  Localizer english_;
  FakePath path_;
  NoteContext context_;
};

TEST_F(StepNotesTest, NotesAreOrderedByTypeKeepingInsertionOrder) {
  ArrivalPhrase phrase(&english_, SignSet());
  AddStepNote(&phrase, kStepNoteCountryBorder, true, 0, "a");
  AddStepNote(&phrase, kStepNoteToll, true, 0, "b");
  AddStepNote(&phrase, kStepNoteCountryBorder, false, 0, "c");
  // The type decides the order and insertion settles ties: b went in second but leads as a toll
  // note, while a and c share a type and stay in order. The false given for c leaves out the
  // important attribute.
  EXPECT_EQ(Markup(phrase),
            "<note type='TOLL' important='1'>b</note>"
            "<note type='COUNTRY_BORDER' important='1'>a</note>"
            "<note type='COUNTRY_BORDER'>c</note>");
}

TEST_F(StepNotesTest, TollsAndTravelIndices) {
  // Toll value 0 counts as tolled, so segments 0, 1, 3 and 5 have tolls and 2 and 4 have none.
  path_.Add(100, 0);
  path_.Add(100, 0);
  path_.Add(100, -1);
  path_.Add(100, 0);
  path_.Add(100, -1);
  path_.Add(100, 0, {kNoteKindFerry});
  ArrivalPhrase all(&english_, SignSet());
  AddStepNotes(&context_, Step(0, 2), &all);
  EXPECT_EQ(Markup(all), "<note type='TOLL' important='1'>Toll road</note>");
  ArrivalPhrase some(&english_, SignSet());
  // Must be set before AddStepNotes, which turns it into the side note expected below.
  some.destination_side = kTurnSideRight;
  // Segment 2 is free and segment 3 tolled, hence the partial wording.
  AddStepNotes(&context_, Step(2, 4), &some);
  EXPECT_EQ(Markup(some),
            "<note type='PARTIAL_TOLL' important='1'>Partial toll road</note>"
            "<note type='SIDE_OF_ROAD' side='RIGHT'>Destination will be on the right</note>");
  ArrivalPhrase none(&english_, SignSet());
  AddStepNotes(&context_, Step(4, 5), &none);
  // A step with nothing to say does not even get a vector, so readers of notes must test it for
  // null, as StepMarkup does.
  EXPECT_EQ(none.notes, nullptr);
  // Still the index from the first step; the toll at segment 3 in the second step did not replace
  // it.
  EXPECT_EQ(context_.first_toll, 0);
  // The ferry step is tolled but does not move the first toll.
  context_.first_toll = kNoSegmentIndex;
  ArrivalPhrase ferry(&english_, SignSet());
  AddStepNotes(&context_, Step(5, 6), &ferry);
  EXPECT_EQ(context_.first_ferry, 5);
  EXPECT_EQ(context_.first_toll, kNoSegmentIndex);
  EXPECT_EQ(NoticeTexts(&context_), (std::vector<std::string>{"5:This route includes a ferry."}));
  // With a toll recorded by hand, the suppression flag alone decides whether the toll notice
  // appears. The ferry notice stays either way and comes first.
  context_.first_toll = 3;
  context_.toll_notice_suppressed = true;
  EXPECT_EQ(NoticeTexts(&context_), (std::vector<std::string>{"5:This route includes a ferry."}));
  context_.toll_notice_suppressed = false;
  EXPECT_EQ(NoticeTexts(&context_), (std::vector<std::string>{"5:This route includes a ferry.",
                                                              "7:This route has tolls."}));
}

TEST_F(StepNotesTest, RestrictedRuns) {
  const int R = kNoteKindRestricted;
  struct Case {
    const char* name;
    std::vector<std::pair<float, bool>> segments;  // length, restricted
    std::vector<std::pair<int32_t, int32_t>> steps;
    bool notice;
  };
  // A restricted run touching an end of the route gives no notice at 150 m but does at 250 m,
  // while a run in the middle counts even at 10 m. Lengths add up over adjoining segments, also
  // across steps: 100 + 150 m split over the steps (0, 1) and (1, 3) is one run of 250 m.
  const Case cases[] = {
      {"first 150 m", {{100, true}, {50, true}, {500, false}}, {{0, 2}, {2, 3}}, false},
      {"first 250 m", {{100, true}, {150, true}, {500, false}}, {{0, 1}, {1, 3}}, true},
      {"last 150 m", {{500, false}, {100, true}, {50, true}}, {{0, 3}}, false},
      {"both ends", {{100, true}, {500, false}, {100, true}}, {{0, 3}}, false},
      {"middle", {{500, false}, {10, true}, {500, false}}, {{0, 3}}, true},
      {"three runs",
       {{10, true}, {500, false}, {10, true}, {500, false}, {10, true}},
       {{0, 5}},
       true},
  };
  for (const Case& c : cases) {
    // Path and context are new for each case, because the context carries its runs from step to
    // step and would mix the cases.
    FakePath path;
    for (const auto& [length, restricted] : c.segments) {
      path.Add(length, -1, restricted ? std::vector<int32_t>{R} : std::vector<int32_t>{});
    }
    NoteContext context;
    context.path = &path;
    // The steps go into one context in route order, so that a run can continue from one step into
    // the next.
    for (const auto& [first, end] : c.steps) {
      ArrivalPhrase phrase(&english_, SignSet());
      AddStepNotes(&context, Step(first, end), &phrase);
    }
    std::vector<RouteNotice> notices;
    AddRouteNotices(&context, &notices);
    // No case has a toll, ferry or border, so the count alone tells whether the restricted notice
    // was given.
    EXPECT_EQ(notices.size(), c.notice ? 1u : 0u) << c.name;
  }
}

TEST_F(StepNotesTest, RestrictedStepNotes) {
  const int R = kNoteKindRestricted;
  path_.Add(100, -1, {R});
  path_.Add(100, -1, {R});
  path_.Add(100, -1, {});
  path_.Add(100, -1, {R});
  ArrivalPhrase whole(&english_, SignSet());
  AddStepNotes(&context_, Step(0, 2), &whole);
  EXPECT_EQ(Markup(whole), "<note type='PRIVATE' important='1'>Restricted usage road</note>");
  ArrivalPhrase partial(&english_, SignSet());
  // Step() makes segment 2, the unrestricted one, the main segment, so it counts here and the note
  // is partial.
  AddStepNotes(&context_, Step(2, 4), &partial);
  EXPECT_EQ(Markup(partial),
            "<note type='PARTIAL_PRIVATE' important='1'>Partial restricted usage road</note>");
  // A step whose unrestricted segment lies before its main segment is wholly restricted.
  ArrivalPhrase before(&english_, SignSet());
  StepNoteInput step = Step(2, 4);
  step.main_segment = 3;
  AddStepNotes(&context_, step, &before);
  EXPECT_EQ(Markup(before), "<note type='PRIVATE' important='1'>Restricted usage road</note>");
}

TEST_F(StepNotesTest, CountriesAndRegions) {
  // One segment is enough, since the crossings come in through step.borders and not from the path.
  path_.Add(100);
  struct Case {
    const char* name;
    std::vector<BorderRecord> crossings;  // one step each
    bool uncertain;
    std::vector<std::string> notes;
    std::string notice;
  };
  // Each case starts in FR, so the last country entered is where the route ends and those before
  // it are passed through. One country passed is named, as Belgium between FR and NL; two give the
  // wording for multiple countries, as Belgium and Luxembourg on the way to DE; none gives the
  // plain border wording. With uncertain borders the step notes disappear and the notice turns
  // vague.
  const Case cases[] = {
      {"through Belgium",
       {Country("BE", "Belgium"), Country("NL", "Netherlands")},
       false,
       {"<note type='COUNTRY_BORDER' important='1'>Entering Belgium</note>",
        "<note type='COUNTRY_BORDER' important='1'>Entering the Netherlands</note>"},
       "2:This route crosses through Belgium."},
      {"into Germany",
       {Country("DE", "Germany")},
       false,
       {"<note type='COUNTRY_BORDER' important='1'>Entering Germany</note>"},
       "2:This route crosses a country border."},
      {"two and back",
       {Country("DE", "Germany"), Country("FR", "France")},
       false,
       {"<note type='COUNTRY_BORDER' important='1'>Entering Germany</note>",
        "<note type='COUNTRY_BORDER' important='1'>Entering France</note>"},
       "2:This route crosses through Germany."},
      {"three countries",
       {Country("BE", "Belgium"), Country("LU", "Luxembourg"), Country("DE", "Germany")},
       false,
       {"<note type='COUNTRY_BORDER' important='1'>Entering Belgium</note>",
        "<note type='COUNTRY_BORDER' important='1'>Entering Luxembourg</note>",
        "<note type='COUNTRY_BORDER' important='1'>Entering Germany</note>"},
       "2:This route crosses through multiple countries."},
      {"uncertain",
       {Country("BE", "Belgium"), Country("NL", "Netherlands")},
       true,
       {"", ""},
       "2:This route may cross country borders."},
      {"with region",
       {Country("US", "United States", "Texas")},
       false,
       {"<note type='COUNTRY_BORDER' important='1'>Entering the United States of America "
        "(Texas)</note>"},
       "2:This route crosses a country border."},
  };
  for (const Case& c : cases) {
    // Crossings gather in the context over the steps of a case, so each case needs its own, with
    // the start country set before the first step.
    NoteContext context;
    context.path = &path_;
    context.localizer = &english_;
    context.start_country = "FR";
    context.current_country = "FR";
    context.borders_uncertain = c.uncertain;
    for (size_t i = 0; i < c.crossings.size(); ++i) {
      StepNoteInput step = Step(0, 1);
      // One crossing per step, so that the markup of step i can be compared with note i.
      step.borders = {c.crossings[i]};
      step.crosses_country_border = true;
      ArrivalPhrase phrase(&english_, SignSet());
      AddStepNotes(&context, step, &phrase);
      EXPECT_EQ(Markup(phrase), c.notes[i]) << c.name << " " << i;
    }
    EXPECT_EQ(NoticeTexts(&context), (std::vector<std::string>{c.notice})) << c.name;
  }

  // Regions: passed and entered in one step, the country's record last.
  ArrivalPhrase phrase(&english_, SignSet());
  StepNoteInput step = Step(0, 1);
  // The last region, Wallonia, is the one entered; those before it are passed through and share
  // one note. The angle brackets in the second name check that names are escaped in the markup.
  step.borders = {Region("Flanders"), Region("Brussels <Capital>"), Region("Wallonia"),
                  Country("LU", "Luxembourg")};
  step.crosses_country_border = true;
  AddStepNotes(&context_, step, &phrase);
  EXPECT_EQ(Markup(phrase),
            "<note type='PROVINCE_BORDER'>Passing through Flanders, Brussels &lt;Capital&gt;</note>"
            "<note type='PROVINCE_BORDER'>Entering Wallonia</note>"
            "<note type='COUNTRY_BORDER' important='1'>Entering Luxembourg</note>");
  ArrivalPhrase entered(&english_, SignSet());
  // A single region has none before it to pass through, so only the entering note is left.
  step.borders = {Region("Limburg")};
  step.crosses_country_border = false;
  AddStepNotes(&context_, step, &entered);
  EXPECT_EQ(Markup(entered), "<note type='PROVINCE_BORDER'>Entering Limburg</note>");
  // No crossings at all: no notice.
  NoteContext quiet;
  quiet.path = &path_;
  EXPECT_TRUE(NoticeTexts(&quiet).empty());
}

TEST_F(StepNotesTest, GermanPrepositions) {
  // An entry is the message number, a space, the text and a closing zero byte. The zero is
  // appended as a char because one written inside the literal would end the string there.
  const std::string catalog = std::string("47 Willkommen in %1$s") + '\0';
  const std::unique_ptr<Localizer> german = TestCatalogLocalizer("de", "DE", catalog);
  path_.Add(100);
  context_.localizer = german.get();
  context_.language = "de";
  BorderRecord record;
  record.country_code = "NL";
  *record.names.add_name() = Name("Niederlande", "de", 1);
  StepNoteInput step = Step(0, 1);
  step.borders = {record};
  step.crosses_country_border = true;
  ArrivalPhrase phrase(german.get(), SignSet());
  AddStepNotes(&context_, step, &phrase);
  // The catalog text has a bare placeholder after "in", so the article and the ending in "den
  // Niederlanden" are supplied by the code under test and not by the message.
  EXPECT_EQ(Markup(phrase),
            "<note type='COUNTRY_BORDER' important='1'>Willkommen in den Niederlanden</note>");
}

TEST_F(StepNotesTest, LocalizedBorderNameScores) {
  struct Case {
    const char* name;
    std::vector<corvid::PDataName> names;
    std::string expected;
  };
  corvid::PDataName with_field_6 = Name("Field one", "en", 1);
  with_field_6.set_field_6("Field six");
  // The highest score wins and a tie keeps the earlier name, so D stays ahead of E at 4 each. A
  // name in another language with flag 0x200 has the lowest score, 1, yet it is returned when
  // there is no other.
  const Case cases[] = {
      {"empty", {}, ""},
      {"first at score 1 kept against nothing better", {Name("A", "fr", 0x200)}, "A"},
      {"other language scores 2", {Name("A", "fr", 0x200), Name("B", "de", 0)}, "B"},
      {"own language 3 beats 2", {Name("B", "de", 0), Name("C", "en", 0)}, "C"},
      {"own language with bit 1 scores 4",
       {Name("C", "en", 0), Name("D", "en", 1), Name("E", "en", 1)},
       "D"},
      {"hidden other language skipped", {Name("A", "fr", 0), Name("H", "de", 0x200)}, "A"},
      {"field 6 before field 1", {with_field_6}, "Field six"},
      {"United States", {Name("United States", "en", 1)}, "United States of America"},
  };
  for (const Case& c : cases) {
    std::vector<const corvid::PDataName*> list;
    for (const corvid::PDataName& n : c.names) list.push_back(&n);
    EXPECT_EQ(LocalizedBorderName(&english_, list), c.expected) << c.name;
  }
  const std::string catalog = std::string("47 Willkommen in %1$s") + '\0';
  const std::unique_ptr<Localizer> german = TestCatalogLocalizer("de", "DE", catalog);
  corvid::PDataName us = Name("United States", "en", 1);
  // The longer "United States of America" is expected with the English localizer; with the German
  // one the name comes back as stored.
  EXPECT_EQ(LocalizedBorderName(german.get(), {&us}), "United States");
}

TEST_F(StepNotesTest, TollZoneBoundaries) {
  // Toll value 1 leads to zone crossing notes here, where value 0 in TollsAndTravelIndices leads
  // to toll road notes.
  path_.Add(470.0f);    // 0: the part before the step, 500 m
  path_.Add(30.0f, 1);  // 1: enters the zone 30 m before the part's end
  path_.Add(100.0f, 1);
  path_.Add(300.0f);  // 3: a step leaving the zone at once, entering it 300 m in
  path_.Add(200.0f, 1);
  path_.Add(200.0f, 1);
  std::vector<int32_t> asked;
  // Notes which segment it is asked about and reports no cross road, so the note has to fall back
  // on a distance.
  context_.choose_cross_road = [&](int32_t index, RoadNameSet*) {
    asked.push_back(index);
    return false;
  };
  ArrivalPhrase after_part(&english_, SignSet());
  StepNoteInput step = Step(2, 3);
  // The part before is [0, 2), 470 + 30 = 500 m. Its toll begins 30 m before its end, and the
  // crossing is told at the start of this step, without a distance.
  step.previous_first = 0;
  step.previous_end = 2;
  AddStepNotes(&context_, step, &after_part);
  ASSERT_NE(after_part.notes, nullptr);
  ASSERT_EQ(after_part.notes->size(), 1u);
  EXPECT_EQ((*after_part.notes)[0].type, kStepNoteTollZoneCrossing);
  EXPECT_EQ((*after_part.notes)[0].text, "Entering toll zone");
  // The index is 0, the first segment of the part before, not 1, where the toll begins.
  EXPECT_EQ(context_.first_toll, 0);
  EXPECT_TRUE(asked.empty());

  ArrivalPhrase inside(&english_, SignSet());
  AddStepNotes(&context_, Step(3, 6), &inside);
  ASSERT_NE(inside.notes, nullptr);
  ASSERT_EQ(inside.notes->size(), 2u);
  EXPECT_EQ((*inside.notes)[0].text, "Leaving toll zone");
  EXPECT_EQ((*inside.notes)[1].text,
            "Entering toll zone in <distance meters='300'>300.000000&#160;m</distance>");
  // Only segment 3 is asked about, the last one before the zone starts again at segment 4. Its 300
  // m are the distance in the note above.
  EXPECT_EQ(asked, std::vector<int32_t>{3});
}

TEST_F(StepNotesTest, BorderRecordHelpers) {
  FakeSegment plain;
  BorderRecord record = Country("FR", "France");
  // Without a border note the call returns false and leaves the record as it was.
  EXPECT_FALSE(FillBorderRecord(plain, &record));
  EXPECT_EQ(record.country_code, "FR");
  EXPECT_EQ(SegmentFeatureName(plain), "");

  FakeSegment border;
  // One prepared cursor answers for both kind 3 and kind 7, so the border name and the feature
  // names sit in the same object.
  border.other = std::make_unique<TollCursor>();
  *border.other->border_.add_name() = Name("Belgium", "en", 1);
  // An empty first name makes SegmentFeatureName fall back on the second, Bridge; once the first
  // is set to Tunnel below, it takes precedence.
  border.other->name_.set_text("");
  border.other->second_name_.set_text("Bridge");
  // The record still holds France, so this also checks that the old code and name are replaced and
  // not added to.
  ASSERT_TRUE(FillBorderRecord(border, &record));
  EXPECT_EQ(record.country_code, "BE");
  EXPECT_EQ(LocalizedBorderNameOf(&english_, record.names.name()), "Belgium");
  EXPECT_EQ(SegmentFeatureName(border), "Bridge");
  border.other->name_.set_text("Tunnel");
  EXPECT_EQ(SegmentFeatureName(border), "Tunnel");

  // Same names: kept unless the source is marked changed.
  BorderRecord current = Country("BE", "Belgium", "Flanders");
  BorderRecord source = Country("BE", "Belgium", "Wallonia");
  UpdateBorderRecord(source, &current);
  EXPECT_EQ(LocalizedBorderNameOf(&english_, current.names.secondary_name()), "Flanders");
  source.changed = true;
  UpdateBorderRecord(source, &current);
  EXPECT_EQ(LocalizedBorderNameOf(&english_, current.names.secondary_name()), "Wallonia");
  // Another country replaces the record even though its changed flag is not set.
  UpdateBorderRecord(Country("NL", "Netherlands"), &current);
  EXPECT_EQ(current.country_code, "NL");
}

TEST_F(StepNotesTest, RouteLengthBetween) {
  path_.Add(100.0f);
  path_.Add(33.3f);
  path_.Add(200.0f);
  // The route starts a quarter into the first segment and ends halfway along the last, which
  // leaves 100 * 0.75 = 75 m and 200 * 0.5 = 100 m of them. The 33.3 m between count as 33.
  path_.set_fractions(0.25, 0.5);
  EXPECT_EQ(RouteLengthBetween(path_, 0, 3), 75 + 33 + 100);
  EXPECT_EQ(RouteLengthBetween(path_, 1, 2), 33);
  EXPECT_EQ(RouteLengthBetween(path_, 2, 2), 0);
  // Indexes outside the path are clamped to it, which gives the same 75 + 33 + 100 = 208 as the
  // full range.
  EXPECT_EQ(RouteLengthBetween(path_, -5, 99), 208);
}

}  // namespace
}  // namespace zud
