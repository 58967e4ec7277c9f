#include "offline/search/query/term_match.h"

#include <string>
#include <utility>

#include "gtest/gtest.h"
#include "offline/search/query/query_interpretation.h"
#include "offline/search/query/query_term.h"

namespace zud {
namespace {

constexpr uint64_t Id(uint64_t top, uint64_t middle, uint64_t low) {
  return (top << 48) | (middle << 32) | low;
}

TEST(TermMatchTest, DebugTextsAndAccessors) {
  struct Case {
    TermMatch match;
    const char* text;
    bool has_docs;
    bool is_direct;
    uint64_t doc_id;
  };
  const Case cases[] = {
      {TermMatch::Doc(Id(1, 2, 3), true, "main", true), "*DOC(1:2:3, main...)", true, true,
       Id(1, 2, 3)},
      {TermMatch::Doc(Id(0, 0, 42), false, "st", false), "DOC(0:0:42, st)", true, false, 42},
      {TermMatch::Doc(Id(65535, 65535, 4294967295u), false, "", false),
       "DOC(65535:65535:4294967295, )", true, false, ~uint64_t{0}},
      {TermMatch::Range(7, 12, false), "RANGE(0:0:7, 12)", true, true, 7},
      {TermMatch::Range(7, 12, true), "RANGE(0:0:7, 12...)", true, true, 7},
      {TermMatch::Range(7, -3, false), "RANGE(0:0:7, -3)", true, true, 7},
      {TermMatch::Category(Id(0, 1, 5), 0x3f800000u), "CAT(0:1:5)", true, true, Id(0, 1, 5)},
      {TermMatch::Bare(kRelNumTerm), "REL_NUM", false, false, 0},
      {TermMatch::Bare(kRegexpTerm), "REGEXP", false, false, 0},
      {TermMatch::Bare(kHighPrecisionPostalCodeTerm), "HIGH_PRECISION_POSTAL_CODE", false, false,
       0},
      {TermMatch::Bare(kRegexpPostalCodeTerm), "REGEXP_POSTAL_CODE", false, false, 0},
      {TermMatch::Bare(kRegexpPremiseTerm), "REGEXP_PREMISE", false, false, 0},
      {TermMatch::Bare(kStopwordTerm), "STOPWORD", false, false, 0},
      {TermMatch::Bare(kRegexpSubPremiseTerm), "REGEXP_SUB_PREMISE", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.match.DebugString(), c.text);
    EXPECT_EQ(c.match.HasDocs(), c.has_docs);
    EXPECT_EQ(c.match.IsDirect(), c.is_direct);
    EXPECT_EQ(c.match.DocId(), c.doc_id);
    EXPECT_EQ(c.match.docs(), c.doc_id);
  }
  EXPECT_STREQ(TermMatchKindName(static_cast<TermMatchKind>(10)), "UNKNOWN");
}

TEST(TermMatchTest, CopiesKeepTheTaggedAlternative) {
  TermMatch doc = TermMatch::Doc(9, true, "harbour", false);
  TermMatch copy = doc;
  EXPECT_EQ(copy.payload.tag(), TaggedValue::kDocTag);
  EXPECT_EQ(copy.payload.doc().text, "harbour");
  TermMatch moved = std::move(doc);
  EXPECT_EQ(moved.payload.doc().text, "harbour");
  EXPECT_TRUE(doc.payload.doc().text.empty());  // NOLINT(bugprone-use-after-move)

  TermMatch range = TermMatch::Range(4, 11, true);
  TermMatch range_copy = range;
  EXPECT_EQ(range_copy.payload.tag(), TaggedValue::kRangeTag);
  EXPECT_EQ(range_copy.payload.range().number, 11);

  for (uint8_t tag : {uint8_t{3}, uint8_t{4}, uint8_t{255}}) {
    TaggedValue odd = TaggedValue::WithTag(tag);
    TaggedValue odd_copy = odd;
    EXPECT_EQ(odd_copy.tag(), TaggedValue::kNoneTag) << int{tag};
    TaggedValue assigned(DocPayload{1, true, "x", false});
    assigned = odd;
    EXPECT_EQ(assigned.tag(), TaggedValue::kNoneTag);
    EXPECT_TRUE(assigned.doc().text.empty());
  }
}

TEST(TermMatchTest, MakeTermMatchListCopiesInOrder) {
  const TermMatch matches[] = {TermMatch::Bare(kStopwordTerm), TermMatch::Range(1, 2, false)};
  TermMatchList list = MakeTermMatchList(matches, 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].DebugString(), "STOPWORD");
  EXPECT_EQ(list[1].DebugString(), "RANGE(0:0:1, 2)");
  EXPECT_TRUE(MakeTermMatchList(matches, 0).empty());
}

TEST(QueryInterpretationTest, CopiesAreDeepAndMovesEmptyTheSource) {
  QueryInterpretation a;
  a.kind = kHouseNumberRange;
  a.candidate.number_text = "12";
  a.candidate.street_term = -1;
  a.terms.push_back(TermMatch::Doc(5, true, "elm", false));
  QueryInterpretation b = a;
  b.terms[0] = TermMatch::Bare(kRegexpTerm);
  b.candidate.number_text = "13";
  EXPECT_EQ(a.terms[0].DebugString(), "*DOC(0:0:5, elm)");
  EXPECT_EQ(a.candidate.number_text, "12");
  QueryInterpretation c = std::move(a);
  EXPECT_EQ(c.candidate.number_text, "12");
  EXPECT_EQ(c.HeadDocId(), 5u);
  EXPECT_TRUE(a.terms.empty());                  // NOLINT(bugprone-use-after-move)
  EXPECT_TRUE(a.candidate.number_text.empty());  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(a.HeadDocId(), 0u);                  // focus outside the terms
}

// A term reading every document as one STOPWORD match.
class StopwordLikeTerm final : public QueryTerm {
 public:
  std::unique_ptr<QueryNode> BuildQueryNode() const override { return MakeAllDocsQueryNode(-0.5); }
  StatusOr<std::vector<TermMatchList>> Interpretations(uint64_t) override {
    ++calls;
    return std::vector<TermMatchList>{{TermMatch::Bare(kStopwordTerm)}};
  }
  std::string DebugString() const override { return "stop"; }
  int calls = 0;
};

TEST(SharedQueryTermTest, ForwardsToTheSharedTerm) {
  auto term = std::make_shared<StopwordLikeTerm>();
  SharedQueryTerm first(term);
  SharedQueryTerm second(term);
  EXPECT_EQ(first.DebugString(), "stop");
  EXPECT_EQ(second.BuildQueryNode()->DebugString(), "ALL_DOCS");
  auto readings = first.Interpretations(3);
  ASSERT_TRUE(readings.ok());
  ASSERT_TRUE(second.Interpretations(4).ok());
  EXPECT_EQ(term->calls, 2);
  EXPECT_EQ(readings.value()[0][0].DebugString(), "STOPWORD");
  EXPECT_EQ(term.use_count(), 3);
}

}  // namespace
}  // namespace zud
