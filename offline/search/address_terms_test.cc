/*
 * Checks the term builder and the line helpers through small hand-made pieces. Two tests feed
 * candidates to a builder over local vectors and maps, then inspect the terms that come out; the
 * third appends pieces straight to lines.
 */
#include "offline/search/address_terms.h"

#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace zud {
namespace {

TEST(AddressTermTest, DebugStrings) {
  TextPiece piece;
  piece.text = "Main St";
  piece.language = "en";
  piece.feature_id = 0x1234;  // never printed: literal terms carry no feature id
  piece.matched = true;
  AddressTermBuilder::Terms terms;
  AddressTermBuilder::Sources sources;
  AddressTermBuilder builder(&terms, &sources);
  builder.Add(ResultCandidate{piece});
  builder.Add(ResultCandidate{SeparatorPiece{", ", 3}});
  builder.Add(ResultCandidate{LineBreakPiece{4, "; ", 2}});
  ASSERT_EQ(terms.size(), 3u);

  // One row per term, in the order the candidates were added; the debug text doubles as the
  // failure message that tells the rows apart.
  struct Case {
    const AddressTerm* term;
    int32_t kind;
    std::string text;
    std::string debug;
  };
  const Case cases[] = {
      {terms[0].get(), AddressTerm::kLiteral, "Main St",
       "<literal \"Main St\" feature_id: \"\" language: \"en\">"},
      {terms[1].get(), AddressTerm::kSeparator, ", ", "<separator \", \" precedence: 3>"},
      {terms[2].get(), AddressTerm::kNewLine, "",
       "<newline importance: 4 no_cjk: false separator: <separator \"; \" precedence: 2>>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.term->Kind(), c.kind) << c.debug;
    EXPECT_EQ(c.term->Text(), c.text) << c.debug;
    EXPECT_EQ(c.term->DebugString(), c.debug);
  }
}

TEST(AddressTermTest, LiteralsCopyThePieceAndMapToTheirCandidate) {
  // The values follow the declaration order of TextPiece, so reordering its members would change
  // what they mean: 0x21 is the type, 4 the subkind, and 99 the feature id.
  TextPiece piece{"12", "de", 0x21, 4, true, true, true, 99};
  AddressTermBuilder::Terms terms;
  AddressTermBuilder::Sources sources;
  AddressTermBuilder builder(&terms, &sources);
  const ResultCandidate candidate{piece};
  builder.Add(candidate);
  ASSERT_EQ(terms.size(), 1u);
  // The builder hands out base pointers; the cast is valid because a text candidate produces a
  // LiteralTerm.
  const auto* literal = static_cast<const LiteralTerm*>(terms[0].get());
  EXPECT_EQ(literal->text, "12");
  EXPECT_EQ(literal->language, "de");
  EXPECT_EQ(literal->type, 0x21u);
  EXPECT_EQ(literal->subkind, 4u);
  EXPECT_TRUE(literal->flag && literal->matched && literal->prefix && literal->selected);
  EXPECT_TRUE(literal->annotation.empty() && literal->feature_id.empty());
  ASSERT_EQ(sources.count(literal), 1u);
  // Compares the whole candidate, including feature id 99, which the literal itself does not hold.
  EXPECT_EQ(sources.at(literal), candidate);
}

TEST(AddressTermTest, LineBuildingAppendsToTheLastLine) {
  // Two lines, so that the untouched first one shows that only the last receives pieces.
  std::vector<CandidateLine> lines(2);
  TextPiece piece;
  piece.text = "Paris";
  piece.feature_id = 7;  // kept in lines
  AppendTextPieceToLine(piece, &lines);
  AppendSeparatorToLine(SeparatorPiece{" ", 1}, &lines);
  EXPECT_TRUE(lines[0].empty());
  ASSERT_EQ(lines[1].size(), 2u);
  EXPECT_EQ(std::get<TextPiece>(lines[1][0].value), piece);
  EXPECT_EQ(lines[1][1].tag(), ResultCandidate::kSeparator);
}

}  // namespace
}  // namespace zud
