/*
 * Pins down the formatter's rules on small hand-built pieces, readings and addresses, with no real
 * index behind them. Layout cases run through ArrangeLines and are compared as one rendered
 * string, while selection, binding and filtering are called directly on literal input. The tests
 * that make pieces send their feature look-ups to a map-backed store of stub features, whose keys,
 * types and fingerprints differ so that the origin of each number in a piece can be told. The
 * tests share no state; each one that needs a formatter creates its own.
 */
#include "offline/search/results/result_formatter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "offline/search/query/testing/fake_feature.h"

namespace zud {
namespace {

// The parameters come in another order than the fields they fill: type is the last argument but
// the third field, and flag stands before matched and prefix in the piece. In calls the fourth
// argument is therefore prefix, so Text("5", "", false, true) is an unmatched prefix piece.
ResultCandidate Text(std::string text, std::string language = "", bool matched = false,
                     bool prefix = false, bool flag = false, uint32_t type = 0) {
  return {TextPiece{std::move(text), std::move(language), type, 0, flag, matched, prefix, 0}};
}
ResultCandidate Sep(std::string text, int32_t precedence = 0) {
  return {SeparatorPiece{std::move(text), precedence}};
}
// The text and precedence are what the break turns into when it does not end a line: Break(5, ";
// ") between A and B gives "A[; ]B" with one line allowed and "A|B" with two.
ResultCandidate Break(int32_t importance, std::string text = ", ", int32_t precedence = 0) {
  return {LineBreakPiece{importance, std::move(text), precedence}};
}

// The lines as text, pieces joined, lines separated by '|'.
std::string Render(const std::vector<CandidateLine>& lines) {
  // Separators are put in brackets so that a separator with empty text, shown as "[]", can be told
  // from two pieces that meet with nothing between them. No lines at all and a single empty line
  // both render as the empty string.
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "|";
    for (const ResultCandidate& c : lines[i]) {
      if (const auto* t = std::get_if<TextPiece>(&c.value)) out += t->text;
      if (const auto* s = std::get_if<SeparatorPiece>(&c.value)) out += "[" + s->text + "]";
    }
  }
  return out;
}

// Each row isolates one rule. A limit of two lines leaves room for one break: of importances 3 and
// 7 the 7 survives and the 3 falls back to its separator, giving "A[; ]B|C"; of 4 and 4 the first
// survives. Among neighbouring connectors the highest precedence wins and the first of equals
// stays, so 1, 3, 3b leaves "3". When a repeated name collapses, the separators on both sides of
// the lost piece become neighbours and compete in the same way.
TEST(ResultFormatterTest, ArrangesLinesOfEdgeCases) {
  struct Case {
    const char* name;
    std::vector<ResultCandidate> candidates;
    int32_t max_lines;
    // Matters only where neither neighbour of an empty separator has a language: "ja" then gives a
    // blank and "fr" gives ", ". A single Thai neighbour is enough to give a blank in spite of the
    // request for "fr".
    std::string request_language;
    // Written in the notation of Render: "A[; ]B|C" is a first line of A, separator and B, then a
    // second line holding C.
    std::string want;
  } cases[] = {
      {"repeated name collapses",
       {Text("Main St"), Sep(", ", 1), Text("Main St"), Sep(", ", 0), Text("Town")}, 1, "en",
       "Main St[, ]Town"},
      {"matched piece replaces prefix piece and is judged as a prefix piece",
       {Text("5", "", false, true), Sep("-", 2), Text("5", "", true), Sep(" ", 1),
        Text("5", "", true)},
       1, "en", "5[-]5"},
      {"two matched equal pieces stay",
       {Text("A", "", true), Sep("/", 0), Text("A", "", true)}, 1, "en", "A[/]A"},
      {"flagged piece never merged",
       {Text("A", "", false, false, true), Sep("/", 0), Text("A")}, 1, "en", "A[/]A"},
      {"empty text leaves", {Text("A"), Sep("/", 0), Text(""), Sep("+", 0), Text("B")}, 1, "en",
       "A[/]B"},
      {"break of 5 with one line", {Text("A"), Break(5, "; "), Text("B")}, 1, "en", "A[; ]B"},
      {"break of 5 with two lines", {Text("A"), Break(5, "; "), Text("B")}, 2, "en", "A|B"},
      {"breaks 3 and 7", {Text("A"), Break(3, "; "), Text("B"), Break(7, "/ "), Text("C")}, 2,
       "en", "A[; ]B|C"},
      {"breaks 4 and 4", {Text("A"), Break(4, "; "), Text("B"), Break(4, "/ "), Text("C")}, 2,
       "en", "A|B[/ ]C"},
      {"connectors outside the pieces vanish",
       {Sep("<", 9), Break(9), Text("A"), Sep(">", 9), Break(9)}, 2, "en", "A"},
      {"highest precedence kept",
       {Text("A"), Sep("1", 1), Sep("3", 3), Sep("3b", 3), Text("B")}, 1, "en", "A[3]B"},
      {"break takes a better separator",
       {Text("A"), Sep("x", 5), Break(2, "y", 1), Text("B")}, 1, "en", "A[x]B"},
      {"pieces without connector meet", {Text("A"), Text("B")}, 1, "en", "AB"},
      {"zero width space", {Text("A"), Sep("\u200B", 1), Text("B")}, 1, "en", "AB"},
      {"empty separator in Hans", {Text("北京", "zh-Hans"), Sep(""), Text("海淀", "zh-Hans")},
       1, "en", "北京[]海淀"},
      {"empty separator in Arabic", {Text("أ", "ar"), Sep(""), Text("ب", "ar")}, 1, "en",
       "أ[\u060C ]ب"},
      {"Han beside Latin", {Text("北京", "zh"), Sep(""), Text("Road", "en")}, 1, "en",
       "北京[ ]Road"},
      {"Latin beside Han", {Text("Road", "en"), Sep(""), Text("北京", "zh")}, 1, "zh",
       "Road[, ]北京"},
      {"no languages: request language", {Text("A"), Sep(""), Text("B")}, 1, "ja", "A[ ]B"},
      {"no languages, script without entry", {Text("A"), Sep(""), Text("B")}, 1, "fr",
       "A[, ]B"},
      {"one language decides", {Text("A", "th"), Sep(""), Text("B")}, 1, "fr", "A[ ]B"},
      {"minus after Han", {Text("号楼"), Sep("\u2212"), Text("3")}, 1, "en", "号楼[]3"},
      {"minus after four-byte Han", {Text("\U00020000"), Sep("\u2212"), Text("3")}, 1, "en",
       "\U00020000[]3"},
      {"minus after Latin", {Text("B"), Sep("\u2212"), Text("3")}, 1, "en", "B[\u2212]3"},
      {"minus after combining mark", {Text("e\u0301"), Sep("\u2212"), Text("3")}, 1, "en",
       "e\u0301[\u2212]3"},
      {"only connectors", {Sep(", "), Break(3)}, 2, "en", ""},
  };
  auto formatter = ResultFormatter::Create();
  // The minus rows depend on the character before the sign: after Han text U+2212 is emptied,
  // after Latin it stays. U+20000 takes four bytes in UTF-8, so that row fails if only shorter
  // sequences are recognised as Han.
  for (const Case& c : cases) {
    auto lines = formatter->ArrangeLines(c.candidates, c.max_lines, c.request_language);
    // A failed status ends the whole test, as there would be no lines to render; a wrong text only
    // marks its row and the loop goes on.
    ASSERT_TRUE(lines.ok()) << c.name;
    EXPECT_EQ(Render(lines.value()), c.want) << c.name;
  }
}

// Compares the whole piece, since Render shows text alone and would hide a wrong matched or prefix
// flag.
TEST(ResultFormatterTest, SurvivorIsTheOriginalCandidate) {
  auto formatter = ResultFormatter::Create();
  auto lines = formatter->ArrangeLines(
      {Text("5", "", false, true), Sep("-", 2), Text("5", "", true)}, 1, "en");
  ASSERT_TRUE(lines.ok());
  // The two equal pieces merge into one, which leaves "-" with nothing on its right, so it goes as
  // well. The assertion also guards the index used next.
  ASSERT_EQ(lines.value()[0].size(), 1u);
  // The matched piece stands in; the prefix flag set while comparing is not given back.
  EXPECT_EQ(lines.value()[0][0], Text("5", "", true, false));
}

// "zh-TW" names no script, so its row passes only if the likely script of the tag is worked out.
// French has no entry of its own and falls back to ", ".
TEST(ResultFormatterTest, SeparatorForLanguageTags) {
  auto formatter = ResultFormatter::Create();
  const std::map<std::string, std::string> want = {
      {"zh-Hans", ""}, {"zh-Hant", ""}, {"zh-TW", ""},  {"ar", "\u060C "}, {"th", " "},
      {"ja", " "},     {"ko", " "},     {"fr", ", "}, {"", ", "}};
  for (const auto& [tag, separator] : want) {
    EXPECT_EQ(formatter->SeparatorFor(tag), separator) << tag;
  }
}

// 0x215 and 0x2103 begin with the hex digits 21 and count as countries, while 0x2 and 0x22 do not.
// The keep setting changes the outcome only for a matched piece without prefix: 0x2103 is dropped
// with keep false and stays with keep true.
TEST(CandidateRemovalPredicateTest, TruthTable) {
  struct Case {
    uint32_t type;
    bool matched, prefix, keep;
    bool dropped;
  } cases[] = {
      {0x21, false, false, false, true},   {0x21, false, false, true, true},
      {0x215, false, false, true, true},   {0x2103, false, false, false, true},
      {0x21, true, true, false, false},    {0x215, true, true, true, false},
      {0x2103, true, false, false, true},  {0x2103, true, false, true, false},
      {0x2, false, false, false, false},   {0x22, false, false, false, false},
      {0x22, true, false, false, false},
  };
  for (const Case& c : cases) {
    // The predicate stores the address of this row's field and reads it when called; the row
    // outlives it, as the borrowing requires.
    CandidateRemovalPredicate remove(&c.keep);
    // The failure message prints the prefix flag under the word "direct".
    EXPECT_EQ(remove(Text("X", "", c.matched, c.prefix, false, c.type)), c.dropped)
        << std::hex << c.type << " matched " << c.matched << " direct " << c.prefix
        << " keep " << c.keep;
  }
  // A named variable is needed because the predicate takes a pointer. With false, the setting that
  // drops more text pieces, connectors still stay.
  const bool keep = false;
  EXPECT_FALSE(CandidateRemovalPredicate(&keep)(Sep(", ")));
  EXPECT_FALSE(CandidateRemovalPredicate(&keep)(Break(1)));
}

TEST(ResultFormatterTest, FilterCandidatesDropsOwnCountry) {
  auto formatter = ResultFormatter::Create();
  const std::vector<ResultCandidate> pieces = {Text("Paris"), Sep(", "),
                                               Text("France", "", false, false, false, 0x21)};
  // Two pieces remain, Paris and the separator after it: filtering takes out the country alone and
  // leaves the dangling connector to ArrangeLines.
  EXPECT_EQ(formatter->FilterCandidates(pieces, true, "FR", "FR").size(), 2u);
  EXPECT_EQ(formatter->FilterCandidates(pieces, true, "DE", "FR"), pieces);
  EXPECT_EQ(formatter->FilterCandidates(pieces, true, "", ""), std::vector<ResultCandidate>(
                                                                   pieces.begin(), pieces.end() - 1));
  // A matched country shows the effect of keep_matched: with equal regions it stays for true and
  // goes for false, leaving an empty list.
  const std::vector<ResultCandidate> matched = {Text("France", "", true, false, false, 0x21)};
  EXPECT_EQ(formatter->FilterCandidates(matched, true, "FR", "FR"), matched);
  EXPECT_TRUE(formatter->FilterCandidates(matched, false, "FR", "FR").empty());
}

// The fixed "en", 5, 6 and true turn up unchanged in the piece made from a literal, which
// MakeCandidatesFromReferencesAndRanges checks.
FieldValue Literal(std::string text, bool show_unmatched) {
  return FieldValue{FieldValue::Literal{std::move(text), "en", 5, 6, true, show_unmatched}};
}
FieldValue Reference(uint64_t key, uint32_t name, bool show_unmatched) {
  return FieldValue{FieldValue::Reference{key, name, false, show_unmatched}};
}
// A range has no text or key of its own. The piece takes its text from the reading's number_text
// and its feature from the bound term.
FieldValue Range() {
  return FieldValue{FieldValue::Range{true}};
}

TEST(ResultFormatterTest, SelectAddressCountsDocuments) {
  auto formatter = ResultFormatter::Create();
  QueryInterpretation reading;
  // Only documents 7 and 8 can be counted, as the bare term has none. The addresses then score 0,
  // 1 and 2, so index 2 wins.
  reading.terms = {TermMatch::Doc(7, true, "a", false), TermMatch::Category(8, 0),
                   TermMatch::Bare(kRegexpTerm)};
  std::vector<FieldList> addresses(3);
  addresses[0].document_keys = {1, 2};
  addresses[1].document_keys = {7, 9};
  addresses[2].document_keys = {8, 7};
  EXPECT_EQ(formatter->SelectAddress(addresses, reading), 2);
  EXPECT_EQ(formatter->SelectAddress({}, reading), -1);
  // An address that scores 0 is still chosen when nothing beats it; -1 is kept for an empty list.
  EXPECT_EQ(formatter->SelectAddress({addresses[0]}, reading), 0);
}

TEST(ResultFormatterTest, BindChecksTermIndexes) {
  auto formatter = ResultFormatter::Create();
  FieldList address;
  // Only the reference to 9 asks to be shown unmatched. The other three survive only when a term
  // of the reading is bound to them.
  address.values = {Literal("A", false), Reference(7, 0, false), Reference(9, 0, true),
                    Reference(10, 0, false)};
  auto unbound = formatter->BindAddressTerms(address, nullptr);
  ASSERT_TRUE(unbound.ok());
  ASSERT_EQ(unbound.value().size(), 1u);  // only the reference shown unmatched
  EXPECT_FALSE(unbound.value()[0].match.has_value());

  QueryInterpretation related;
  related.kind = kRelatedNumber;
  related.terms = {TermMatch::Doc(7, true, "a", false), TermMatch::Bare(kRelNumTerm)};
  // An index into terms, here the bare REL_NUM term in second place, and the one the literal is
  // bound to.
  related.rel_num_term = 1;
  auto bound = formatter->BindAddressTerms(address, &related);
  ASSERT_TRUE(bound.ok());
  // The literal takes the REL_NUM term, 7 takes its document's term, 9 stays unbound because it is
  // shown unmatched, and 10 is left out.
  ASSERT_EQ(bound.value().size(), 3u);
  EXPECT_EQ(bound.value()[0].match->kind, kRelNumTerm);
  EXPECT_EQ(bound.value()[1].match->docs(), 7u);

  // A special word contributes an empty reading: indexes past its terms fail.
  related.terms.clear();
  // rel_num_term is still 1 while terms is now empty, so the index must be checked before use.
  EXPECT_EQ(formatter->BindAddressTerms(address, &related).canonical_code(), kCodeFailure);
  FieldList range;
  range.values = {Range()};
  QueryInterpretation house;
  house.kind = kHouseNumberRange;
  // The reading has the right kind but no terms, so index 3 is out of range. The two checks below
  // fail for other reasons: a reading of another kind, and no reading.
  house.candidate.range_term = 3;
  EXPECT_EQ(formatter->BindAddressTerms(range, &house).canonical_code(), kCodeFailure);
  EXPECT_EQ(formatter->BindAddressTerms(range, &related).canonical_code(), kCodeFailure);
  EXPECT_EQ(formatter->BindAddressTerms(range, nullptr).canonical_code(), kCodeFailure);
}

class NamedFeature final : public Feature {
 public:
  uint64_t key = 0;
  uint32_t type = 0;
  std::vector<std::pair<std::string, std::string>> names;
  std::vector<NameHit> hits;
  std::string region;

