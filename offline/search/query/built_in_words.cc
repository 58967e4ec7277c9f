/*
 * Selects the embedded bytes of a built-in dictionary and opens a word dictionary over them. A new
 * dictionary needs its pair of symbols declared here and a case in the switch.
 */
#include "offline/search/query/built_in_words.h"

#include <cstddef>

namespace zud {

// Defined by the generated built_in_words_data.cc.
extern const unsigned char kStreetNumberWords[];
// The arrays are declared without a bound, so sizeof cannot be used here and the length comes as
// its own symbol.
extern const size_t kStreetNumberWordsSize;
extern const unsigned char kStreetTypeWords[];
extern const size_t kStreetTypeWordsSize;
extern const unsigned char kDirectionalWords[];
extern const size_t kDirectionalWordsSize;
extern const unsigned char kPremiseWords[];
extern const size_t kPremiseWordsSize;
extern const unsigned char kStopwords[];
extern const size_t kStopwordsSize;

namespace {

// The explicit size keeps zero bytes inside the data from ending the view.
std::string_view View(const unsigned char* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

}  // namespace

std::string_view BuiltInWordBytes(BuiltInWords which) {
  switch (which) {
    case BuiltInWords::kStreetNumber:
      return View(kStreetNumberWords, kStreetNumberWordsSize);
    case BuiltInWords::kStreetType:
      return View(kStreetTypeWords, kStreetTypeWordsSize);
    case BuiltInWords::kDirectional:
      return View(kDirectionalWords, kDirectionalWordsSize);
    case BuiltInWords::kPremise:
      return View(kPremiseWords, kPremiseWordsSize);
    case BuiltInWords::kStopword:
      return View(kStopwords, kStopwordsSize);
  }
  // Reached only for a value outside the enumerators.
  return std::string_view();
}

StatusOr<std::unique_ptr<WordDictionary>> OpenBuiltInWords(BuiltInWords which) {
  return WordDictionary::Open(BuiltInWordBytes(which));
}

}  // namespace zud
