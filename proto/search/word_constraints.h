// Evaluation of the word constraint sets that the built-in word tries store with a word: the
// stopword check for a request's language and region, and the places (country and street
// language pairs) a special word applies to at one position, with the index terms that
// restrict documents to such a place. Plain functions over their arguments; any thread.
#ifndef ZUD_PROTO_SEARCH_WORD_CONSTRAINTS_H_
#define ZUD_PROTO_SEARCH_WORD_CONSTRAINTS_H_

#include <string>
#include <string_view>
#include <vector>

#include "util/statusor.h"

namespace zud {

// Whether a serialized lumo_zud_offline.search.StopwordConstraintSetProto makes its word a
// stopword for a request of `language` and `region`: true at the first constraint whose
// country is empty or equal to `region` and whose language is empty or equal to `language`
// (byte equality); false when none is (an empty set too). Bytes that do not parse give
// canonical code 2, detail 0.
StatusOr<bool> StopwordApplies(std::string_view serialized_set, std::string_view language,
                               std::string_view region);

// Where a special word stands relative to the name it qualifies.
enum class SpecialWordPosition { kBeforeName, kAfterName };

// One place a special word applies to; an empty value does not restrict.
struct SpecialWordPlace {
  std::string country;
  std::string street_language;

  bool operator==(const SpecialWordPlace&) const = default;
};

// The distinct (country, street language) pairs of the constraints of a serialized
// lumo_zud_offline.search.SpecialWordConstraintSetProto that hold at `position` (before_name
// or after_name set), ordered by country and then street language in byte order. A constraint
// with neither flag takes part nowhere. Bytes that do not parse give canonical code 2,
// detail 0.
StatusOr<std::vector<SpecialWordPlace>> SpecialWordPlaces(std::string_view serialized_set,
                                                          SpecialWordPosition position);

// The index terms whose documents a place restricts a special word to: "country:" and the
// country when it is not empty, then "street_language:" and the street language when it is not
// empty. A place with both empty yields no term.
std::vector<std::string> SpecialWordPlaceTerms(const SpecialWordPlace& place);

}  // namespace zud

#endif  // ZUD_PROTO_SEARCH_WORD_CONSTRAINTS_H_
