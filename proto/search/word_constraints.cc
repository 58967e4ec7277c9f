/*
 * Decides from serialized constraint sets whether a word is a stopword and where a special word
 * applies. Both entry points parse the bytes into a local message and turn a failed parse into an
 * error status. The stopword check stops at its first match, while the place lookup collects
 * matches, then sorts and deduplicates them. A resulting place can then be turned into index
 * terms.
 */
#include "proto/search/word_constraints.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <tuple>

#include "proto/search/word_constraints.pb.h"
#include "util/status.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::SpecialWordConstraintProto;
using ::lumo_zud_offline::search::SpecialWordConstraintSetProto;
using ::lumo_zud_offline::search::StopwordConstraintProto;
using ::lumo_zud_offline::search::StopwordConstraintSetProto;

template <typename M>
bool ParseSet(std::string_view bytes, M* set) {
  // ParseFromArray takes an int length, so a larger size is refused here before the cast could
  // change it.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return false;
  return set->ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
}

// The wildcard works one way: an empty `value` accepts anything, but an empty `wanted` does not
// match a `value` of "US".
bool EmptyOrEqual(const std::string& value, std::string_view wanted) {
  return value.empty() || value == wanted;
}

}  // namespace

StatusOr<bool> StopwordApplies(std::string_view serialized_set, std::string_view language,
                               std::string_view region) {
  StopwordConstraintSetProto set;
  if (!ParseSet(serialized_set, &set)) return Status(kCodeFailure, 0);
  for (const StopwordConstraintProto& constraint : set.constraints()) {
    if (EmptyOrEqual(constraint.country(), region) &&
        EmptyOrEqual(constraint.language(), language)) {
      return true;
    }
  }
  return false;
}

StatusOr<std::vector<SpecialWordPlace>> SpecialWordPlaces(std::string_view serialized_set,
                                                          SpecialWordPosition position) {
  SpecialWordConstraintSetProto set;
  if (!ParseSet(serialized_set, &set)) return Status(kCodeFailure, 0);
  std::vector<SpecialWordPlace> places;
  for (const SpecialWordConstraintProto& constraint : set.constraints()) {
    const bool holds = position == SpecialWordPosition::kBeforeName ? constraint.before_name()
                                                                    : constraint.after_name();
    if (holds) places.push_back({constraint.country(), constraint.street_language()});
  }
  // std::tie holds references, so comparing two places copies no strings.
  const auto key = [](const SpecialWordPlace& p) { return std::tie(p.country, p.street_language); };
  std::sort(places.begin(), places.end(),
            [&](const SpecialWordPlace& a, const SpecialWordPlace& b) { return key(a) < key(b); });
  // std::unique drops only adjacent equals, so it depends on the sort above.
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return places;
}

std::vector<std::string> SpecialWordPlaceTerms(const SpecialWordPlace& place) {
  std::vector<std::string> terms;
  if (!place.country.empty()) terms.push_back("country:" + place.country);
  if (!place.street_language.empty()) terms.push_back("street_language:" + place.street_language);
  return terms;
}

}  // namespace zud
