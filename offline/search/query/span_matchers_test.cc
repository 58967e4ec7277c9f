/*
 * Runs the matchers, the street grammar and the restrict helpers against small hand-filled indexes
 * and dictionaries, with document numbers chosen so that results can be worked out by hand. A
 * typical test fills a table source, puts a lookup cache over it, matches a list of tokens and
 * compares labels, walked documents, scores and readings. The cursor is simulated by giving the
 * last token a typed part. Where a source behind a cache is changed after a lookup, the test goes
 * on with a text or a cache that has not been asked before.
 */
#include "offline/search/query/span_matchers.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/query/composite_terms.h"
#include "offline/search/query/restrict_helpers.h"
#include "offline/search/query/street_grammar.h"
#include "offline/search/query/testing/table_term_source.h"
#include "offline/search/testing/term_dictionary_writer.h"
#include "proto/search/word_constraints.pb.h"

namespace zud {
namespace {

using lumo_zud_offline::search::SpecialWordConstraintSetProto;
using lumo_zud_offline::search::StopwordConstraintSetProto;

// Tokens of `texts`; the last one carries `prefix` as its typed part.
std::vector<QueryToken> Tokens(const std::vector<std::string>& texts,
                               const std::string& prefix = "") {
  std::vector<QueryToken> tokens;
  for (const std::string& t : texts) tokens.push_back(QueryToken{0, 0, t, ""});
  // Without a typed part the tokens play a span away from the cursor, so one matcher can be tried
  // in both situations.
  if (!tokens.empty()) tokens.back().prefix = prefix;
  return tokens;
}

// The span only points at the tokens. A temporary from Tokens therefore works as long as the span
// is used within the same full expression, as in matcher.Match(All(Tokens(...))).
TokenSpan All(const std::vector<QueryToken>& tokens) {
  return TokenSpan{&tokens, 0, static_cast<int32_t>(tokens.size())};
}

// Walks from the node's current position and uses it up, so a score has to be read before the node
// is passed in.
std::vector<uint64_t> Walk(std::unique_ptr<QueryNode> node) {
  std::vector<uint64_t> docs;
  for (; !node->done(); node->Next()) docs.push_back(node->doc());
  return docs;
}

// Every reading of `doc`, each as its records' texts joined by blanks.
std::vector<std::string> Readings(QueryTerm* term, uint64_t doc) {
  // An empty result means that the document has no reading, while a result holding one empty
  // string means one reading without records. The tests rely on telling the two apart.
  auto readings = term->Interpretations(doc);
  EXPECT_TRUE(readings.ok());
  std::vector<std::string> texts;
  if (!readings.ok()) return texts;
  for (const TermMatchList& list : readings.value()) {
    std::string text;
    for (const TermMatch& m : list) text += (text.empty() ? "" : " ") + m.DebugString();
    texts.push_back(text);
  }
  return texts;
}

QueryTermList MatchOk(SpanMatcher* matcher, const std::vector<QueryToken>& tokens) {
  // EXPECT and not ASSERT, because ASSERT needs a function returning void. A failed match is
  // reported and then looks like an empty list to the caller.
  auto terms = matcher->Match(All(tokens));
  EXPECT_TRUE(terms.ok());
  return terms.ok() ? std::move(terms.value()) : QueryTermList();
}

std::vector<std::string> Labels(const QueryTermList& terms) {
  std::vector<std::string> labels;
  for (const auto& t : terms) labels.push_back(t->DebugString());
  return labels;
}

TEST(IndexTermMatcherTest, ModesReadTheirDocuments) {
  TableTermSource source;
  source.Add("geo", "elm", PayloadDoc{3, 0.25f, true, {}});
  source.Add("cat", "cafe", PayloadDoc{4, 1.5f, true, {}});
  // The document has 2 in its high half, so the related ids 8 and 9 must come back as 0:2:8 and
  // 0:2:9, not as 0:0:8 and 0:0:9.
  source.Add("rel_geo", "elm", PayloadDoc{(uint64_t{2} << 32) | 5, 0.0f, false, {8, 9}});
  source.Add("rel_num", "12", 6);
  TermLookupCache cache(&source);
  struct Case {
    const char* field;
    IndexTermMode mode;
    const char* text;
    uint64_t doc;
    std::vector<std::string> readings;
    double score;
  };
  // The star marks a direct record, so the related documents print without it. The last two modes
  // score 0.0 because their nodes are not wrapped for payload scoring.
  const Case cases[] = {
      {"geo", IndexTermMode::kDirect, "elm", 3, {"*DOC(0:0:3, elm)"}, 0.25},
      {"cat", IndexTermMode::kCategory, "cafe", 4, {"CAT(0:0:4)"}, 1.5},
      {"rel_geo", IndexTermMode::kRelated, "elm", (uint64_t{2} << 32) | 5,
       {"DOC(0:2:8, elm)", "DOC(0:2:9, elm)"}, 0.0},
      {"rel_num", IndexTermMode::kRelNum, "12", 6, {"REL_NUM"}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    IndexTermMatcher matcher(&cache, c.field, c.mode);
    QueryTermList terms = MatchOk(&matcher, Tokens({c.text}));
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0]->DebugString(), std::string(c.field) + ":" + c.text);
    std::unique_ptr<QueryNode> node = terms[0]->BuildQueryNode();
    ASSERT_FALSE(node->done());
    // Read at the first document, before the walk below uses the node up. The term's own cursor is
    // not touched by that walk, so readings can still be asked for.
    EXPECT_EQ(node->Score(), c.score);
    EXPECT_EQ(Walk(std::move(node)), std::vector<uint64_t>{c.doc});
    EXPECT_EQ(Readings(terms[0].get(), c.doc), c.readings);
    // One past the only document: the cursor runs off its end and the answer is no reading, not an
    // error.
    EXPECT_TRUE(Readings(terms[0].get(), c.doc + 1).empty());
    // Asked again behind the last document, the cursor starts over.
    EXPECT_EQ(Readings(terms[0].get(), c.doc), c.readings);
    EXPECT_TRUE(MatchOk(&matcher, Tokens({"nothing"})).empty());
  }
  // The category reading carries the bits of the payload's float.
  IndexTermMatcher cat(&cache, "cat", IndexTermMode::kCategory);
  QueryTermList terms = MatchOk(&cat, Tokens({"cafe"}));
  auto readings = terms[0]->Interpretations(4);
  ASSERT_TRUE(readings.ok());
  // The debug text CAT(0:0:4) leaves the bits out, so they are checked in the payload. For 1.5 the
  // exponent field 127 gives 0x3F800000, and the half adds 0x00400000.
  EXPECT_EQ(readings.value()[0][0].payload.category().score_bits, 0x3FC00000u);
}

TEST(IndexTermMatcherTest, PrefixFormGivesTwoTermsAndSpansJoinTokens) {
  TableTermSource source;
  source.Add("geo", "main", 1);
  source.Add("geo", "mainz", 2);
  source.Add("geo", "old main", 3);
  source.Add("geo", "old mainz", 4);
  TermLookupCache cache(&source);
  IndexTermMatcher matcher(&cache, "geo", IndexTermMode::kDirect);
  QueryTermList terms = MatchOk(&matcher, Tokens({"main"}, "mai"));
  EXPECT_EQ(Labels(terms), (std::vector<std::string>{"geo:main", "geo:mai..."}));
  // Both "main" and "mainz" begin with "mai", so the prefix term also holds the document of the
  // exact term.
  EXPECT_EQ(Walk(terms[1]->BuildQueryNode()), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(Readings(terms[1].get(), 2), std::vector<std::string>{"*DOC(0:0:2, mai...)"});
  // Only the last token is replaced by its typed part; the earlier token stays whole, which gives
  // "old main" as the prefix text too.
  terms = MatchOk(&matcher, Tokens({"old", "main"}, "main"));
  EXPECT_EQ(Labels(terms), (std::vector<std::string>{"geo:old main", "geo:old main..."}));
  // Document 3 is listed under "old main" itself and is left to the exact term; the prefix term
  // holds only the longer "old mainz".
  EXPECT_EQ(Walk(terms[1]->BuildQueryNode()), std::vector<uint64_t>{4});
  // A failing source fails the match.
  source.fail = true;
  // This cache has not been asked for "elm" before, so no earlier answer can hide the failure of
  // the source.
  EXPECT_FALSE(matcher.Match(All(Tokens({"elm"}))).ok());
}

TEST(IndexTermMatcherTest, RelatedTermWithoutIdsDropsItsDocumentFromAConjunction) {
  TableTermSource source;
  source.Add("geo", "elm", 7);
  source.Add("geo", "elm", 8);
  // Document 7 is listed under "oak" but names no related ids; document 8 names one. Both are also
  // listed under "elm", so only the ids tell them apart.
  source.Add("rel_geo", "oak", PayloadDoc{7, 0.0f, false, {}});
  source.Add("rel_geo", "oak", PayloadDoc{8, 0.0f, false, {2}});
  TermLookupCache cache(&source);
  IndexTermMatcher geo(&cache, "geo", IndexTermMode::kDirect);
  IndexTermMatcher rel(&cache, "rel_geo", IndexTermMode::kRelated);
  std::vector<std::unique_ptr<QueryTerm>> parts;
  parts.push_back(std::move(MatchOk(&geo, Tokens({"elm"}))[0]));
  parts.push_back(std::move(MatchOk(&rel, Tokens({"oak"}))[0]));
  AllOfQueryTerm all(std::move(parts));
  // The node knows documents only and lets both through. Document 7 falls out when the readings
  // are combined, because one part of the conjunction has none for it.
  EXPECT_EQ(Walk(all.BuildQueryNode()), (std::vector<uint64_t>{7, 8}));
  EXPECT_TRUE(Readings(&all, 7).empty());
  // The combined reading joins the records in the order of the parts: the direct document 8 first,
  // then its related document 2.
  EXPECT_EQ(Readings(&all, 8), std::vector<std::string>{"*DOC(0:0:8, elm) DOC(0:0:2, oak)"});
}

TEST(NumberAndPremiseMatcherTest, Tables) {
  NumberMatcher number;
  // The tokens 1 and 2 become one text with a blank between them, which is no digit, so two
  // numbers in a row are not one number.
  const std::pair<std::vector<std::string>, bool> numbers[] = {
      {{"123"}, true}, {{"0"}, true}, {{"12a"}, false}, {{"1", "2"}, false}, {{"-5"}, false}};
  for (const auto& [texts, matches] : numbers) {
    QueryTermList terms = MatchOk(&number, Tokens(texts));
    ASSERT_EQ(terms.size(), matches ? 1u : 0u) << texts[0];
    if (!matches) continue;
    EXPECT_EQ(terms[0]->DebugString(), "regexp_number");
    std::unique_ptr<QueryNode> node = terms[0]->BuildQueryNode();
    EXPECT_TRUE(node->MatchesAll());
    EXPECT_EQ(node->Score(), -0.5);
    // Document 99 is arbitrary: the term stands for every document and reads each in the same way.
    EXPECT_EQ(Readings(terms[0].get(), 99), std::vector<std::string>{"REGEXP"});
  }

  // "12 b" passes because the blank and the letter are the two optional non-digits, while "12 bc"
  // and "123ABC" have three. "12-4" fails because no digits may follow the dash after leading
  // digits, and "AB" because it has no digit.
  const std::pair<std::vector<std::string>, bool> designations[] = {
      {{"12B"}, true}, {{"3"}, true},      {{"A"}, true},       {{"B-12"}, true},
      {{"c4"}, true},  {{"12", "b"}, true}, {{"123ABC"}, false}, {{"12-4"}, false},
      {{"AB"}, false}, {{"12", "bc"}, false}};
  PremiseMatcher premise;
  for (const auto& [texts, matches] : designations) {
    QueryTermList terms = MatchOk(&premise, Tokens(texts));
    ASSERT_EQ(terms.size(), matches ? 1u : 0u) << texts[0];
    if (!matches) continue;
    EXPECT_EQ(terms[0]->DebugString(), "regexp_premise");
    EXPECT_EQ(terms[0]->BuildQueryNode()->Score(), -0.6);
    EXPECT_EQ(Readings(terms[0].get(), 1), std::vector<std::string>{"REGEXP_PREMISE"});
  }
  // At the cursor the typed form counts: "12-" is typed towards "12-b".
  EXPECT_EQ(MatchOk(&premise, Tokens({"ab"}, "a")).size(), 1u);
}

TEST(RangeMatcherTest, CandidatesFoundInTheIndex) {
  TableTermSource source;
  source.Add("range", "123", PayloadDoc{5, 0.5f, true, {}});
  source.Add("range", "1??", 6);
  source.Add("range", "12?", 7);
  TermLookupCache cache(&source);
  // RangeMatcher only stores the cache pointer when it is made, so the field is defined here,
  // before the first lookup.
  cache.Define("range");
  RangeMatcher matcher(&cache);
  QueryTermList terms = MatchOk(&matcher, Tokens({"123"}));
  // The exact number comes first, then the forms with more and more digits replaced by question
  // marks.
  EXPECT_EQ(Labels(terms), (std::vector<std::string>{"range:123", "range:12?", "range:1??"}));
  EXPECT_EQ(terms[0]->BuildQueryNode()->Score(), 0.5);
  EXPECT_EQ(Readings(terms[2].get(), 6), std::vector<std::string>{"RANGE(0:0:6, 123)"});
  // Typing "12" at the cursor: no exact form is listed; the prefix forms find the longer ones.
  terms = MatchOk(&matcher, Tokens({"12"}, "12"));
  EXPECT_EQ(Labels(terms), (std::vector<std::string>{"range:12...", "range:1?..."}));
  // Document 7 is listed under 12?, so it is reached through the first term, the prefix 12.
  auto readings = terms[0]->Interpretations(7);
  ASSERT_TRUE(readings.ok());
  EXPECT_TRUE(readings.value()[0][0].payload.range().is_prefix);
  EXPECT_TRUE(MatchOk(&matcher, Tokens({"-5"})).empty());
}

TEST(PostalCodeMatcherTest, CountryMustHaveDocuments) {
  // Static, so that the compiled pattern outlives the matchers, which keep only a pointer to it.
  static LazyQuorl kDigits = {"\\d{4}", 0, nullptr, {kOnceIdle}};
  TableTermSource source;
  source.Add("tag", "country:NL", 4);
  source.Add("tag", "country:NL", 9);
  TermLookupCache cache(&source);
  PostalCodeMatcher full(&cache, kDigits.LazyInitGet(), "NL", true);
  PostalCodeMatcher split(&cache, kDigits.LazyInitGet(), "NL", false);
  PostalCodeMatcher absent(&cache, kDigits.LazyInitGet(), "BE", true);
  QueryTermList terms = MatchOk(&full, Tokens({"1234"}));
  EXPECT_EQ(Labels(terms), std::vector<std::string>{"regexp_postal_code:NL:1234"});
  // Both documents of the country are found although neither is listed with the code 1234; the
  // term restricts by country alone.
  EXPECT_EQ(Walk(terms[0]->BuildQueryNode()), (std::vector<uint64_t>{4, 9}));
  EXPECT_EQ(Readings(terms[0].get(), 9), std::vector<std::string>{"REGEXP_POSTAL_CODE"});
  // Document 5 lies between 4 and 9 and is asked for after 9, so the cursor has to go back and
  // then find a gap.
  EXPECT_TRUE(Readings(terms[0].get(), 5).empty());
  terms = MatchOk(&split, Tokens({"1234"}));
  EXPECT_EQ(Labels(terms), std::vector<std::string>{"high_precision_postal_code:NL:1234"});
  EXPECT_EQ(Readings(terms[0].get(), 4), std::vector<std::string>{"HIGH_PRECISION_POSTAL_CODE"});
  // A text that merely begins with four digits is not enough; the pattern must cover it all.
  EXPECT_TRUE(MatchOk(&full, Tokens({"12345"})).empty());
  // The text fits the pattern, but no document is tagged with this country, so there is no term.
  EXPECT_TRUE(MatchOk(&absent, Tokens({"1234"})).empty());
}

std::string SpecialWords(
    std::initializer_list<std::tuple<const char*, const char*, bool, bool>> constraints) {
  SpecialWordConstraintSetProto set;
  for (const auto& [country, language, before, after] : constraints) {
    auto* c = set.add_constraints();
    // An empty string leaves the field unset instead of setting it to empty; the record then
    // places no limit of that kind.
    if (*country != '\0') c->set_country(country);
    if (*language != '\0') c->set_street_language(language);
    c->set_before_name(before);
    c->set_after_name(after);
  }
  return set.SerializeAsString();
}

std::unique_ptr<WordDictionary> Dictionary(const std::map<std::string, std::string>& words) {
  // Writes the words as a trie and opens it again, so the tests read dictionaries in their real
  // stored form. A failure is reported and gives null.
  auto dictionary = WordDictionary::Open(WriteLabelledTrie(words));
  EXPECT_TRUE(dictionary.ok());
  return dictionary.ok() ? std::move(dictionary.value()) : nullptr;
}

TEST(SpecialWordMatcherTest, RestrictedByCountryAndStreetLanguage) {
  // In "st" the US place appears twice and must count once, and the French one applies only before
  // a name. The record of "bad" is not a readable constraint set.
  std::unique_ptr<WordDictionary> types = Dictionary({
      {"st", SpecialWords({{"US", "en", false, true}, {"GB", "", false, true},
                           {"FR", "fr", true, false}, {"US", "en", false, true}})},
      {"street", SpecialWords({{"CA", "", false, true}})},
      {"str", SpecialWords({{"DE", "de", false, true}})},
      {"bad", "\xff"},
  });
  TableTermSource source;
  for (uint64_t d : {1, 2}) source.Add("tag", "country:US", d);
  // Documents 1 and 2 are in the US, 2 and 3 have English street names, so the place en:US holds
  // document 2 alone.
  for (uint64_t d : {2, 3}) source.Add("tag", "street_language:en", d);
  source.Add("tag", "country:GB", 5);
  source.Add("tag", "country:CA", 6);
  TermLookupCache cache(&source);
  SpecialWordMatcher after(types.get(), &cache, false, SpecialWordKind::kVisibleType);
  SpecialWordMatcher before(types.get(), &cache, true, SpecialWordKind::kDirectional);

  QueryTermList terms = MatchOk(&after, Tokens({"st"}));
  // GB stands before en:US because places are sorted by country, not by label or by their order in
  // the record.
  EXPECT_EQ(Labels(terms), std::vector<std::string>{"special_word:visible_type:GB,en:US"});
  // Document 2 comes from US AND en, document 5 from GB, which sets no street language.
  EXPECT_EQ(Walk(terms[0]->BuildQueryNode()), (std::vector<uint64_t>{2, 5}));
  // The word matches with one reading that has no records. Document 1 below is in the US but lacks
  // the language, so it has no reading at all.
  EXPECT_EQ(Readings(terms[0].get(), 2), std::vector<std::string>{""});
  EXPECT_TRUE(Readings(terms[0].get(), 1).empty());
  // France has no documents: no term before the name.
  EXPECT_TRUE(MatchOk(&before, Tokens({"st"})).empty());
  // Not at the cursor a word shared only as a beginning ("stree") is no word.
  EXPECT_TRUE(MatchOk(&after, Tokens({"stree"})).empty());
  // At the cursor the longer words join ("str" for Germany finds no documents).
  terms = MatchOk(&after, Tokens({"st"}, "st"));
  // CA comes from "street", which begins with the typed "st". "st" itself is met again in that
  // walk but is not added twice.
  EXPECT_EQ(Labels(terms), std::vector<std::string>{"special_word:visible_type:CA,GB,en:US"});
  // A record that cannot be read fails the whole match; an unknown word, as below, just gives no
  // term.
  EXPECT_FALSE(after.Match(All(Tokens({"bad"}))).ok());
  EXPECT_TRUE(MatchOk(&after, Tokens({"avenue"})).empty());
}

TEST(SpecialWordMatcherTest, PlaceWithoutRestrictionMatchesEverywhere) {
  // Neither country nor language is set, so nothing is looked up in the index and the empty source
  // does not matter.
  std::unique_ptr<WordDictionary> words = Dictionary({{"n", SpecialWords({{"", "", true, true}})}});
  TableTermSource source;
  TermLookupCache cache(&source);
  SpecialWordMatcher matcher(words.get(), &cache, true, SpecialWordKind::kDirectional);
  QueryTermList terms = MatchOk(&matcher, Tokens({"n"}));
  ASSERT_EQ(terms.size(), 1u);
  // The label of such a place is empty, so the text ends with the colon.
  EXPECT_EQ(terms[0]->DebugString(), "special_word:directional:");
  EXPECT_TRUE(terms[0]->BuildQueryNode()->MatchesAll());
  EXPECT_EQ(Readings(terms[0].get(), 42), std::vector<std::string>{""});
}

TEST(SubPremiseMatcherTest, NeedsTaggedDocuments) {
  TableTermSource source;
  source.Add("tag", "sub_premise:after", 3);
  TermLookupCache cache(&source);
  SubPremiseMatcher after(&cache, true);
  SubPremiseMatcher before(&cache, false);
  // "12 b" is a designation, and the tag gives the documents: the matcher needs both, as the two
  // empty results further down show.
  QueryTermList terms = MatchOk(&after, Tokens({"12", "b"}));
  EXPECT_EQ(Labels(terms), std::vector<std::string>{"regexp_sub_premise:after"});
  std::unique_ptr<QueryNode> node = terms[0]->BuildQueryNode();
  EXPECT_EQ(node->Score(), -0.9);
  EXPECT_EQ(Walk(std::move(node)), std::vector<uint64_t>{3});
  EXPECT_EQ(Readings(terms[0].get(), 3), std::vector<std::string>{"REGEXP_SUB_PREMISE"});
  EXPECT_TRUE(Readings(terms[0].get(), 4).empty());
  // "12B" is a designation, but no document carries the tag for the other position yet.
  EXPECT_TRUE(MatchOk(&before, Tokens({"12B"})).empty());
  // Here the tag has a document, but the text is no designation.
  EXPECT_TRUE(MatchOk(&after, Tokens({"AB"})).empty());
  source.Add("tag", "sub_premise:before", 1);
  // The first cache was already asked for this tag when it had no documents and may keep that
  // answer, so the new document is looked for through a fresh cache.
  TermLookupCache fresh(&source);
  SubPremiseMatcher before_again(&fresh, false);
  EXPECT_EQ(Labels(MatchOk(&before_again, Tokens({"A"}))),
            std::vector<std::string>{"regexp_sub_premise:before"});
}

std::string Stopwords(std::initializer_list<std::pair<const char*, const char*>> constraints) {
  StopwordConstraintSetProto set;
  for (const auto& [country, language] : constraints) {
    auto* c = set.add_constraints();
    // As in SpecialWords, an empty string leaves the field unset, so {"", ""} describes a stopword
    // that is valid everywhere.
    if (*country != '\0') c->set_country(country);
    if (*language != '\0') c->set_language(language);
  }
  return set.SerializeAsString();
}

TEST(StopwordMatcherTest, LanguageRegionAndLoneCharacters) {
  const std::map<std::string, std::string> words = {
      {"de", Stopwords({{"BR", "pt"}})},
      {"the", Stopwords({{"", ""}})},
      {"van", Stopwords({{"NL", ""}})},
      {"bad", "\xff"},
  };
  struct Case {
    const char* language;
    const char* region;
    std::vector<std::string> texts;
    std::string prefix;
    bool stopword;
  };
  // "de" needs both BR and pt: plain pt is accepted, but pt-PT is not, even in region BR. "van"
  // sets only a country, so English in NL passes and English in US does not. The lone letters x
  // and é count as stopwords without any entry, while 5, 中 and カ do not. "th" becomes a stopword
  // only when typed at the cursor, through "the"; "va" then leads to "van", which is still not
  // valid in US. "of the" is two tokens and is not a stopword although "the" is one.
  const Case cases[] = {
      {"pt-BR", "BR", {"de"}, "", true},     {"pt-PT", "BR", {"de"}, "", false},
      {"pt", "BR", {"de"}, "", true},        {"en", "US", {"the"}, "", true},
      {"en", "US", {"van"}, "", false},      {"nl", "NL", {"van"}, "", true},
      {"en", "US", {"x"}, "", true},         {"en", "US", {"é"}, "", true},
      {"en", "US", {"5"}, "", false},        {"ja", "JP", {"中"}, "", false},
      {"ja", "JP", {"カ"}, "", false},       {"en", "US", {"th"}, "th", true},
      {"en", "US", {"th"}, "", false},       {"en", "US", {"va"}, "va", false},
      {"en", "US", {"of", "the"}, "", false},  {"en", "US", {"x"}, "x", true},
      {"en", "NL", {"van"}, "", true},
  };
  std::unique_ptr<WordDictionary> dictionary = Dictionary(words);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language + std::string(" ") + c.texts[0]);
    StopwordMatcher matcher(dictionary.get(), c.language, c.region);
    QueryTermList terms = MatchOk(&matcher, Tokens(c.texts, c.prefix));
    ASSERT_EQ(terms.size(), c.stopword ? 1u : 0u);
    if (!c.stopword) continue;
    EXPECT_EQ(terms[0]->DebugString(), "stopword");
    std::unique_ptr<QueryNode> node = terms[0]->BuildQueryNode();
    EXPECT_TRUE(node->MatchesAll());
    EXPECT_EQ(node->Score(), -0.5);
    // Document 8 is arbitrary, as the term reads any document as one bare record.
    EXPECT_EQ(Readings(terms[0].get(), 8), std::vector<std::string>{"STOPWORD"});
  }
  StopwordMatcher zh(dictionary.get(), "zh-CN", "");
  // Only the part before the dash is kept as the language.
  EXPECT_EQ(zh.language(), "zh");
  StopwordMatcher bad(dictionary.get(), "en", "US");
  EXPECT_FALSE(bad.Match(All(Tokens({"bad"}))).ok());
}

