#include "offline/search/query/address_grammar.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/query/query_tokenizer.h"
#include "offline/search/query/span_matchers.h"
#include "offline/search/query/testing/invented_places.h"
#include "offline/search/query/testing/sample_places.h"
#include "testing/allocation_meter.h"

namespace zud {
namespace {

std::vector<QueryToken> Tokenize(const std::string& text, int cursor = -1) {
  QueryTokenizer tokenizer;
  return tokenizer.Tokenize(text, cursor >= 0, cursor).tokens;
}

struct Built {
  bool empty;
  std::string tree;
};

Built Build(AddressInterpreterFactory* factory, const std::string& text, bool category = false,
            int cursor = -1) {
  auto interpreter = factory->BuildAddressGrammar(Tokenize(text, cursor), "en", "US", category);
  EXPECT_TRUE(interpreter.ok()) << text;
  if (!interpreter.ok()) return {true, ""};
  const QueryTerm* tree = interpreter.value()->tree();
  return {tree == nullptr, tree == nullptr ? "" : tree->DebugString()};
}

// A one-word place name reads as a word of the name and as the whole name.
std::string Named(const std::string& name) {
  return "(o geo:" + name + " full_name_geo:" + name + ")";
}

// The tree texts of the readings; "" for the empty interpreter.
const char kType[] = "special_word:visible_type:en:GB,en:US";

// The factory over the sample places.
class AddressGrammarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddSamplePlaces(&source);
    auto created = AddressInterpreterFactory::Create(&source, &features);
    ASSERT_TRUE(created.ok());
    factory = std::move(created.value());
  }

  TableTermSource source;
  NoFeatures features;
  std::unique_ptr<AddressInterpreterFactory> factory;
};

TEST_F(AddressGrammarTest, DerivationsOverSmallIndex) {
  const std::string number = "(o num:12 range:12 range:1? range:?" "?)";
  const std::string street = std::string("street_stem:main ") + kType;
  const std::string rel_street = std::string("rel_street_stem:main ") + kType;
  const std::string twelve_main_st =
      "(o (a regexp_number " + street + ") (a " + number + " " + rel_street + "))";
  struct Case {
    const char* text;
    int cursor;
    bool category;
    std::string tree;
  };
  const Case cases[] = {
      {"12 main st", -1, false, twelve_main_st},
      {"main st 12", -1, false,
       "(o (a " + street + " regexp_number) (a " + rel_street + " " + number + "))"},
      {"12 b main st", -1, false,
       "(o (a regexp_number regexp_sub_premise:after " + street + ") (a " + number +
           " regexp_sub_premise:after " + rel_street + "))"},
      // A unit mark is its own token, read as a premise word before the unit number.
      {"12 main st #5", -1, false,
       "(a " + twelve_main_st + " special_word:premise: regexp_premise)"},
      {"apt 5 12 main st", -1, false,
       "(a special_word:premise:en:US regexp_premise " + twelve_main_st + ")"},
      {"london sw1a 2aa", -1, false,
       "(a " + Named("london") + " rel_geo:sw1a high_precision_postal_code:GB:2aa)"},
      {"london sw1a2aa", -1, false, "(a " + Named("london") + " regexp_postal_code:GB:sw1a2aa)"},
      {"amsterdam 1012 ab", -1, false,
       "(a " + Named("amsterdam") + " rel_geo:1012 high_precision_postal_code:NL:ab)"},
      {"1012ab amsterdam", -1, false, "(a regexp_postal_code:NL:1012ab " + Named("amsterdam") + ")"},
      {"90210 1234", -1, false, "(a " + Named("90210") + " high_precision_postal_code:US:1234)"},
      {"12 main st springfield 90210", -1, false,
       "(a (o rel_num:12 regexp_number) " + rel_street + " rel_geo:springfield " + Named("90210") + ")"},
      // The context matches empty on both sides of the category word.
      {"cafe", -1, true, "(o cat:cafe cat:cafe)"},
      {"cafe", -1, false, ""},
      {"the of", -1, false, ""},
      {"12", -1, false, ""},
      {"12", 2, false, "num:12"},
      {"", -1, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.cursor));
    const Built built = Build(factory.get(), c.text, c.category, c.cursor);
    EXPECT_EQ(built.tree, c.tree);
    EXPECT_EQ(built.empty, c.tree.empty());
  }
  // The retrieval node walks the documents of the readings.
  auto interpreter =
      factory->BuildAddressGrammar(Tokenize("london sw1a2aa"), "en", "GB", false);
  ASSERT_TRUE(interpreter.ok());
  QueryNode* node = interpreter.value()->GetQueryNode();
  ASSERT_FALSE(node->done());
  EXPECT_EQ(node->doc(), 3u);
}

