/*
 * Collects the texts of the road signs at one segment of a path, merges such collections across
 * drafts, and picks the names to show. BuildSignSets resets a set and adds names as they are read;
 * that order is kept as positions beside the sorted name set, and SelectSigns sorts by it again.
 * CombineDraftSignSets folds drafts into one set through MergeNames, which keeps what both sides
 * share. The sets hold plain pointers, so the names must outlive them.
 */
#include "offline/routing/describer/sign_set.h"

#include <algorithm>
#include <memory>
#include <set>

#include "offline/routing/tile/routile_note_cursor.h"

namespace zud {
namespace {

constexpr int32_t kSignNotes = 2;
// "料金所": toll booth.
constexpr char kTollBooth[] = "\xE6\x96\x99\xE9\x87\x91\xE6\x89\x80";

struct SignCountrySets {
  std::set<std::string> toward_route_numbers;
  std::set<std::string> bilingual;
};

const SignCountrySets& GetSignCountrySets() {
  static const SignCountrySets* const sets = [] {
    auto* built = new SignCountrySets;
    SplitIntoSet(kTowardRouteNumberCountries, &built->toward_route_numbers);
    SplitIntoSet(kBilingualSignCountries, &built->bilingual);
    return built;
  }();
  return *sets;
}

bool IsTowardRouteNumber(const RoadName& name) {
  return (name.flags() & kNameFlagToward) != 0 && name.route_number();
}

}  // namespace

SignSet& SignSet::operator=(const SignSet& other) {
  if (this == &other) return *this;
  next_position_ = other.next_position_;
  names_ = other.names_;
  positions_ = other.positions_;
  country_code_ = other.country_code_;
  return *this;
}

void SignSet::Reset(const std::string& country) {
  next_position_ = 0;
  names_.clear();
  positions_.clear();
  country_code_ = country;
}

// A name added twice keeps its first position while the counter still moves on: adding x, y, x
// gives 0 and 1, and the next name gets 3. SelectSigns needs only the order, so gaps do not matter
// there.
void SignSet::Add(const RoadName* name) {
  RoadNameSet::Insert(&names_, name);
  positions_.emplace(name, next_position_);
  ++next_position_;
}

// For each name of `b` with a counterpart of the same core in `a`, keeps one of the two; names
// found on one side alone drop out. `out` must start empty, because the closing tests go by its
// size. After false it may be partly filled, so callers discard it.
bool SignSet::MergeNames(const SignSet& a, const SignSet& b, const NameSet& c, NameSet* out,
                         std::map<const RoadName*, uint32_t>* positions) {
  if (a.names_.empty() || b.names_.empty()) return false;
  for (const RoadName* e : b.names_) {
    const RoadName* best = nullptr;
    int relation = 0;
    for (auto it = a.names_.lower_bound(std::string_view(e->core()));
         it != a.names_.end() && (*it)->core() == e->core(); ++it) {
      const int r = CompareRoadNames(**it, *e);
      if (best == nullptr || r < relation) {
        best = *it;
        relation = r;
      }
    }
    if (best == nullptr) continue;
    bool take_e = false;
    switch (relation) {
      case kNameSame:
        take_e = (best->flags() & kNameFlagLosesTies) != 0 && (e->flags() & kNameFlagLosesTies) == 0;
        break;
      case kNameMoreAffixes:
        break;
      case kNameFewerAffixes:
        take_e = true;
        break;
      default:
        // For any other relation, the core being in `c` as well fails the whole merge, not just
        // this name. Otherwise the name from `a` stays.
        if (FindParsedRoadNameByCore(c, *e) != nullptr) return false;
        break;
    }
    if (!take_e) {
      RoadNameSet::Insert(out, best);
      continue;
    }
    RoadNameSet::Insert(out, e);
    if (positions != nullptr) {
      auto found = positions->find(best);
      const uint32_t p = found == positions->end() ? 0 : found->second;
      // Makes room at the replaced name's place before `e` is stored: with `best` at 1 among 0, 1,
      // 2, the old names move to 0, 2, 3 and `e` gets 1.
      for (auto& [name, position] : *positions) {
        if (position >= p) ++position;
      }
      (*positions)[e] = p;
    }
  }
  if (out->empty()) return false;
  if (out->size() >= 2) return true;
  // A single shared name is enough only if `a` has counted at most three additions.
  return a.next_position_ < 4;
}

bool SignSet::MergeFrom(const SignSet& b, const NameSet& c) {
  // Merges into copies, so a failed merge leaves this set as it was.
  NameSet out;
  std::map<const RoadName*, uint32_t> positions = positions_;
  if (!MergeNames(*this, b, c, &out, &positions)) return false;
  names_ = std::move(out);
  positions_ = std::move(positions);
  country_code_ = b.country_code_;
  return true;
}

void CombineDraftSignSets(const std::vector<DraftSigns>& drafts, SignSet* out) {
  if (drafts.empty()) return;
  *out = *drafts[0].exit_signs;
  for (size_t i = 1; i < drafts.size(); ++i) {
    NameSet scratch;
    if (!SignSet::MergeNames(*out, *drafts[i].exit_signs, *drafts[i].companion_names, &scratch,
                             nullptr)) {
      // The first draft that does not fit ends the fold: later ones are not tried, and `out` keeps
      // what was merged so far.
      break;
    }
    out->MergeFrom(*drafts[i].exit_signs, *drafts[i].companion_names);
  }
}

void BuildSignSets(SignSet* main, ExpandedPath& path, int32_t index, NameCache* cache,
                   SignSet* other) {
  // An index outside the path leaves both sets as they were, not even reset.
  if (index < 0 || index >= path.Size()) return;
  RoadSegmentHandle& handle = path.At(index);
  main->Reset(handle.GetCountryCode());
  if (other != nullptr) other->Reset(main->country_code());
  const bool japan = main->country_code() == "JP";
  for (std::unique_ptr<NoteCursor> cursor = handle.NewNoteCursor(kSignNotes); !cursor->Done();
       cursor->Next()) {
    SignSet* target = path.MatchesAt(index, *cursor, 0, true) ? main : other;
    if (target == nullptr) continue;
    const corvid::PDataSign& sign = cursor->Sign();
    for (int i = 0; i < sign.sign_text_size(); ++i) {
      const corvid::PDataName& text = sign.sign_text(i);
      const uint32_t flags = text.name_flags();
      // The mark goes on `main` even when the note belongs to `other`, and the text is still added
      // because the skip below is not reached. In another country the same text, if it lacks the
      // toward flag, is dropped as an exit number.
      if (japan && (flags & kNameFlagExitNumber) != 0 &&
          text.text().find(kTollBooth) != std::string::npos) {
        main->set_toll_booth(1);
      } else if ((flags & kNameFlagLowPriority) != 0 ||
                 ((flags & (kNameFlagExitNumber | kNameFlagSignName)) != 0 &&
                  (flags & kNameFlagToward) == 0)) {
        continue;
      }
      target->Add(cache->GetOrCreate(text, main->country_code(),
                                     cursor->IdAt(static_cast<uint32_t>(i))));
    }
  }
}

std::vector<const RoadName*> SelectSigns(const SignSet& signs, const std::string& language,
                                         int mode, const RenderRequest* /*request*/) {
  NameSet chosen;
  for (const RoadName* name : signs.names()) {
    const bool toward = (name->flags() & kNameFlagToward) != 0;
    // A mode other than kAllSigns and kSignsToward keeps the names without the toward flag.
    if (mode == kAllSigns || (mode == kSignsToward) == toward) chosen.insert(name);
  }
  const SignCountrySets& countries = GetSignCountrySets();
  if (countries.bilingual.count(signs.country_code()) != 0) {
    NameSet selected;
    if (SelectByLanguage(language, {signs.country_code()}, chosen, &selected)) {
      chosen = std::move(selected);
    }
  }
  // By recorded position; a name without one (none is made so) goes after the others.
  std::vector<std::pair<uint64_t, const RoadName*>> placed;
  uint64_t unplaced = uint64_t{1} << 32;
  for (const RoadName* name : chosen) {
    auto found = signs.positions().find(name);
    placed.emplace_back(found == signs.positions().end() ? unplaced++ : found->second, name);
  }
  std::stable_sort(placed.begin(), placed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const RoadName*> list;
  for (const auto& entry : placed) list.push_back(entry.second);
  std::string country;
  for (const RoadName* name : list) {
    if (!name->country().empty()) {
      country = name->country();
      break;
    }
  }
  // Toward route numbers are removed only when some other name remains, so this step cannot empty
  // the list. The country tested is that of the first listed name that has one, not the set's own.
  if (countries.toward_route_numbers.count(country) != 0 &&
      std::any_of(list.begin(), list.end(),
                  [](const RoadName* name) { return !IsTowardRouteNumber(*name); })) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const RoadName* name) { return IsTowardRouteNumber(*name); }),
               list.end());
  }
  return list;
}