std::vector<std::vector<std::string>> Parse(Grammar* grammar, SymbolId start,
                                            const std::vector<QueryToken>& tokens) {
  auto derivations = grammar->Parse(start, tokens);
  EXPECT_TRUE(derivations.ok());
  std::vector<std::vector<std::string>> texts;
  if (!derivations.ok()) return texts;
  for (const Derivation& d : derivations.value()) {
    std::vector<std::string> pieces;
    // Each derivation becomes the labels of its pieces from left to right. The derivations keep
    // their order, so comparing the result checks that order as well.
    for (const auto& piece : d) pieces.push_back(piece->DebugString());
    texts.push_back(pieces);
  }
  return texts;
}

TEST(StreetGrammarTest, NamesStemsAndDecorations) {
  // After a name "st" is tied to English street names, before a name only to the country. The two
  // labels, en:US and US, therefore show which position was used.
  std::unique_ptr<WordDictionary> types = Dictionary({
      {"st", SpecialWords({{"US", "en", false, true}, {"US", "", true, false}})},
  });
  std::unique_ptr<WordDictionary> directionals = Dictionary({
      {"n", SpecialWords({{"US", "", true, true}})},
  });
  TableTermSource source;
  source.Add("street", "main street", 1);
  source.Add("street_stem", "main", 2);
  // The related entry hangs on document 9, which gets no tags below; only documents 1 and 2 are
  // tagged.
  source.Add("rel_street_stem", "main", PayloadDoc{9, 0.0f, false, {2}});
  for (uint64_t d : {1, 2}) {
    source.Add("tag", "country:US", d);
    source.Add("tag", "street_language:en", d);
  }
  const std::string kStem = "street_stem:main";
  const std::string kAfter = "special_word:visible_type:en:US";
  const std::string kBefore = "special_word:visible_type:US";
  const std::string kDir = "special_word:directional:US";
  struct Case {
    std::vector<std::string> texts;
    std::string prefix;
    std::vector<std::vector<std::string>> derivations;
  };
  // A bare stem is a street only at the cursor, where more may follow: "main" gives nothing once
  // finished but two derivations while being typed. Elsewhere a stem needs a decoration. A type
  // word may stand before or after it, but not on both sides; a directional may stand on both
  // sides, but not twice in front. A type word alone is no street.
  const Case cases[] = {
      {{"main", "street"}, "", {{"street:main street"}}},
      {{"main", "street"}, "street", {{"street:main street"}}},
      {{"main"}, "", {}},
      {{"mai"}, "mai", {{"street:mai..."}, {"street_stem:mai..."}}},
      {{"main"}, "main", {{"street:main..."}, {kStem}}},
      {{"st"}, "", {}},
      {{"main", "st"}, "", {{kStem, kAfter}}},
      {{"st", "main"}, "", {{kBefore, kStem}}},
      {{"n", "main"}, "", {{kDir, kStem}}},
      {{"main", "n"}, "", {{kStem, kDir}}},
      {{"n", "main", "n"}, "", {{kDir, kStem, kDir}}},
      {{"n", "main", "st"}, "", {{kDir, kStem, kAfter}}},
      {{"st", "main", "n"}, "", {{kBefore, kStem, kDir}}},
      {{"n", "st", "main", "n"}, "", {{kDir, kBefore, kStem, kDir}}},
      {{"st", "main", "st"}, "", {}},
      {{"n", "n", "main"}, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.texts) + " " + c.prefix);
    // Cache and grammar are made anew for each case, so no case sees the lookups or rules of
    // another.
    TermLookupCache cache(&source);
    Grammar grammar;
    const SymbolId street =
        BuildStreetGrammar(&cache, true, types.get(), directionals.get(), &grammar);
    // The grammar is checked before it is used: a parse with a faulty grammar would only show up
    // as confusing derivations.
    ASSERT_TRUE(grammar.errors().empty());
    EXPECT_EQ(Parse(&grammar, street, Tokens(c.texts, c.prefix)), c.derivations);
  }
  // The related form reads the related fields and their documents.
  TermLookupCache cache(&source);
  Grammar grammar;
  const SymbolId street =
      BuildStreetGrammar(&cache, false, types.get(), directionals.get(), &grammar);
  // Document 9 has no country or language tag, yet the derivation appears: parsing needs documents
  // for each term, not one document shared by all.
  EXPECT_EQ(Parse(&grammar, street, Tokens({"main", "st"})),
            (std::vector<std::vector<std::string>>{{"rel_street_stem:main", kAfter}}));
}

