// WordDictionary: a built-in dictionary of query words (street-number, street-type,
// directional and premise words, stopwords), each with its serialized constraint set. Stored
// as a labelled trie of the index's term dictionaries: word -> constraint record bytes.
//
// Immutable after opening; lookups may come from several threads, iterators belong to one.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_WORD_DICTIONARY_H_
#define ZUD_OFFLINE_SEARCH_QUERY_WORD_DICTIONARY_H_

#include <memory>
#include <string>
#include <string_view>

#include "offline/search/index/term_dictionary.h"
#include "util/statusor.h"

namespace zud {

struct WordLookup {
  bool found = false;       // some word begins with the text
  std::string suffix;       // what the found word has beyond the text; empty: the text itself
  bool has_entry = false;   // the found word is a word (not only a shared beginning)
  std::string record;       // its constraint record bytes
};

class WordDictionary {
 public:
  // Opens the labelled-trie bytes (copied). Status(kCodeFailure, 0) when they do not open.
  static StatusOr<std::unique_ptr<WordDictionary>> Open(std::string_view bytes);

  // The word `text` is, or the one word every word beginning with `text` shares.
  // Damaged bytes give Status(kCodeFailure, 0).
  StatusOr<WordLookup> Lookup(const std::string& text) const;
  // The words that begin with `prefix`, in term order (key: the word, value: its record).
  // Null when the dictionary cannot be read.
  std::unique_ptr<TermIterator> NewPrefixIterator(const std::string& prefix) const {
    return dictionary_->NewIterator(prefix);
  }

 private:
  explicit WordDictionary(std::unique_ptr<TermDictionary> dictionary)
      : dictionary_(std::move(dictionary)) {}

  std::unique_ptr<TermDictionary> dictionary_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_WORD_DICTIONARY_H_
