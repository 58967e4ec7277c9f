/*
 * Turns literal rows into road names and gathers them into the set types the describer uses. The
 * gathering methods all go through Name(), which takes a new key each time, so a row given twice
 * reaches the cache under two keys.
 */
#include "offline/routing/describer/testing/name_rows.h"

namespace zud {

const RoadName* NameRows::Name(const NameRow& row) {
  corvid::PDataName data;
  data.set_text(row.text);
  data.set_language(row.language);
  data.set_name_flags(row.flags);
  // An empty string in the row leaves its field unset instead of set to empty text.
  if (!row.further.empty()) data.add_field_4(row.further);
  if (!row.alternative.empty()) data.set_field_6(row.alternative);
  if (!row.spoken.empty()) data.set_field_14(row.spoken);
  data.set_field_13(row.fixup_tag);
  return cache_.GetOrCreate(data, row.country, next_key_++);
}

RoadNameSet NameRows::Set(const std::vector<NameRow>& rows) {
  std::vector<const RoadName*> list;
  for (const NameRow& row : rows) list.push_back(Name(row));
  RoadNameSet set;
  // An empty list has no front(), so it builds under an empty country.
  set.Build(list, rows.empty() ? std::string() : rows.front().country, &cache_);
  return set;
}

NameSet NameRows::Names(const std::vector<NameRow>& rows) {
  NameSet names;
  for (const NameRow& row : rows) RoadNameSet::Insert(&names, Name(row));
  return names;
}

IntersectionSet NameRows::Intersection(const std::vector<NameRow>& rows) {
  IntersectionSet set;
  for (const NameRow& row : rows) {
    set.Insert(Name(row));
    // Rows without a country add no code.
    if (!row.country.empty()) set.mutable_country_codes()->insert(row.country);
  }
  return set;
}

SignSet NameRows::Signs(const std::vector<NameRow>& rows) {
  SignSet signs;
  signs.Reset(rows.empty() ? std::string() : rows.front().country);
  for (const NameRow& row : rows) signs.Add(Name(row));
  return signs;
}

}  // namespace zud