TEST(RestrictHelpersTest, FingerprintAndCells) {
  TableTermSource source;
  source.Add("fprint", "ab12", 4);
  std::unique_ptr<RestrictNode> slot = MakeVectorRestrictNode({1}, "old");
  // A fingerprint that is not in the index is no error and leaves the slot as it was.
  ASSERT_TRUE(BuildFingerprintRestrict(&source, "ffff", &slot).ok());
  EXPECT_EQ(slot->DebugString(), "old");
  ASSERT_TRUE(BuildFingerprintRestrict(&source, "ab12", &slot).ok());
  // The old node held document 1, so seeing 4 shows that the slot was replaced.
  EXPECT_EQ(slot->doc(), 4u);
  source.fail = true;
  EXPECT_FALSE(BuildFingerprintRestrict(&source, "ab12", &slot).ok());

  // Two "fprint" pairs, or a pair of another name, fail.
  class Twice final : public TermSource {
   public:
    explicit Twice(const char* second) : second_(second) {}
    bool LookupExact(const std::string&, const std::vector<std::string>&,
                     TermAnswer* out) override {
      // Gives the same two pairs for any request; the second name decides which rule is broken, a
      // duplicate or a foreign name.
      out->emplace_back("fprint", MakeVectorRestrictNode({1}));
      out->emplace_back(second_, MakeVectorRestrictNode({2}));
      return true;
    }
    bool LookupPrefix(const std::string&, const std::vector<std::string>&, TermAnswer*) override {
      return false;
    }
    bool LookupExactAndPrefix(const std::string&, const std::string&,
                              const std::vector<std::string>&, TermAnswer*,
                              TermAnswer*) override {
      return false;
    }

   private:
    const char* second_;
  };
  for (const char* second : {"fprint", "geo"}) {
    Twice twice(second);
    std::unique_ptr<RestrictNode> kept;
    EXPECT_FALSE(BuildFingerprintRestrict(&twice, "ab", &kept).ok()) << second;
    // The first pair alone would have been valid, but the slot must stay null when the answer as a
    // whole is refused.
    EXPECT_EQ(kept, nullptr);
  }

  TermAnswer cells;
  // The foreign name stands third, so the result shows both what is taken before it and what is
  // left after it.
  for (const char* name : {"s2", "s2", "geo", "s2"}) {
    cells.emplace_back(name, MakeVectorRestrictNode({1}, name));
  }
  std::vector<std::unique_ptr<RestrictNode>> nodes;
  EXPECT_FALSE(CollectS2Restricts(&cells, &nodes).ok());
  // The two cells before the foreign one have already been moved out when the call fails, so their
  // places in the answer are null. The foreign cell and the valid one behind it are untouched.
  EXPECT_EQ(nodes.size(), 2u);
  EXPECT_EQ(cells[0].second, nullptr);
  EXPECT_EQ(cells[1].second, nullptr);
  EXPECT_NE(cells[2].second, nullptr);
  EXPECT_NE(cells[3].second, nullptr);
  TermAnswer none;
  // An empty answer is a success, not a missing result.
  EXPECT_TRUE(CollectS2Restricts(&none, &nodes).ok());
}

}  // namespace
}  // namespace zud
