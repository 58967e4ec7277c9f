// The built-in word dictionaries of the query grammar, compiled at build time from the word
// lists in words/ (tools/words/embed_words.py) into labelled tries embedded in the library.
// The bytes are constant; any thread.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_BUILT_IN_WORDS_H_
#define ZUD_OFFLINE_SEARCH_QUERY_BUILT_IN_WORDS_H_

#include <memory>
#include <string_view>

#include "offline/search/query/word_dictionary.h"
#include "util/statusor.h"

namespace zud {

enum class BuiltInWords {
  kStreetNumber = 0,  // house-number words ("no", "nr"), special-word constraints
  kStreetType = 1,    // street-type words ("st", "straat")
  kDirectional = 2,   // directional words ("n", "noord")
  kPremise = 3,       // premise (unit) words ("apt", "suite")
  kStopword = 4,      // stopwords, stopword constraints
};

// The embedded labelled-trie bytes of a dictionary.
std::string_view BuiltInWordBytes(BuiltInWords which);

// A dictionary over those bytes.
StatusOr<std::unique_ptr<WordDictionary>> OpenBuiltInWords(BuiltInWords which);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_BUILT_IN_WORDS_H_