// The factory keeps its grammar from query to query: each query reads with its own codes and
// asks the index again, and a failing query leaves the next one unharmed.
TEST_F(AddressGrammarTest, KeptGrammarServesEachQueryAfresh) {
  struct Case {
    const char* text;
    const char* language;
    const char* region;
    std::string tree;
  };
  const std::string london_stopword = "(a " + Named("london") + " stopword)";
  const Case cases[] = {
      {"london the", "en", "US", london_stopword}, {"london the", "fr", "FR", ""},
      {"london la", "fr", "FR", london_stopword},  {"london la", "en", "US", ""},
      {"london da", "pt-BR", "BR", london_stopword}, {"london da", "pt-PT", "PT", ""},
      {"london the", "en", "", london_stopword},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + c.language + "-" + c.region);
    auto interpreter =
        factory->BuildAddressGrammar(Tokenize(c.text), c.language, c.region, false);
    ASSERT_TRUE(interpreter.ok());
    const QueryTerm* tree = interpreter.value()->tree();
    EXPECT_EQ(tree == nullptr ? "" : tree->DebugString(), c.tree);
  }
  // No answer is kept for the next query: it asks the source as often as the first did.
  int calls = source.calls;
  const std::string expected = Build(factory.get(), "12 main st").tree;
  const int first = source.calls - calls;
  calls = source.calls;
  EXPECT_EQ(Build(factory.get(), "12 main st").tree, expected);
  EXPECT_GT(first, 0);
  EXPECT_EQ(source.calls - calls, first);
  source.fail = true;
  EXPECT_FALSE(factory->BuildAddressGrammar(Tokenize("12 main st"), "en", "US", false).ok());
  source.fail = false;
  EXPECT_EQ(Build(factory.get(), "12 main st").tree, expected);
}

TEST_F(AddressGrammarTest, LongQueriesAndFailingSources) {
  std::string text;
  for (size_t i = 0; i <= kMaxAddressTokens; ++i) text += "main ";
  const int calls = source.calls;
  const Built built = Build(factory.get(), text);
  EXPECT_TRUE(built.empty);
  EXPECT_EQ(source.calls, calls);  // not parsed at all
  source.fail = true;
  EXPECT_FALSE(factory->BuildAddressGrammar(Tokenize("main st"), "en", "US", false).ok());
}

// A city "new york" whose words are related names of its place Springfield, each alone and
// both together: every "new york" of a query reads as one related name or as two, so the
// readings of "springfield new york new york ..." double with every repetition (the chart
// shares each repetition's readings, its expansion copies them for every way to read what
// comes before). A query of them all is refused before anything is expanded, within a budget
// of allocations the chart alone needs: 2,016 spans of 63 tokens looked up and matched.
TEST(AddressGrammarBoundTest, ReadingsThatDoubleWithEveryWordPairAreRefused) {
  TableTermSource source;
  std::vector<InventedPlace> places(2);
  places[0].doc = 20;
  places[0].name = "new york";
  places[1].doc = 21;
  places[1].name = "springfield";
  places[1].within = {20};
  places[1].related_names = {"new york"};
  for (InventedPlace& p : places) p.country = "US";
  AddInventedPlaces(places, &source);
  NoFeatures features;
  auto created = AddressInterpreterFactory::Create(&source, &features);
  ASSERT_TRUE(created.ok());
  AddressInterpreterFactory* factory = created.value().get();
  auto query = [](int pairs) {
    std::string text = "springfield";
    for (int i = 0; i < pairs; ++i) text += " new york";
    return text;
  };
  const std::string one_pair =
      "(a " + Named("springfield") + " (o rel_geo:new york (a rel_geo:new rel_geo:york)))";
  EXPECT_EQ(Build(factory, query(1)).tree, one_pair);
  const std::vector<QueryToken> tokens = Tokenize(query(31));
  ASSERT_EQ(tokens.size(), kMaxAddressTokens - 1);
  Status refused;
  uint64_t allocations = 0;
  {
    AllocationMeter meter({.allocations = 500000});
    refused = factory->BuildAddressGrammar(tokens, "en", "US", false).status();
    allocations = meter.count();
  }
  EXPECT_EQ(refused.canonical_code(), kCodeFailure);
  EXPECT_GT(allocations, 0u);  // the budget counted them
  // The grammar kept for the next query reads it as before.
  EXPECT_EQ(Build(factory, query(1)).tree, one_pair);
}

