// Sets of road names: the names of a path segment or of a followed road (RoadNameSet), the
// roads met at a maneuver (IntersectionSet), the operations that compare, combine and narrow
// them while a route is described, and the selection of the names shown for a response
// language.
//
// Sets are plain values holding pointers to names of the request's NameCache. Not
// thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_ROAD_NAME_SET_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_ROAD_NAME_SET_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "offline/routing/describer/localizer.h"
#include "offline/routing/describer/render_request.h"
#include "offline/routing/describer/road_name.h"
#include "offline/routing/tile/road_segment_handle.h"

namespace zud {

// The name notes read of one segment. A road's name notes are its names, route and exit
// numbers, each in the languages it is known in: tens on a real road, a few hundred on the most
// translated ones. Notes past this many are not read, so that what one segment's names cost (a
// cached name per note, each merged into the set) is bounded whatever a tile declares.
constexpr int kMaxNameNotesPerSegment = 512;

class RoadNameSet {
 public:
  // The names of a segment's first kMaxNameNotesPerSegment name notes, built with Build under
  // the segment's country code, with the segment's road key.
  static RoadNameSet FromSegment(RoadSegmentHandle& handle, NameCache* cache);

  // Replaces the set by `list` taken in order: one name per core (a higher priority wins, a
  // visible name beats a hidden one, the name with the extra affix words of relation 34 wins),
  // the same name in several languages kept once as a copy (owned by `cache`) that carries all
  // of them. Adds `country` (when not empty) and sets the top priority. A name's languages are
  // merged in one list and one copy is made per name: the same copy when the same names are
  // built again. The names of `list` are names of `cache` (its copies are keyed by them).
  void Build(const std::vector<const RoadName*>& list, const std::string& country,
             NameCache* cache);

  // Inserts `name`; of two names with equal parsed forms the higher priority wins, then the
  // one without flag 8, then a non-empty further text (the smaller of two), then the greater
  // text.
  static void Insert(NameSet* names, const RoadName* name);
  void Insert(const RoadName* name) { Insert(&names_, name); }

  void Clear();
  // No name is displayable.
  bool IsEmptyForDisplay() const;
  // Every road key of `b` is one of this set's, and both are equally empty for display.
  bool ContainsAll(const RoadNameSet& b) const;
  // Whether this set may narrow to the names it shares with `b` (into *out; cleared on false):
  // the shared names keep the top priority, and preferred names agree.
  bool CanNarrowTo(const RoadNameSet& b, NameSet* out) const;
  // On success the names become the shared ones and b's road keys join; priority and
  // countries stay.
  bool NarrowTo(const RoadNameSet& b);
  // Drops the names whose cores `b` holds, unless that lowers the top priority.
  bool RemoveNamesOf(const NameSet& b);

  // The names for `language` at the set's top priority (bilingual selection).
  void SelectNames(const std::string& language, NameSet* out) const;
  // The names shown with `localizer`'s language: with `all_names` clear exit numbers only.
  void SelectForDisplay(const Localizer* localizer, bool all_names, const RenderRequest* request,
                        NameSet* out) const;
  // SelectForDisplay with all names, in display order.
  std::vector<const RoadName*> DisplayNameList(const Localizer* localizer,
                                               const RenderRequest* request) const;
  // The selected names for the localizer's language pair up by core (SameNames) or are the
  // same names with the same affix words (SameNamesWithAffixes).
  bool SameNames(const Localizer* localizer, const RoadNameSet& b) const;
  bool SameNamesWithAffixes(const Localizer* localizer, const RoadNameSet& b) const;

  const NameSet& names() const { return names_; }
  NameSet* mutable_names() { return &names_; }
  int32_t top_priority() const { return top_priority_; }
  void set_top_priority(int32_t priority) { top_priority_ = priority; }
  const std::set<uint64_t>& road_keys() const { return road_keys_; }
  std::set<uint64_t>* mutable_road_keys() { return &road_keys_; }
  const std::set<std::string>& country_codes() const { return country_codes_; }
  std::set<std::string>* mutable_country_codes() { return &country_codes_; }

 private:
  NameSet names_;
  int32_t top_priority_ = 0;
  std::set<uint64_t> road_keys_;
  std::set<std::string> country_codes_;
};

// The roads that meet the route at a maneuver, and other names from signs.
class IntersectionSet {
 public:
  // Inserts `name` unless a name with its core has a higher priority, or an equal one and
  // `name` is not the form with more affix words (relation 34); that name is then replaced.
  void Insert(const RoadName* name);
  void SelectNames(const Localizer* localizer, const RenderRequest* request, NameSet* out) const;

  const NameSet& names() const { return names_; }
  NameSet* mutable_names() { return &names_; }
  const std::set<std::string>& country_codes() const { return country_codes_; }
  std::set<std::string>* mutable_country_codes() { return &country_codes_; }

 private:
  NameSet names_;
  std::set<std::string> country_codes_;
};

// *out becomes the names of `names` that pass `filter`.
void FilterNames(const NameSet& names, const NameFilter& filter, NameSet* out);
// The names that a and b share by core, one of each pair: the preferred one, else the higher
// priority, else a's unless only a's has flag 8.
void IntersectNameSets(const NameSet& a, const NameSet& b, NameSet* out);

// The localizer's language, or "en".
std::string LanguageOfLocalizer(const Localizer* localizer);
// The names of `names` that suit `target` best; returns their score.
int BestLanguageNames(LangCode target, const NameSet& names, NameSet* out);
// The bilingual selection: names of undetermined language, and the best-suited names among
// route numbers and other names (both when one side suits poorly). False, *out untouched, for
// an empty or undetermined language; else whether *out holds a name.
bool SelectByLanguage(const std::string& language, const std::set<std::string>& countries,
                      const NameSet& names, NameSet* out);
// The displayable names of at least `minimum` priority (exit numbers only with `exit_only`),
// narrowed by SelectByLanguage when that succeeds.
void SelectNamesForLanguage(const NameSet& names, const std::string& language,
                            const std::set<std::string>& countries, int32_t minimum,
                            bool exit_only, const RenderRequest* request, NameSet* out);

// Whether the segment has a toll note of `toll_type` (any toll note for -2).
bool HasTollNote(RoadSegmentHandle& handle, int32_t toll_type);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_ROAD_NAME_SET_H_
