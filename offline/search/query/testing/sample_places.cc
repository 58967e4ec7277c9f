#include "offline/search/query/testing/sample_places.h"

#include <string>

namespace zud {

void AddSamplePlaces(TableTermSource* s) {
  auto tags = [&](uint64_t doc, const char* country, const char* language) {
    s->Add("tag", std::string("country:") + country, doc);
    if (language != nullptr) s->Add("tag", std::string("street_language:") + language, doc);
  };
  // 1 Main Street (US), 2 Springfield, 10 its range 1-199, 11 house 12.
  s->Add("street", "main street", 1);
  s->Add("street_stem", "main", 1);
  tags(1, "US", "en");
  s->Add("tag", "sub_premise:after", 11);
  s->Add("geo", "springfield", 2);
  tags(2, "US", nullptr);
  s->Add("rel_geo", "springfield", PayloadDoc{1, 0.0f, false, {2}});
  s->Add("rel_geo", "springfield", PayloadDoc{10, 0.0f, false, {2}});
  for (const char* form : {"12", "1?", "??", "1??"}) s->Add("range", form, 10);
  s->Add("rel_street", "main street", PayloadDoc{10, 0.0f, false, {1}});
  s->Add("rel_street_stem", "main", PayloadDoc{10, 0.0f, false, {1}});
  tags(10, "US", "en");
  s->Add("num", "12", 11);
  s->Add("rel_street_stem", "main", PayloadDoc{11, 0.0f, false, {1}});
  tags(11, "US", "en");
  // 7 the ZIP code 90210 as a place.
  s->Add("geo", "90210", 7);
  tags(7, "US", nullptr);
  // 3 London, 4 Downing Street, 5 the district SW1A.
  s->Add("geo", "london", 3);
  s->Add("street_stem", "downing", 4);
  tags(3, "GB", "en");
  tags(4, "GB", "en");
  s->Add("rel_geo", "sw1a", PayloadDoc{3, 0.0f, false, {5}});
  // 6 Amsterdam, 8 a cafe there in the district 1012.
  s->Add("geo", "amsterdam", 6);
  tags(6, "NL", "nl");
  s->Add("rel_geo", "1012", PayloadDoc{8, 0.0f, false, {6}});
  tags(8, "NL", "nl");
  s->Add("cat", "cafe", PayloadDoc{8, 0.5f, true, {}});
}

}  // namespace zud