TEST(InterpreterForDerivationsTest, ReadingThatRestrictsNothingRetrievesNothing) {
  NoFeatures features;
  std::vector<QueryToken> tokens = {QueryToken{0, 2, "12", ""}};
  NumberMatcher digits;
  auto terms = digits.Match(TokenSpan{&tokens, 0, 1});
  ASSERT_TRUE(terms.ok() && terms.value().size() == 1u);
  std::vector<Derivation> derivations = {{std::shared_ptr<QueryTerm>(std::move(terms.value()[0]))}};
  ASSERT_TRUE(derivations[0][0]->BuildQueryNode()->MatchesAll());
  std::unique_ptr<AddressInterpreter> interpreter =
      InterpreterForDerivations(derivations, &features);
  ASSERT_NE(interpreter->tree(), nullptr);
  EXPECT_FALSE(interpreter->GetQueryNode()->MatchesAll());
  EXPECT_TRUE(interpreter->GetQueryNode()->done());
  EXPECT_EQ(InterpreterForDerivations({}, &features)->tree(), nullptr);
}

TEST(PostalCodeTablesTest, FullMatches) {
  struct Case {
    const char* country;
    const char* first;
    const char* second;
    const char* full;
    const char* not_full;
  };
  const Case cases[] = {
      {"BR", "01310", "100", "01310100", "0131010"},
      {"CA", "k1a", "0b1", "k1a0b1", "k1a0b"},
      {"CZ", "110", "00", "11000", "1100"},
      {"GB", "sw1a", "2aa", "sw1a2aa", "sw1a2ai"},
      {"GR", "105", "57", "10557", "1055"},
      {"IE", "d02", "x285", "d02x285", "d02x28"},
      {"NI", "123", "456 7", "123456 7", "12345 7"},
      {"NL", "1012", "ab", "1012ab", "0123ab"},
      {"PL", "00", "950", "00950", "0095"},
      {"PT", "1100", "148", "1100148", "110014"},
      {"SE", "111", "22", "11122", "01122"},
      {"SG", "01", "8956", "018956", "01895"},
      {"SK", "811", "01", "81101", "8110"},
      {"US", "90210", "1234", "902101234", "90210123"},
  };
  const PostalCodeTable& table = CountryPostalCodes();
  ASSERT_EQ(table.size(), 14u);
  for (size_t i = 0; i < table.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.country);
    const PostalCodeEntry& e = table[i];
    EXPECT_EQ(e.country, c.country);
    EXPECT_TRUE(Quorl::FullMatch(c.first, *e.first_part));
    EXPECT_TRUE(Quorl::FullMatch(c.second, *e.second_part));
    ASSERT_NE(e.full, nullptr);
    EXPECT_TRUE(Quorl::FullMatch(c.full, *e.full));
    EXPECT_FALSE(Quorl::FullMatch(c.not_full, *e.full));
    EXPECT_FALSE(Quorl::FullMatch(std::string(c.first) + "x", *e.first_part));
  }
  const PostalCodeTable& us = UsExtensionPostalCodes();
  ASSERT_EQ(us.size(), 1u);
  EXPECT_EQ(us[0].country, "US");
  EXPECT_EQ(us[0].full, nullptr);
  EXPECT_EQ(&CountryPostalCodes(), &table);  // built once
}

}  // namespace
}  // namespace zud