// An empty set gives false here and in AnySignIsNotToward, and a mixed set gives true in both, so
// neither is the negation of the other.
bool AnySignIsToward(const SignSet& signs) {
  return std::any_of(signs.names().begin(), signs.names().end(), [](const RoadName* name) {
    return (name->flags() & kNameFlagToward) != 0;
  });
}

bool AnySignIsNotToward(const SignSet& signs) {
  return std::any_of(signs.names().begin(), signs.names().end(), [](const RoadName* name) {
    return (name->flags() & kNameFlagToward) == 0;
  });
}

// The flag in each pair marks names that come from a kRolePreferred ref. Refs are expanded in
// order and repeated names stay; intersecting refs, and refs whose needed pointer is null, add
// nothing.
std::vector<std::pair<const RoadName*, bool>> ExpandNameRefs(const std::vector<NameRef>& refs,
                                                             const RenderRequest* request,
                                                             const Localizer* localizer) {
  std::vector<std::pair<const RoadName*, bool>> result;
  for (const NameRef& ref : refs) {
    std::vector<const RoadName*> list;
    if (ref.role == kRoleSigns && ref.signs != nullptr) {
      list = SelectSigns(*ref.signs, LanguageOfLocalizer(localizer), kAllSigns, request);
    } else if (ref.role != kRoleIntersecting && ref.role != kRoleSigns && ref.names != nullptr) {
      list = ref.names->DisplayNameList(localizer, request);
    }
    for (const RoadName* name : list) result.emplace_back(name, ref.role == kRolePreferred);
  }
  return result;
}

}  // namespace zud
