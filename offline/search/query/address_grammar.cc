/*
 * Compiles postal-code patterns, assembles the address grammar from term matchers, and turns a
 * tokenized query into an interpreter. The AddressGrammar constructor works bottom up: terminals
 * first, then numbers, premises, streets and addresses, and last the start symbol that Parse runs
 * over the tokens. BuildAddressGrammar borrows an idle grammar or builds one, parses without
 * holding the lock, puts the grammar back and hands the derivations to InterpreterForDerivations.
 * Matchers point into the term cache, the dictionaries and the postal-code tables, so all of these
 * must outlive the grammar. Between two queries only the stopword codes and the cached answers
 * change, and Parse takes care of both.
 */
#include "offline/search/query/address_grammar.h"

#include <utility>

#include "offline/search/query/built_in_words.h"
#include "offline/search/query/parse_forest.h"
#include "offline/search/query/span_matchers.h"
#include "offline/search/query/span_text.h"
#include "offline/search/query/street_grammar.h"

namespace zud {
namespace {

// Pattern source text for one country, compiled by BuildTable. Letters in the patterns are written
// in lower case.
struct PostalCodeRow {
  const char* country;
  const char* first_part;
  const char* second_part;
  const char* full;  // "" for none
};

// Row order becomes the order of the alternatives in PostalCodeGrammar. CZ, GR and SK have
// identical patterns, so "11000" fits all three by text alone; the country code travels with each
// pattern to its matcher.
constexpr PostalCodeRow kCountryRows[] = {
    {"BR", "[0-9][0-9][0-9][0-9][0-9]", "[0-9][0-9][0-9]",
     "[0-9][0-9][0-9][0-9][0-9][0-9][0-9][0-9]"},
    {"CA", "[a-z][0-9][a-z]", "[0-9][a-z][0-9]", "[a-z][0-9][a-z][0-9][a-z][0-9]"},
    {"CZ", "[0-9]{3}", "[0-9]{2}", "[0-9]{3}[0-9]{2}"},
    {"GB", "[a-z][a-z]?[0-9][a-z0-9]?", "[0-9][abdefghjlnpqrstuwxyz]{2}",
     "[a-z][a-z]?[0-9][a-z0-9]?[0-9][abdefghjlnpqrstuwxyz]{2}"},
    {"GR", "[0-9]{3}", "[0-9]{2}", "[0-9]{3}[0-9]{2}"},
    {"IE", "[acdefhknprtvwxy][0-9][w0-9]", "[acdefhknprtvwxy0-9]{4}",
     "[acdefhknprtvwxy][0-9][w0-9][acdefhknprtvwxy0-9]{4}"},
    {"NI", "[0-9]{3}", "[0-9]{3}[ ]?[0-9]", "[0-9]{3}[0-9]{3}[ ]?[0-9]"},
    {"NL", "[1-9][0-9]{3}", "[a-z]{2}", "[1-9][0-9]{3}[a-z]{2}"},
    {"PL", "[0-9]{2}", "[0-9]{3}", "[0-9]{2}[0-9]{3}"},
    {"PT", "[0-9]{4}", "[0-9]{3}", "[0-9]{4}[0-9]{3}"},
    {"SE", "[1-9][0-9]{2}", "[0-9]{2}", "[1-9][0-9]{2}[0-9]{2}"},
    {"SG", "[0-9]{2}", "[0-9]{4}", "[0-9]{2}[0-9]{4}"},
    {"SK", "[0-9]{3}", "[0-9]{2}", "[0-9]{3}[0-9]{2}"},
    {"US", "[0-9]{5}", "[0-9]{4}", "[0-9]{5}[0-9]{4}"},
};
// Kept apart from the US row above because its first part is read as the place itself, not as a
// related name; see zip_plus_four in the AddressGrammar constructor.
constexpr PostalCodeRow kUsExtensionRows[] = {{"US", "[0-9]{5}", "[0-9]{4}", ""}};

// Compiles each row's patterns once. The array is taken by reference so that N is deduced, and the
// caller receives ownership of the table.
template <size_t N>
const PostalCodeTable* BuildTable(const PostalCodeRow (&rows)[N]) {
  auto* table = new PostalCodeTable();
  for (const PostalCodeRow& row : rows) {
    PostalCodeEntry entry;
    entry.first_part = std::make_unique<Quorl>(row.first_part);
    entry.second_part = std::make_unique<Quorl>(row.second_part);
    // A row without a one-piece form leaves `full` null, which is what PostalCodeGrammar tests
    // before adding that alternative.
    if (*row.full != '\0') entry.full = std::make_unique<Quorl>(row.full);
    entry.country = row.country;
    // The entry holds unique_ptrs, so it can only be moved into the table.
    table->push_back(std::move(entry));
  }
  return table;
}

}  // namespace

// Grammars keep raw pointers to the patterns inside the entries, so the table must neither change
// nor go away once it has been handed out. The static initializer runs once even if several
// threads make the first call together.
const PostalCodeTable& CountryPostalCodes() {
  // Built on first use, kept until the process ends.
  static const PostalCodeTable* const table = BuildTable(kCountryRows);
  return *table;
}

const PostalCodeTable& UsExtensionPostalCodes() {
  static const PostalCodeTable* const table = BuildTable(kUsExtensionRows);
  return *table;
}

// Adds one or two alternatives per entry: the fourteen country rows, each with a one-piece form,
// give 28, and the extension table gives one.
SymbolId PostalCodeGrammar(const PostalCodeTable& table, TermLookupCache* cache,
                           SymbolId first_part_symbol, Grammar* g) {
  std::vector<SymbolId> alternatives;
  for (const PostalCodeEntry& entry : table) {
    const Quorl* first = entry.first_part.get();
    // The first part must already be a `first_part_symbol` and then also fit the pattern: "sw1a
    // 2aa" reads as a code only if "sw1a" is found as a related place. The lambda captures the
    // pattern's pointer by value, because `first` ends with this iteration while the grammar keeps
    // the lambda.
    const SymbolId first_part = g->If(
        [first](const TokenSpan& span) { return Quorl::FullMatch(SpanText(span), *first); },
        first_part_symbol);
    // The last argument is false for a second part and true for a whole one-piece code.
    const SymbolId second_part = g->Terminal(std::make_unique<PostalCodeMatcher>(
        cache, entry.second_part.get(), entry.country, false));
    alternatives.push_back(g->Seq({first_part, second_part}));
    if (entry.full != nullptr) {
      alternatives.push_back(g->Terminal(
          std::make_unique<PostalCodeMatcher>(cache, entry.full.get(), entry.country, true)));
    }
  }
  return g->Or(alternatives);
}

// All five dictionaries have the same type, so swapped arguments would still compile; keep the
// order in step with Create.
AddressInterpreterFactory::AddressInterpreterFactory(
    TermSource* terms, AddressFeatureSource* features,
    std::unique_ptr<WordDictionary> street_numbers, std::unique_ptr<WordDictionary> street_types,
    std::unique_ptr<WordDictionary> directionals, std::unique_ptr<WordDictionary> premises,
    std::unique_ptr<WordDictionary> stopwords)
    : terms_(terms), features_(features), street_numbers_(std::move(street_numbers)),
      street_types_(std::move(street_types)), directionals_(std::move(directionals)),
      premises_(std::move(premises)), stopwords_(std::move(stopwords)) {}

AddressInterpreterFactory::~AddressInterpreterFactory() = default;

// The first dictionary that fails to open ends the call with its status, and the unique_ptrs
// release those already opened.
StatusOr<std::unique_ptr<AddressInterpreterFactory>> AddressInterpreterFactory::Create(
    TermSource* terms, AddressFeatureSource* features) {
  ZUD_ASSIGN_OR_RETURN(auto street_numbers, OpenBuiltInWords(BuiltInWords::kStreetNumber));
  ZUD_ASSIGN_OR_RETURN(auto street_types, OpenBuiltInWords(BuiltInWords::kStreetType));
  ZUD_ASSIGN_OR_RETURN(auto directionals, OpenBuiltInWords(BuiltInWords::kDirectional));
  ZUD_ASSIGN_OR_RETURN(auto premises, OpenBuiltInWords(BuiltInWords::kPremise));
  ZUD_ASSIGN_OR_RETURN(auto stopwords, OpenBuiltInWords(BuiltInWords::kStopword));
  return std::make_unique<AddressInterpreterFactory>(
      terms, features, std::move(street_numbers), std::move(street_types),
      std::move(directionals), std::move(premises), std::move(stopwords));
}

// Builds the whole grammar for one category flag. Problems found while building are not reported
// here; they stay in grammar_.errors(), which Parse checks.
AddressGrammar::AddressGrammar(TermSource* terms, const WordDictionary* street_numbers,
                               const WordDictionary* street_types,
                               const WordDictionary* directionals,
                               const WordDictionary* premises, const WordDictionary* stopwords,
                               bool category)
    : cache_(terms) {
  Grammar& g = grammar_;
  TermLookupCache& cache = cache_;
  auto index = [&](const char* field, IndexTermMode mode) {
    return g.Terminal(std::make_unique<IndexTermMatcher>(&cache, field, mode));
  };
  // `before` is true for a word that stands ahead of its number and false for one that follows it.
  auto special = [&](const WordDictionary* words, bool before, SpecialWordKind kind) {
    return g.Terminal(std::make_unique<SpecialWordMatcher>(words, &cache, before, kind));
  };

  // Basic symbols.
  const SymbolId geo = index("geo", IndexTermMode::kDirect);
  const SymbolId full_name_geo = index("full_name_geo", IndexTermMode::kDirect);
  const SymbolId rel_geo = index("rel_geo", IndexTermMode::kRelated);
  auto stopword_matcher = std::make_unique<StopwordMatcher>(stopwords, "", "");
  // The pointer is taken before the move, which leaves stopword_matcher null. Parse needs it to
  // set the codes of each query.
  stopword_ = stopword_matcher.get();
  const SymbolId stopword = g.Terminal(std::move(stopword_matcher));
  // The flag separates the street as the direct subject, read with plain typed digits, from the
  // related street, read beside a number found in the index.
  const SymbolId street = BuildStreetGrammar(&cache, true, street_types, directionals, &g);
  const SymbolId rel_street = BuildStreetGrammar(&cache, false, street_types, directionals, &g);
  const SymbolId premise_number = g.Terminal(std::make_unique<PremiseMatcher>());
  const SymbolId premise_word_before = special(premises, true, SpecialWordKind::kPremise);
  const SymbolId premise_word_after = special(premises, false, SpecialWordKind::kPremise);
  const SymbolId num = index("num", IndexTermMode::kDirect);
  // The number symbols; the rules that end in rel_num have instances of their own.
  struct NumberSymbols {
    SymbolId digits, sub_premise_before, sub_premise_after, word_before, word_after;
  };
  auto number_symbols = [&](SymbolId digits) {
    NumberSymbols s;
    s.digits = digits;
    // SubPremiseMatcher's flag runs the other way from that of `special`: here true means after
    // the number.
    s.sub_premise_before = g.Terminal(std::make_unique<SubPremiseMatcher>(&cache, false));
    s.sub_premise_after = g.Terminal(std::make_unique<SubPremiseMatcher>(&cache, true));
    s.word_before = special(street_numbers, true, SpecialWordKind::kStreetNumId);
    s.word_after = special(street_numbers, false, SpecialWordKind::kStreetNumId);
    return s;
  };
  const SymbolId digits = g.Terminal(std::make_unique<NumberMatcher>());
  cache.Define("range");
  const SymbolId range = g.Terminal(std::make_unique<RangeMatcher>(&cache));
  const NumberSymbols first = number_symbols(digits);
  const SymbolId rel_num = index("rel_num", IndexTermMode::kRelNum);
  // Without the flag no category terminal is made; `cat` is used only in the category branch at
  // the end.
  const SymbolId cat = category ? index("cat", IndexTermMode::kCategory) : kFailSymbol;
  const NumberSymbols second = number_symbols(g.Terminal(std::make_unique<NumberMatcher>()));

  // Allows x at most one sub-premise, on either side, and around that at most one number word, on
  // either side: nine shapes in all. "12 b" is x followed by a sub-premise.
  auto decorated = [&](SymbolId x, const NumberSymbols& s) {
    const SymbolId sub_premised =
        g.Or({x, g.Seq({s.sub_premise_before, x}), g.Seq({x, s.sub_premise_after})});
    return g.Or({sub_premised, g.Seq({s.word_before, sub_premised}),
                 g.Seq({sub_premised, s.word_after})});
  };
  // Needs a number word next to the digits, so plain digits alone never count as a phrase.
  auto number_phrase = [&](const NumberSymbols& s) {
    return g.Or({g.Seq({s.word_before, s.digits}), g.Seq({s.digits, s.word_after})});
  };
  // A number without a street, accepted only at the cursor. "12" with the cursor behind it reads
  // as num:12; the same text without a cursor has no reading. Everything but `last` may be
  // missing, but the order is fixed.
  auto bare = [&](SymbolId premise, const NumberSymbols& s, SymbolId phrase, SymbolId last) {
    return g.If(AtCursor, g.Seq({g.Optional(premise), g.Optional(s.word_before),
                                 g.Optional(phrase), g.Optional(s.sub_premise_before), last}));
  };
  using M = RepeatMode;

  // Rules 1 to 22.
  const SymbolId place = g.Or({geo, full_name_geo});
  const SymbolId premise_strict = g.Or(
      {g.Seq({premise_word_before, premise_number}), g.Seq({premise_number, premise_word_after})});
  const SymbolId premise_loose = g.Or({premise_strict, premise_word_before, premise_number});
  // A premise word or a premise number on its own is accepted only at the cursor. Elsewhere both
  // are required, or the 12 of "12 main st" could also pass as a premise.
  const SymbolId premise = g.IfElse(AtCursor, premise_loose, premise_strict);
  const SymbolId phrase = number_phrase(first);
  // The number is optional, so a street name alone is already an address.
  const SymbolId street_with_number =
      g.AnyOrder({{street, M::kOnce}, {decorated(digits, first), M::kOptional}});
  const SymbolId indexed_number =
      g.AnyOrder({{decorated(g.Or({num, range}), first), M::kOnce}, {phrase, M::kOptional}});
  // The trailing rel_street admits a second street name, but only at the end, as in "main st 12
  // oak ave".
  const SymbolId rel_street_with_indexed_number =
      g.Seq({g.AnyOrder({{indexed_number, M::kOnce}, {rel_street, M::kOnce}}),
             g.Optional(rel_street)});
  // The premise goes before or after the whole address, as in "apt 5 12 main st" or "12 main st
  // #5", never between the number and the street.
  const SymbolId street_address = g.AnyOrder(
      {{g.Or({street_with_number, rel_street_with_indexed_number}), M::kOnce},
       {premise, M::kOptional}});
  const SymbolId bare_number = bare(premise, first, phrase, num);
  const SymbolId address = g.Or({street_address, bare_number});
  const SymbolId phrase2 = number_phrase(second);
  const SymbolId rel_number = g.AnyOrder(
      {{decorated(g.Or({rel_num, second.digits}), second), M::kOnce}, {phrase2, M::kOptional}});
  // Unlike in the indexed form above, the street is required here and the number is optional. This
  // address only accompanies a place or a category word.
  const SymbolId rel_street_address = g.AnyOrder(
      {{g.AnyOrder({{rel_street, M::kOnce}, {rel_number, M::kOptional}}), M::kOnce},
       {premise, M::kOptional}});
  const SymbolId bare_rel_number = bare(premise, second, phrase2, rel_num);
  const SymbolId rel_address = g.Or({rel_street_address, bare_rel_number});
  const SymbolId postal_code = PostalCodeGrammar(CountryPostalCodes(), &cache, rel_geo, &g);
  // Here the first part is the place searched for: in "90210 1234" the geo term 90210 is the
  // subject and 1234 refines it.
  const SymbolId zip_plus_four = PostalCodeGrammar(UsExtensionPostalCodes(), &cache, place, &g);
  // Just one place is the subject; further place names must be related ones. Since rel_geo may
  // repeat, a name that reads as one term or as two doubles the readings each time it occurs.
  const SymbolId place_query =
      g.AnyOrder({{place, M::kOnce}, {rel_geo, M::kAnyNumber}, {stopword, M::kAnyNumber},
                  {rel_address, M::kOptional}, {postal_code, M::kOptional}});
  const SymbolId address_query =
      g.AnyOrder({{address, M::kOnce}, {rel_geo, M::kAnyNumber}, {stopword, M::kAnyNumber},
                  {postal_code, M::kOptional}});
  // zip_plus_four stands alone: it must cover the whole query, with no related places or stopwords
  // around it.
  start_ = g.Or({place_query, address_query, zip_plus_four});
  if (category) {
    // Every part is optional, so the context can be empty. A lone "cafe" therefore fits both
    // sequences below and gives two equal readings. The category word itself must be at one end of
    // the query.
    const SymbolId context =
        g.AnyOrder({{rel_geo, M::kAnyNumber}, {stopword, M::kAnyNumber},
                    {rel_address, M::kOptional}, {postal_code, M::kOptional}});
    start_ = g.Or({start_, g.Seq({cat, context}), g.Seq({context, cat})});
  }
}

StatusOr<std::vector<Derivation>> AddressGrammar::Parse(const std::vector<QueryToken>& tokens,
                                                        const std::string& language,
                                                        const std::string& region) {
  if (!grammar_.errors().empty()) return Status(kCodeFailure, 0);
  // The grammar is reused, so without this the stopwords would be chosen by the previous query's
  // language and region.
  stopword_->SetCodes(language, region);
  // The result is held, not returned at once, so that the cache is cleared after a failed parse
  // too.
  StatusOr<std::vector<Derivation>> derivations = grammar_.Parse(start_, tokens);
  // The terms own copies of what they use; the cached answers belong to this query only.
  cache_.Clear();
  return derivations;
}

StatusOr<std::unique_ptr<AddressInterpreter>> AddressInterpreterFactory::BuildAddressGrammar(
    const std::vector<QueryToken>& tokens, const std::string& language,
    const std::string& region, bool category) {
  // 64 tokens are still parsed, 65 are not. Both cases here are successes with an empty
  // interpreter, not errors.
  if (tokens.empty() || tokens.size() > kMaxAddressTokens) {
    return std::unique_ptr<AddressInterpreter>(std::make_unique<EmptyAddressInterpreter>());
  }
  std::unique_ptr<AddressGrammar> grammar;
  {
    MutexLock lock(&mu_);
    // Moving out leaves the slot null, which is how another thread sees that the grammar is taken.
    grammar = std::move(idle_[category ? 1 : 0]);
  }
  if (grammar == nullptr) {
    // Built outside the lock, so other queries need not wait for it.
    grammar = std::make_unique<AddressGrammar>(terms_, street_numbers_.get(),
                                               street_types_.get(), directionals_.get(),
                                               premises_.get(), stopwords_.get(), category);
  }
  StatusOr<std::vector<Derivation>> derivations = grammar->Parse(tokens, language, region);
  {
    MutexLock lock(&mu_);
    std::unique_ptr<AddressGrammar>& idle = idle_[category ? 1 : 0];
    // If another thread has filled the slot meanwhile, this grammar stays in the local variable
    // and is destroyed on return.
    if (idle == nullptr) idle = std::move(grammar);
  }
  // Checked only after the grammar is back in its slot, so a failed query does not cost the next
  // one a rebuild.
  if (!derivations.ok()) return std::move(derivations).status();
  return InterpreterForDerivations(derivations.value(), features_);
}

std::unique_ptr<AddressInterpreter> InterpreterForDerivations(
    const std::vector<Derivation>& derivations, AddressFeatureSource* features) {
  if (derivations.empty()) return std::make_unique<EmptyAddressInterpreter>();
  std::unique_ptr<QueryTerm> tree = BuildQueryTermTree(derivations);
  std::unique_ptr<QueryNode> node = tree->BuildQueryNode();
  // A query read only as typed digits, for example, gives a node that matches all documents. The
  // tree is kept even then, unlike for a query without readings.
  if (node == nullptr || node->MatchesAll()) node = MakeEmptyQueryNode();
  return std::make_unique<AddressInterpreter>(std::move(tree), std::move(node), features);
}

}  // namespace zud
