/*
 * Wraps a labelled trie and translates its lookup results and errors into WordLookup and a status.
 */
#include "offline/search/query/word_dictionary.h"

#include <utility>

#include "offline/search/index/labelled_trie_dictionary.h"
#include "strings/memblock.h"

namespace zud {

StatusOr<std::unique_ptr<WordDictionary>> WordDictionary::Open(std::string_view bytes) {
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<TermDictionary> trie,
                       OpenLabelledTrieDictionary(
                           std::make_unique<StringMemBlock>(std::string(bytes))));
  return std::unique_ptr<WordDictionary>(new WordDictionary(std::move(trie)));
}

StatusOr<WordLookup> WordDictionary::Lookup(const std::string& text) const {
  WordLookup lookup;
  std::unique_ptr<MemBlock> value;
  Status error;
  lookup.found = dictionary_->Lookup(text, &lookup.suffix, &value, &error);
  if (!error.ok()) return Status(kCodeFailure, 0);
  if (!lookup.found) {
    // Clears whatever the trie wrote, so a miss returns a default WordLookup.
    lookup.suffix.clear();
    return lookup;
  }
  // A null value marks a beginning shared by several words. A word with an empty record still sets
  // has_entry, which is why the flag exists beside `record`.
  if (value != nullptr) {
    lookup.has_entry = true;
    lookup.record.assign(value->data(), value->length());
  }
  return lookup;
}

}  // namespace zud
