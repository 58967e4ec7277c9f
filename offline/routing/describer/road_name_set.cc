/*
 * Reads a segment's name notes into a set with one name per core, combines such sets, and picks
 * the names to show for a language. FromSegment takes names from the NameCache and hands them to
 * Build, which settles conflicts and computes the top priority that later narrowing, removal and
 * selection compare against. Selection goes through SelectNamesForLanguage, which filters by
 * priority and visibility and then asks SelectByLanguage for the best language match. The walks
 * over two sets depend on the set order, in which names with equal cores meet.
 */
#include "offline/routing/describer/road_name_set.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "i18n/identifiers/language_info.h"
#include "offline/routing/describer/road_lists.h"
#include "offline/routing/tile/routile_note_cursor.h"

namespace zud {
namespace {

constexpr int32_t kNameNotes = 1;
constexpr int32_t kTollNotes = 4;
constexpr int32_t kAnyToll = -2;

bool Contains(const std::vector<LangCode>& codes, LangCode code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Whether `candidate` should take the place of `present`, which has an equal parsed form.
bool Replaces(const RoadName& candidate, const RoadName& present) {
  // Each test decides only when the two names differ in it, so the order of insertion matters only
  // for names equal in all of them; then the present one stays.
  if (candidate.priority() != present.priority()) {
    return candidate.priority() > present.priority();
  }
  const bool candidate_loses = (candidate.flags() & kNameFlagLosesTies) != 0;
  const bool present_loses = (present.flags() & kNameFlagLosesTies) != 0;
  if (candidate_loses != present_loses) return present_loses;
  const std::string& a = candidate.further_text();
  const std::string& b = present.further_text();
  if (a != b) {
    // One of the two is empty here, so the candidate wins exactly when its own further text is the
    // one that is not.
    if (a.empty() || b.empty()) return !a.empty();
    return a < b;
  }
  return candidate.text() > present.text();
}

// The selected names of a and b, paired in set order, all satisfying `same`.
template <typename Same>
bool SelectedNamesPair(const RoadNameSet& a, const Localizer* localizer, const RoadNameSet& b,
                       Same same) {
  // Both sets are selected for the same language, but each with its own countries and top
  // priority. Two empty selections count as a pair, so sets with nothing to show compare as equal.
  const std::string language = LanguageOfLocalizer(localizer);
  NameSet first, second;
  a.SelectNames(language, &first);
  b.SelectNames(language, &second);
  if (first.size() != second.size()) return false;
  return std::equal(first.begin(), first.end(), second.begin(),
                    [&](const RoadName* x, const RoadName* y) { return same(*x, *y); });
}

}  // namespace

RoadNameSet RoadNameSet::FromSegment(RoadSegmentHandle& handle, NameCache* cache) {
  RoadNameSet set;
  const std::string country = handle.GetCountryCode();
  std::vector<const RoadName*> list;
  int read = 0;
  // The limit counts notes, not distinct names, so notes whose names are already cached use it up
  // as well.
  for (std::unique_ptr<NoteCursor> cursor = handle.NewNoteCursor(kNameNotes);
       !cursor->Done() && read < kMaxNameNotesPerSegment; cursor->Next(), ++read) {
    const uint64_t key = cursor->Id();
    const RoadName* name = cache->Find(key);
    // The note's name is read from the cursor only when its key is not cached yet; a later segment
    // with the same key gets the same pointer.
    if (name == nullptr) name = cache->GetOrCreate(cursor->Name(), country, key);
    list.push_back(name);
  }
  set.Build(list, country, cache);
  // The key must be added after Build, which clears the road keys along with the names.
  set.road_keys_.insert(handle.GetRoadKey());
  return set;
}

void RoadNameSet::Build(const std::vector<const RoadName*>& list, const std::string& country,
                        NameCache* cache) {
  Clear();
  LanguageInfo* info = LanguageInfo::GetInstance();
  // While the list is read, names_ holds the base of each kept name, and `merged` the languages
  // of those bases that stand for more than their own: each base's list grows in place, and
  // its one language copy is made when the list is read.
  std::unordered_map<const RoadName*, std::vector<LangCode>> merged;
  // The old name has to go first: the new one may have other affix words and so another place in
  // the set, and Insert alone would leave two names with one core.
  auto replace = [&](const RoadName* present, const RoadName* name) {
    names_.erase(present);
    merged.erase(present);
    Insert(name);
  };
  for (const RoadName* x : list) {
    const RoadName* y = FindParsedRoadNameByCore(names_, *x);
    if (y == nullptr) {
      Insert(x);
      continue;
    }
    // Visibility is settled before priority: a visible name of priority 1 replaces a hidden one of
    // priority 3.
    if (x->hidden() != y->hidden()) {
      if (!x->hidden()) replace(y, x);
      continue;
    }
    if (x->priority() != y->priority()) {
      if (x->priority() > y->priority()) replace(y, x);
      continue;
    }
    std::vector<LangCode> languages;
    auto it = merged.find(y);
    if (it != merged.end()) {
      // The list is moved out of `merged`, so each path below must either put it back or drop the
      // entry. When the form with more affix words wins, replace() erases the entry and `it` may
      // no longer be used.
      languages = std::move(it->second);
    } else {
      // A name that is already a language copy brings its whole list; any other name starts with
      // its own language. For one name noted in en, fr and en again, the list becomes en, fr, and
      // the third note adds nothing.
      languages = y->further_languages();
      if (languages.empty()) languages.push_back(info->FromOther(y->language()));
    }
    const LangCode x_language = info->FromOther(x->language());
    const bool new_language = !Contains(languages, x_language);
    if (new_language) languages.push_back(x_language);
    if (CompareRoadNames(*x, *y) == kNameMoreAffixes) {
      // The form with more affix words stands for the languages merged so far only when it
      // brings a new one; else it stands for its own.
      replace(y, x);
      if (new_language) merged[x] = std::move(languages);
    } else if (it != merged.end()) {
      it->second = std::move(languages);
    } else if (new_language) {
      merged[y] = std::move(languages);
    }
  }
  for (auto& [base, languages] : merged) {
    // The copy equals its base in everything Replaces looks at, so without this erase Insert would
    // keep the base and lose the merged languages.
    names_.erase(base);
    Insert(cache->LanguageCopy(*base, std::move(languages)));
  }
  if (!country.empty()) country_codes_.insert(country);
  // This must follow the exchange of bases for copies and counts visible names only, so a set of
  // hidden names gets 0.
  top_priority_ = TopPriority(names_);
}

void RoadNameSet::Insert(NameSet* names, const RoadName* name) {
  auto [it, inserted] = names->insert(name);
  if (inserted || !Replaces(*name, **it)) return;
  // Set elements can't be changed in place, so the loser is erased and the position after it
  // serves as the hint for the new name.
  it = names->erase(it);
  names->insert(it, name);
}

void RoadNameSet::Clear() {
  names_.clear();
  top_priority_ = 0;
  road_keys_.clear();
  country_codes_.clear();
}

bool RoadNameSet::IsEmptyForDisplay() const {
  // This also holds for a set with no names at all.
  return std::none_of(names_.begin(), names_.end(),
                      [](const RoadName* name) { return !name->hidden(); });
}

bool RoadNameSet::ContainsAll(const RoadNameSet& b) const {
  // Only keys are compared, not names; when `b` has no keys, the display test alone decides.
  for (uint64_t key : b.road_keys_) {
    if (road_keys_.count(key) == 0) return false;
  }
  return IsEmptyForDisplay() == b.IsEmptyForDisplay();
}

bool RoadNameSet::CanNarrowTo(const RoadNameSet& b, NameSet* out) const {
  IntersectNameSets(names_, b.names_, out);
  // With top priority 2, sharing only a name of priority 1 fails. With top priority 0 the first
  // test passes even if nothing is shared, so the second one keeps a set without ranked names from
  // narrowing to one that has them.
  bool ok = TopPriority(*out) >= top_priority_ && !(top_priority_ == 0 && b.top_priority_ != 0);
  if (ok) {
    auto preferred = [](const NameSet& names) {
      NameSet kept;
      for (const RoadName* name : names) {
        if (name->preferred()) kept.insert(name);
      }
      return kept;
    };
    const NameSet a16 = preferred(names_);
    const NameSet b16 = preferred(b.names_);
    // If both sides have preferred names, they must share the core of one. If only one side has
    // them, a preferred name must be among the shared names; IntersectNameSets picks the preferred
    // name of a pair, so this asks whether its core is shared.
    if (!a16.empty() && !b16.empty()) {
      NameSet shared;
      IntersectNameSets(a16, b16, &shared);
      ok = !shared.empty();
    } else if (!a16.empty() || !b16.empty()) {
      ok = std::any_of(out->begin(), out->end(),
                       [](const RoadName* name) { return name->preferred(); });
    }
  }
  if (!ok) out->clear();
  return ok;
}

bool RoadNameSet::NarrowTo(const RoadNameSet& b) {
  NameSet out;
  // Narrowing goes through a local set, so a refusal leaves this set as it was.
  if (!CanNarrowTo(b, &out)) return false;
  names_ = std::move(out);
  road_keys_.insert(b.road_keys_.begin(), b.road_keys_.end());
  return true;
}

bool RoadNameSet::RemoveNamesOf(const NameSet& b) {
  NameSet kept;
  auto a_it = names_.begin();
  auto b_it = b.begin();
  while (a_it != names_.end()) {
    if (b_it == b.end() || (*a_it)->core() < (*b_it)->core()) {
      kept.insert(kept.end(), *a_it++);
    } else if ((*a_it)->core() == (*b_it)->core()) {
      // Only the first iterator moves, so further names of this set with the same core but other
      // affix words are dropped as well.
      ++a_it;
    } else {
      ++b_it;
    }
  }
  // If the only visible name of priority 3 would go and the best one left has 2, nothing is
  // removed.
  if (TopPriority(kept) < top_priority_) return false;
  names_ = std::move(kept);
  return true;
}

void RoadNameSet::SelectNames(const std::string& language, NameSet* out) const {
  SelectNamesForLanguage(names_, language, country_codes_, top_priority_, false, nullptr, out);
}

void RoadNameSet::SelectForDisplay(const Localizer* localizer, bool all_names,
                                   const RenderRequest* request, NameSet* out) const {
  SelectNamesForLanguage(names_, LanguageOfLocalizer(localizer), country_codes_, top_priority_,
                         !all_names, request, out);
}

std::vector<const RoadName*> RoadNameSet::DisplayNameList(const Localizer* localizer,
                                                          const RenderRequest* request) const {
  NameSet selected;
  SelectForDisplay(localizer, true, request, &selected);
  // The set is sorted by parsed form, so the names are copied to a list that can take the display
  // order.
  std::vector<const RoadName*> list(selected.begin(), selected.end());
  OrderNamesForDisplay(&list);
  return list;
}

bool RoadNameSet::SameNames(const Localizer* localizer, const RoadNameSet& b) const {
  return SelectedNamesPair(*this, localizer, b, [](const RoadName& x, const RoadName& y) {
    return &x == &y || x.core() == y.core();
  });
}

bool RoadNameSet::SameNamesWithAffixes(const Localizer* localizer, const RoadNameSet& b) const {
  return SelectedNamesPair(*this, localizer, b, [](const RoadName& x, const RoadName& y) {
    return CompareRoadNames(x, y) == kNameSame;
  });
}

void IntersectionSet::Insert(const RoadName* name) {
  // Unlike Build, this ignores whether a name is hidden. A higher priority wins whatever the affix
  // words: a plain name of priority 3 replaces a longer form of priority 2.
  const RoadName* present = FindParsedRoadNameByCore(names_, *name);
  if (present != nullptr) {
    if (present->priority() > name->priority()) return;
    if (present->priority() == name->priority() &&
        CompareRoadNames(*name, *present) != kNameMoreAffixes) {
      return;
    }
    names_.erase(present);
  }
  RoadNameSet::Insert(&names_, name);
}

void IntersectionSet::SelectNames(const Localizer* localizer, const RenderRequest* request,
                                  NameSet* out) const {
  // No top priority is stored here, so it is computed from the names on each call and follows
  // changes made through mutable_names().
  SelectNamesForLanguage(names_, LanguageOfLocalizer(localizer), country_codes_,
                         TopPriority(names_), false, request, out);
}

void FilterNames(const NameSet& names, const NameFilter& filter, NameSet* out) {
  // *out is cleared before `names` is read, so the two must be different sets.
  out->clear();
  for (const RoadName* name : names) {
    if (filter.Test(*name)) RoadNameSet::Insert(out, name);
  }
}

void IntersectNameSets(const NameSet& a, const NameSet& b, NameSet* out) {
  out->clear();
  auto a_it = a.begin();
  auto b_it = b.begin();
  // The walk advances whichever side has the smaller core and, on a match, both sides, so each
  // name is paired at most once.
  while (a_it != a.end() && b_it != b.end()) {
    const RoadName* x = *a_it;
    const RoadName* y = *b_it;
    if (x->core() < y->core()) {
      ++a_it;
      continue;
    }
    if (y->core() < x->core()) {
      ++b_it;
      continue;
    }
    const RoadName* pick;
    // Being preferred comes before priority: a preferred name of priority 1 is picked over another
    // of priority 3.
    if (x->preferred() != y->preferred()) {
      pick = x->preferred() ? x : y;
    } else if (x == y) {
      pick = x;
    } else if (x->priority() != y->priority()) {
      pick = x->priority() > y->priority() ? x : y;
    } else {
      const bool x_loses = (x->flags() & kNameFlagLosesTies) != 0;
      const bool y_loses = (y->flags() & kNameFlagLosesTies) != 0;
      pick = x_loses && !y_loses ? y : x;
    }
    RoadNameSet::Insert(out, pick);
    ++a_it;
    ++b_it;
  }
}

std::string LanguageOfLocalizer(const Localizer* localizer) {
  if (localizer != nullptr) {
    const char* language = localizer->language();
    if (language != nullptr && *language != 0) return language;
  }
  return "en";
}

int BestLanguageNames(LangCode target, const NameSet& names, NameSet* out) {
  out->clear();
  // Starting at 0 keeps names that score 0 as long as nothing better turns up. Scores of 0, 5, 5
  // and 3 first collect the first name, then clear it for the second, add the third and skip the
  // last.
  int best = 0;
  for (const RoadName* name : names) {
    int score = LanguageMatchScore(target, name->language_code());
    for (LangCode further : name->further_languages()) {
      // A name counts with the best score among its languages; once that reaches 20, the rest of
      // its list is not looked at.
      if (score >= 20) break;
      score = std::max(score, LanguageMatchScore(target, further));
    }
    if (score == best) {
      RoadNameSet::Insert(out, name);
    } else if (score > best) {
      best = score;
      out->clear();
      RoadNameSet::Insert(out, name);
    }
  }
  return best;
}

bool SelectByLanguage(const std::string& language, const std::set<std::string>& countries,
                      const NameSet& names, NameSet* out) {
  if (language.empty()) return false;
  const LangCode code = LanguageInfo::GetInstance()->FromOther(language);
  if (code.is_null() || code == LanguageInfo::GetLangCodeUnd()) return false;
  NameSet israel;
  const NameSet* source = &names;
  // One Israeli country code in the set is enough to apply this filter to all of its names,
  // including those met in other countries.
  if (countries.count("IL") != 0) {
    FilterNames(names, IsNameShownInIsrael(code), &israel);
    source = &israel;
  }
  const IsNameOfUndeterminedLanguage undetermined;
  // Names of undetermined language go straight to *out, and the loop below leaves them out of the
  // scoring, so they are shown next to whatever matches best.
  FilterNames(*source, undetermined, out);
  NameSet plain, numbers;
  for (const RoadName* name : *source) {
    if (undetermined.Test(*name)) continue;
    RoadNameSet::Insert(name->route_number() ? &numbers : &plain, name);
  }
  NameSet best_plain, best_numbers;
  const int plain_score = BestLanguageNames(code, plain, &best_plain);
  const int number_score = BestLanguageNames(code, numbers, &best_numbers);
  // A group is left out only when it scores below 3 and the other scores above 2. Scores of 5 for
  // plain names and 1 for numbers keep only the plain names; 5 and 5, or 1 and 1, keep both. An
  // empty group scores 0 and so doesn't hold back the other.
  if (plain_score > 2 || number_score < 3) {
    for (const RoadName* name : best_plain) RoadNameSet::Insert(out, name);
  }
  if (number_score > 2 || plain_score < 3) {
    for (const RoadName* name : best_numbers) RoadNameSet::Insert(out, name);
  }
  return !out->empty();
}

void SelectNamesForLanguage(const NameSet& names, const std::string& language,
                            const std::set<std::string>& countries, int32_t minimum,
                            bool exit_only, const RenderRequest* /*request*/, NameSet* out) {
  out->clear();
  NameSet ranked, shown;
  // Callers in this file pass the top priority as `minimum`, so in a set whose top is 3 the names
  // of priority 2 are dropped before any language is considered.
  FilterNames(names, PriorityFilter(minimum, exit_only), &ranked);
  FilterNames(ranked, DisplayableFilter(), &shown);
  // When the language selection finds nothing, all names that passed the two filters are shown
  // instead.
  if (!SelectByLanguage(language, countries, shown, out)) *out = std::move(shown);
}

bool HasTollNote(RoadSegmentHandle& handle, int32_t toll_type) {
  // Any toll note will do here, so none has to be read; a particular type needs the scan below,
  // which stops at the first match.
  if (toll_type == kAnyToll) return handle.HasNoteOfKind(kTollNotes);
  for (std::unique_ptr<NoteCursor> cursor = handle.NewNoteCursor(kTollNotes); !cursor->Done();
       cursor->Next()) {
    if (static_cast<int32_t>(cursor->Toll().toll()) == toll_type) return true;
  }
  return false;
}

}  // namespace zud
