// Test helper: road names, name sets, intersection sets and sign sets written as literal rows
//
//   NameRows rows;
//   RoadNameSet set = rows.Set({{"Main St", "en"}, {"A1", "und", kNameFlagRouteNumber}});
//
// Every row becomes a RoadName of its own road key in the helper's NameCache, which owns the
// names for the helper's lifetime. Test-only; not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_NAME_ROWS_H_
#define ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_NAME_ROWS_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "offline/routing/describer/road_name.h"
#include "offline/routing/describer/road_name_set.h"
#include "offline/routing/describer/sign_set.h"

namespace zud {

struct NameRow {
  NameRow(std::string text, std::string language = "en", uint32_t flags = 0,
          std::string further = "", std::string country = "")
      : text(std::move(text)),
        language(std::move(language)),
        flags(flags),
        further(std::move(further)),
        country(std::move(country)) {}

  std::string text;
  std::string language;
  uint32_t flags;
  std::string further;  // the further text (first item of field 4)
  std::string country;
  std::string alternative;
  std::string spoken;
  uint32_t fixup_tag = 0;
};

class NameRows {
 public:
  // A new name (a road key of its own).
  const RoadName* Name(const NameRow& row);
  // The rows in order through RoadNameSet::Build, under the first row's country.
  RoadNameSet Set(const std::vector<NameRow>& rows);
  // The rows inserted one by one (RoadNameSet::Insert).
  NameSet Names(const std::vector<NameRow>& rows);
  IntersectionSet Intersection(const std::vector<NameRow>& rows);
  // The rows added at positions 0, 1, ... under the first row's country.
  SignSet Signs(const std::vector<NameRow>& rows);

  NameCache* cache() { return &cache_; }

 private:
  NameCache cache_;
  uint64_t next_key_ = 1;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_DESCRIBER_TESTING_NAME_ROWS_H_