  uint64_t DocumentKey() const override { return key; }
  // A hundred times the key, so a piece that carries 300 shows that it got the fingerprint of
  // feature 3 and not its key.
  uint64_t Fingerprint() const override { return key * 100; }
  uint32_t Type() const override { return type; }
  S2LatLng Location() const override { return S2LatLng(); }
  S2LatLngRect Viewport() const override { return S2LatLngRect(); }
  std::string IdString() const override { return ""; }
  double TermPenalty() const override { return 0.0; }
  // Does not check the index, so callers must stay below OriginalNameCount().
  std::pair<std::string, std::string> OriginalName(int index) const override {
    return names[index];
  }
  int OriginalNameCount() const override { return static_cast<int>(names.size()); }
  // Returns the preset hits whatever the query is, so a test decides by itself which names match.
  StatusOr<std::vector<NameHit>> MatchNames(const NameQuery&) const override { return hits; }
  std::vector<NumberRangeRecord> NumberRanges() const override { return {}; }
  ConflatedAddressMap ConflatedAddresses() const override { return {}; }
  std::unique_ptr<S2Polyline> Polyline() const override { return nullptr; }
  PlaceSheetRecord PlaceSheet() const override { return {}; }
  std::vector<AccessPoint> AccessPoints() const override { return {}; }
  std::string Text14() const override { return region; }
};

struct Store {
  std::map<uint64_t, std::shared_ptr<NamedFeature>> features;
  // The returned function captures this store by pointer, so the store must stay alive and in
  // place while look-ups run. Features added later are found too.
  FeatureLookup Lookup() {
    return [this](uint64_t key) -> StatusOr<std::shared_ptr<const Feature>> {
      auto found = features.find(key);
      if (found == features.end()) return Status(kCodeNotFound, 0);
      return std::shared_ptr<const Feature>(found->second);
    };
  }
  // Returns the stored feature so that a test can go on to set its hits. Adding the same key again
  // replaces the earlier feature, and a reference to that one must no longer be used.
  NamedFeature& Add(uint64_t key, uint32_t type, std::vector<std::string> names,
                    std::string region = "") {
    auto feature = std::make_shared<NamedFeature>();
    feature->key = key;
    feature->type = type;
    for (auto& name : names) feature->names.emplace_back(name, "xx");
    feature->region = std::move(region);
    features[key] = feature;
    return *feature;
  }
};

TEST(ResultFormatterTest, MakeCandidatesFromReferencesAndRanges) {
  auto formatter = ResultFormatter::Create();
  Store store;
  // Hit 1 is listed first, so taking the first entry would yield "Hauptstr"; the smallest index,
  // 0, yields "Main St".
  store.Add(1, 0x91, {"Main St", "Hauptstr"}).hits = {{1, 1.0f}, {0, 2.0f}};
  store.Add(2, 0x21, {"France"}, "FR");
  store.Add(3, 0x9, {"Range street"});

  QueryInterpretation house;
  house.kind = kHouseNumberRange;
  house.terms = {TermMatch::Range(3, 12, false), TermMatch::Doc(1, true, "haupt", true)};
  house.candidate.number_text = "12";
  // One term for each way to a piece: a bound range, a bound reference, an unbound reference and
  // an unbound literal.
  std::vector<BoundAddressTerm> terms = {
      {Range(), house.terms[0]},
      {Reference(1, 2, false), house.terms[1]},
      {Reference(2, 0, true), std::nullopt},
      {Literal("x", false), std::nullopt}};
  auto made = formatter->MakeCandidates(terms, &house, store.Lookup(), false);
  ASSERT_TRUE(made.ok());
  const auto& pieces = made.value().candidates;
  ASSERT_EQ(pieces.size(), 4u);
  // "12" is the reading's number_text, while type 9 and fingerprint 300 come from feature 3, the
  // document of the bound range term.
  EXPECT_EQ(pieces[0], (ResultCandidate{TextPiece{"12", "", 9, 22, true, true, true, 300}}));
  // value2 (2) is not among the hits: the smallest hit index names the street.
  EXPECT_EQ(pieces[1], (ResultCandidate{TextPiece{"Main St", "xx", 0x91, 22, false, true, true,
                                                  100}}));
  // Without a bound term the reference's own name index, 0, is used, and the piece is neither
  // matched nor prefix.
  EXPECT_EQ(pieces[2], (ResultCandidate{TextPiece{"France", "xx", 0x21, 17, false, false,
                                                  false, 200}}));
  EXPECT_EQ(pieces[3], (ResultCandidate{TextPiece{"x", "en", 5, 6, true, false, false, 0}}));
  EXPECT_EQ(made.value().address_region, "FR");

  // As an alternative the reference's own index is used: 2 is past the names.
  EXPECT_EQ(formatter->MakeCandidates(terms, &house, store.Lookup(), true).canonical_code(),
            kCodeFailure);
  // A failed fetch passes its status on.
  EXPECT_EQ(formatter
                ->MakeCandidates({{Reference(42, 0, true), std::nullopt}}, nullptr,
                                 store.Lookup(), false)
                .canonical_code(),
            kCodeNotFound);
  // A range without a bound term fails.
  EXPECT_EQ(formatter->MakeCandidates({{Range(), std::nullopt}}, &house, store.Lookup(), false)
                .canonical_code(),
            kCodeFailure);
}

// Type 0x215 counts as a country just like 0x21. The third country checks that the region, once
// ambiguous, is not filled again by a later one.
TEST(ResultFormatterTest, TwoCountriesLeaveNoAddressRegion) {
  auto formatter = ResultFormatter::Create();
  Store store;
  store.Add(2, 0x21, {"France"}, "FR");
  store.Add(4, 0x215, {"Other"}, "DE");
  store.Add(5, 0x21, {"Third"}, "IT");
  auto made = formatter->MakeCandidates(
      {{Reference(2, 0, true), std::nullopt}, {Reference(4, 0, true), std::nullopt},
       {Reference(5, 0, true), std::nullopt}},
      nullptr, store.Lookup(), false);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(made.value().address_region, "");
  // So no country piece goes, even for a request from one of them.
  EXPECT_EQ(formatter->FilterCandidates(made.value().candidates, true, "FR",
                                        made.value().address_region).size(), 3u);
}

}  // namespace
}  // namespace zud
