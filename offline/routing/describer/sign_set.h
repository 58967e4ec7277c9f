// Sign sets: the texts of the direction signs of a path segment (exit names, route numbers,
// destinations) in the order they stood on the signs, their merging along a maneuver, the
// selection of the signs a sentence lists, and the name references through which phrases
// report the names they use.
//
// Plain values over names of the request's NameCache. The country sets of SelectSigns are
// built once, race-free; everything else belongs to one request.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_SIGN_SET_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_SIGN_SET_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "offline/routing/describer/expanded_path.h"
#include "offline/routing/describer/road_name_set.h"

namespace zud {

class SignSet {
 public:
  SignSet() = default;
  SignSet(const SignSet& other) { *this = other; }
  // Copies everything but the toll-booth byte, which keeps its value.
  SignSet& operator=(const SignSet& other);

  // Empties the names and positions and sets the country; the toll-booth byte stays.
  void Reset(const std::string& country);
  // Inserts `name` (RoadNameSet rules) and records it at the next position, unless it
  // already has one.
  void Add(const RoadName* name);

  const NameSet& names() const { return names_; }
  NameSet* mutable_names() { return &names_; }
  const std::map<const RoadName*, uint32_t>& positions() const { return positions_; }
  std::map<const RoadName*, uint32_t>* mutable_positions() { return &positions_; }
  const std::string& country_code() const { return country_code_; }
  void set_country_code(const std::string& code) { country_code_ = code; }
  uint8_t toll_booth() const { return toll_booth_; }
  void set_toll_booth(uint8_t value) { toll_booth_ = value; }
  uint32_t next_position() const { return next_position_; }
  void set_next_position(uint32_t position) { next_position_ = position; }

  // Merges b's names into a's by core into *out (a's form unless b's carries more or other
  // affix words); false when a or b is empty, when b's name differs in affixes from a's and
  // `c` holds its core, or when the merge ends empty, or with one name once a's next position
  // is 4 or more. With `positions`, b's names taken get the position of the name they stand
  // beside, and later positions move up.
  static bool MergeNames(const SignSet& a, const SignSet& b, const NameSet& c, NameSet* out,
                         std::map<const RoadName*, uint32_t>* positions);
  // MergeNames into this set, taking b's country on success.
  bool MergeFrom(const SignSet& b, const NameSet& c);

 private:
  NameSet names_;
  std::map<const RoadName*, uint32_t> positions_;
  std::string country_code_;
  uint8_t toll_booth_ = 0;
  uint32_t next_position_ = 0;
};

// The exit signs of one maneuver draft and the names of its companion set.
struct DraftSigns {
  const SignSet* exit_signs;
  const NameSet* companion_names;
};

// *out = the first draft's exit signs, merged with each following draft's (drafts in path
// order, the end draft excluded) while they merge.
void CombineDraftSignSets(const std::vector<DraftSigns>& drafts, SignSet* out);

// Fills *main (and *other, when given) with the signs of path segment `index`: notes whose
// pattern lies on the path go to *main, the others to *other or nowhere. Sign texts with flag
// 2, or with flag 4 or 64 and not flag 8, are left out, except in "JP" exit signs naming a toll
// booth, which set main's toll-booth byte.
void BuildSignSets(SignSet* main, ExpandedPath& path, int32_t index, NameCache* cache,
                   SignSet* other);

// Selection modes.
constexpr int kSignsNotToward = 0;
constexpr int kSignsToward = 1;
constexpr int kAllSigns = 2;
// The signs of `mode` in the order they stood on the signs, narrowed by language in bilingual
// countries; in "IT" toward route numbers are dropped unless nothing else is left.
std::vector<const RoadName*> SelectSigns(const SignSet& signs, const std::string& language,
                                         int mode, const RenderRequest* request);
bool AnySignIsToward(const SignSet& signs);
bool AnySignIsNotToward(const SignSet& signs);

// Roles of name references.
constexpr uint32_t kRoleSigns = 2;
constexpr uint32_t kRoleIntersecting = 7;
constexpr uint32_t kRoleOnto = 17;
constexpr uint32_t kRoleToward = 18;
constexpr uint32_t kRolePreferred = 19;
constexpr uint32_t kRoleFormer = 20;
constexpr uint32_t kRoleCrossing = 21;
constexpr uint32_t kRoleRampTarget = 152;
constexpr uint32_t kRoleRampFrom = 153;

// A name set that a phrase uses, and what it is in the sentence.
struct NameRef {
  uint32_t role = 0;
  const IntersectionSet* member = nullptr;  // role 7 only
  const RoadNameSet* names = nullptr;       // roles other than 2 and 7
  const SignSet* signs = nullptr;           // role 2 only
};

// The names of the references in order (signs of role 2 all, other sets in display order;
// role 7 nothing), each flagged preferred when its role is 19.
std::vector<std::pair<const RoadName*, bool>> ExpandNameRefs(const std::vector<NameRef>& refs,
                                                             const RenderRequest* request,
                                                             const Localizer* localizer);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_SIGN_SET_H_
