// Road names of the route describer: RoadName (one per road key of a request, built from a
// corvid.PDataName and never changed), the NameCache that owns them, the name relations and
// orderings of name sets, and the name filters of the display selection.
//
// Sets of names hold plain pointers to names owned by the request's NameCache. Not
// thread-safe: one cache serves one request.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_ROAD_NAME_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_ROAD_NAME_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "i18n/identifiers/lang_code.h"
#include "offline/routing/describer/language_rules.h"
#include "proto/routing/describer.pb.h"

namespace zud {

// Flag bits of road names and sign texts.
constexpr uint32_t kNameFlagTopPriority = 1;
constexpr uint32_t kNameFlagLowPriority = 2;    // of signs: never listed
constexpr uint32_t kNameFlagExitNumber = 4;
constexpr uint32_t kNameFlagLosesTies = 8;      // of signs: toward (a destination)
constexpr uint32_t kNameFlagToward = 8;
constexpr uint32_t kNameFlagPreferred = 16;
constexpr uint32_t kNameFlagRouteNumber = 32;
constexpr uint32_t kNameFlagSignName = 64;
constexpr uint32_t kNameFlagHidden = 0x200;

class RoadName {
 public:
  RoadName(const corvid::PDataName& data, std::string country);
  // A copy of `base` that also stands for `further_languages`.
  RoadName(const RoadName& base, std::vector<LangCode> further_languages);
  virtual ~RoadName() = default;
  RoadName& operator=(const RoadName&) = delete;

  const std::string& text() const { return parsed_.text; }
  const std::string& alternative_text() const { return alternative_text_; }
  const std::string& spoken_text() const { return spoken_text_; }
  const std::string& further_text() const { return further_text_; }
  uint32_t flags() const { return flags_; }
  const std::string& language() const { return language_; }
  uint32_t fixup_tag() const { return fixup_tag_; }
  const std::string& country() const { return country_; }
  // 0 for an empty text; else 3 (flag 1), 1 (flag 2) or 2.
  int32_t priority() const { return priority_; }
  const ParsedRoadName& parsed() const { return parsed_; }
  const std::string& core() const { return parsed_.core; }
  // Set only on the language copies of RoadNameSet::Build; without repeats.
  const std::vector<LangCode>& further_languages() const { return further_languages_; }

  // The interned code of language() (the und code for an empty or unknown tag).
  LangCode language_code() const;

  bool hidden() const { return (flags_ & kNameFlagHidden) != 0; }
  bool exit_number() const { return (flags_ & kNameFlagExitNumber) != 0; }
  bool preferred() const { return (flags_ & kNameFlagPreferred) != 0; }
  // Flag 32 set and flag 4 clear.
  bool route_number() const {
    return (flags_ & kNameFlagRouteNumber) != 0 && (flags_ & kNameFlagExitNumber) == 0;
  }

 private:
  RoadName(const RoadName&) = default;

  ParsedRoadName parsed_;
  std::string alternative_text_;
  std::string spoken_text_;
  std::string further_text_;
  uint32_t flags_ = 0;
  std::string language_;
  uint32_t fixup_tag_ = 0;
  std::string country_;
  int32_t priority_ = 0;
  std::vector<LangCode> further_languages_;
};

// Orders names by their parsed forms; lookups by a core alone find the first name with it.
struct RoadNameOrder {
  using is_transparent = void;
  bool operator()(const RoadName* a, const RoadName* b) const {
    return ParsedRoadNameLess(a->parsed(), b->parsed());
  }
  bool operator()(const RoadName* a, std::string_view core) const { return a->core() < core; }
  bool operator()(std::string_view core, const RoadName* b) const { return core < b->core(); }
};

// The names of a set: at most one per parsed form.
using NameSet = std::set<const RoadName*, RoadNameOrder>;

// The first name of `names` whose core equals `name`'s, or null.
const RoadName* FindParsedRoadNameByCore(const NameSet& names, const RoadName& name);

// Name relations: 17 / 18 a's core sorts before / after b's; 33 the same name; 34 same core, a
// has affix words where b has none; 35 the reverse; 36 both have affix words that differ.
constexpr int kNameCoreBefore = 17;
constexpr int kNameCoreAfter = 18;
constexpr int kNameSame = 33;
constexpr int kNameMoreAffixes = 34;
constexpr int kNameFewerAffixes = 35;
constexpr int kNameOtherAffixes = 36;
int CompareRoadNames(const RoadName& a, const RoadName& b);

// The highest priority of the names that are not hidden; 0 when there is none.
int32_t TopPriority(const NameSet& names);

// The request's road names: one per road key, and the language copies.
class NameCache {
 public:
  NameCache() = default;
  NameCache(const NameCache&) = delete;
  NameCache& operator=(const NameCache&) = delete;

  const RoadName* Find(uint64_t road_key) const;
  // The name cached under `road_key`, else a new one built from `data` and `country`.
  const RoadName* GetOrCreate(const corvid::PDataName& data, const std::string& country,
                              uint64_t road_key);
  // Takes ownership of a name that has no key.
  const RoadName* Keep(std::unique_ptr<RoadName> name);
  // The copy of `base` (a name of this cache) that stands for `languages`: made on the first
  // call for that base and those languages, the same name on every later one, so that sets
  // built again from the same notes hold no further copies.
  const RoadName* LanguageCopy(const RoadName& base, std::vector<LangCode> languages);
  // The languages the language copies list, summed: what the copies hold beyond their bases.
  size_t LanguageEntriesHeld() const { return language_entries_; }

 private:
  std::unordered_map<uint64_t, std::unique_ptr<RoadName>> by_key_;
  std::vector<std::unique_ptr<RoadName>> kept_;
  // The language copies of each base.
  std::unordered_map<const RoadName*, std::vector<std::unique_ptr<RoadName>>> copies_;
  size_t language_entries_ = 0;
};

// One test on a name.
class NameFilter {
 public:
  virtual ~NameFilter() = default;
  virtual bool Test(const RoadName& name) const = 0;
};

// Names that are not hidden.
class DisplayableFilter : public NameFilter {
 public:
  bool Test(const RoadName& name) const override { return !name.hidden(); }
};

// Names of at least `minimum` priority; with `exit_only` exit numbers only.
class PriorityFilter : public NameFilter {
 public:
  PriorityFilter(int32_t minimum, bool exit_only) : minimum_(minimum), exit_only_(exit_only) {}
  bool Test(const RoadName& name) const override {
    return name.priority() >= minimum_ && (name.exit_number() || !exit_only_);
  }

 private:
  int32_t minimum_;
  bool exit_only_;
};

class NegationFilter : public NameFilter {
 public:
  explicit NegationFilter(const NameFilter& inner) : inner_(inner) {}
  bool Test(const RoadName& name) const override { return !inner_.Test(name); }

 private:
  const NameFilter& inner_;
};

// The names shown in Israel to a reader of `language`: Hebrew and Arabic readers do not see
// names in the other of the two languages nor Hebrew in Latin letters; everyone else sees
// every name but the Arabic ones.
class IsNameShownInIsrael : public NameFilter {
 public:
  explicit IsNameShownInIsrael(LangCode language) : language_(language) {}
  bool Test(const RoadName& name) const override;

 private:
  LangCode language_;
};

// A language that is empty or starts with "und", on a name without further languages.
class IsNameOfUndeterminedLanguage : public NameFilter {
 public:
  bool Test(const RoadName& name) const override;
};

class IsNameRouteNumber : public NameFilter {
 public:
  bool Test(const RoadName& name) const override { return name.route_number(); }
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_ROAD_NAME_H_
