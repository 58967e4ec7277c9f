// The address grammar: reads a query as a place name or a street address, in any order with
// related place names, noise words, premise designations and postal codes, and builds the
// address interpreter of the query. AddressInterpreterFactory holds what every query shares:
// the term and feature sources of the loaded index and the built-in word dictionaries.
//
// A factory keeps one grammar per category flag from query to query; a query takes it out
// while it parses, so a factory may serve several threads. The postal-code tables are built
// once per process and read by any thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_ADDRESS_GRAMMAR_H_
#define ZUD_OFFLINE_SEARCH_QUERY_ADDRESS_GRAMMAR_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/search/query/address_interpreter.h"
#include "offline/search/query/grammar.h"
#include "offline/search/query/query_token.h"
#include "offline/search/query/street_grammar.h"
#include "offline/search/query/term_lookup_cache.h"
#include "offline/search/query/word_dictionary.h"
#include "regex/quorl.h"
#include "util/statusor.h"

namespace zud {

// Queries of more tokens get the empty interpreter: the chart's work grows with the cube of
// the length, and no address comes near this many words.
constexpr size_t kMaxAddressTokens = 64;

struct PostalCodeEntry {
  std::unique_ptr<Quorl> first_part;
  std::unique_ptr<Quorl> second_part;
  std::unique_ptr<Quorl> full;  // null: no one-piece form
  std::string country;
};
using PostalCodeTable = std::vector<PostalCodeEntry>;

// The fourteen countries' postal codes, and the US ZIP+4 extension (no one-piece form).
const PostalCodeTable& CountryPostalCodes();
const PostalCodeTable& UsExtensionPostalCodes();

// Or, over the table's entries in order, of: the first part (a span of `first_part_symbol`
// whose text fully matches the first-part pattern) followed by a second part matching its
// pattern, then, when the entry has one, a one-piece code matching the full pattern.
SymbolId PostalCodeGrammar(const PostalCodeTable& table, TermLookupCache* cache,
                           SymbolId first_part_symbol, Grammar* grammar);

// The interpreter of parsed derivations: the empty interpreter for none; otherwise their folded
// term tree and its node, the empty node taking the place of one that matches every document
// (a reading that restricts nothing retrieves nothing).
std::unique_ptr<AddressInterpreter> InterpreterForDerivations(
    const std::vector<Derivation>& derivations, AddressFeatureSource* features);

// The address grammar of one category flag, with the term cache that its matchers share:
// built once and then parsed for one query after another (only the stopword matcher's codes
// and the cached answers belong to a query, and each parse sets the one and drops the other).
// One parse at a time.
class AddressGrammar {
 public:
  // The dictionaries are not owned and must outlive the grammar.
  AddressGrammar(TermSource* terms, const WordDictionary* street_numbers,
                 const WordDictionary* street_types, const WordDictionary* directionals,
                 const WordDictionary* premises, const WordDictionary* stopwords,
                 bool category);

  // The derivations of the start symbol over all of `tokens` (not empty), none when there is
  // no reading. Status(kCodeFailure, 0) when the grammar has errors; failures of the term
  // source come back unchanged.
  StatusOr<std::vector<Derivation>> Parse(const std::vector<QueryToken>& tokens,
                                          const std::string& language,
                                          const std::string& region);

 private:
  TermLookupCache cache_;  // before the grammar, whose matchers borrow it
  Grammar grammar_;
  SymbolId start_ = kFailSymbol;
  StopwordMatcher* stopword_ = nullptr;  // owned by a terminal of the grammar
};

class AddressInterpreterFactory {
 public:
  // The sources are not owned and must outlive the factory and its interpreters. The street
  // types are the larger street-word dictionary of the street grammars, the directionals the
  // smaller.
  AddressInterpreterFactory(TermSource* terms, AddressFeatureSource* features,
                            std::unique_ptr<WordDictionary> street_numbers,
                            std::unique_ptr<WordDictionary> street_types,
                            std::unique_ptr<WordDictionary> directionals,
                            std::unique_ptr<WordDictionary> premises,
                            std::unique_ptr<WordDictionary> stopwords);
  virtual ~AddressInterpreterFactory();

  // A factory over the built-in dictionaries.
  static StatusOr<std::unique_ptr<AddressInterpreterFactory>> Create(
      TermSource* terms, AddressFeatureSource* features);

  // The interpreter of the query: the empty interpreter for no tokens, more than
  // kMaxAddressTokens, or no reading; otherwise the folded readings and their retrieval node
  // (the empty node when the node would match every document). Grammar errors give
  // Status(kCodeFailure, 0); failures of the term source come back unchanged.
  virtual StatusOr<std::unique_ptr<AddressInterpreter>> BuildAddressGrammar(
      const std::vector<QueryToken>& tokens, const std::string& language,
      const std::string& region, bool category);

 private:
  TermSource* terms_;
  AddressFeatureSource* features_;
  std::unique_ptr<WordDictionary> street_numbers_;
  std::unique_ptr<WordDictionary> street_types_;
  std::unique_ptr<WordDictionary> directionals_;
  std::unique_ptr<WordDictionary> premises_;
  // Built once for the factory and only read by the queries' stopword matchers.
  std::unique_ptr<WordDictionary> stopwords_;
  // The grammar of each category flag, built at its first query and kept. A query takes it
  // out while it parses; one that finds it taken (another thread's query) builds its own.
  Mutex mu_;
  std::unique_ptr<AddressGrammar> idle_[2] ZUD_GUARDED_BY(mu_);
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_ADDRESS_GRAMMAR_H_
