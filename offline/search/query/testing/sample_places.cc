#include "offline/search/query/testing/sample_places.h"

#include <vector>

#include "offline/search/query/testing/invented_places.h"

namespace zud {

void AddSamplePlaces(TableTermSource* source) {
  std::vector<InventedPlace> places(10);
  // 1 Main Street in 2 Springfield (US), 10 its range 1-199, 11 house 12 with units after it.
  places[0].doc = 1;
  places[0].street = "main street";
  places[0].street_stem = "main";
  places[0].within = {2};
  places[1].doc = 2;
  places[1].name = "springfield";
  places[2].doc = 10;
  places[2].street_doc = 1;
  places[2].range_low = 1;
  places[2].range_high = 199;
  places[2].within = {2};
  places[3].doc = 11;
  places[3].street_doc = 1;
  places[3].number = "12";
  places[3].sub_premise = "after";
  // 7 the ZIP code 90210 as a place.
  places[4].doc = 7;
  places[4].name = "90210";
  // 3 London with 4 Downing Street, in the postcode district SW1A.
  places[5].doc = 3;
  places[5].name = "london";
  places[5].related_names = {"sw1a"};
  places[6].doc = 4;
  places[6].street = "downing street";
  places[6].street_stem = "downing";
  places[6].within = {3};
  // 6 Amsterdam, 8 a cafe there in the district 1012.
  places[7].doc = 6;
  places[7].name = "amsterdam";
  places[8].doc = 8;
  places[8].categories = {"cafe"};
  places[8].related_names = {"1012"};
  places[8].within = {6};
  places[8].score = 0.5f;
  places[9].doc = 5;  // a second cafe in London
  places[9].categories = {"cafe"};
  places[9].within = {3};
  for (InventedPlace& p : places) {
    const bool gb = p.doc == 3 || p.doc == 4 || p.doc == 5;
    const bool nl = p.doc == 6 || p.doc == 8;
    p.country = gb ? "GB" : nl ? "NL" : "US";
    if (!p.street.empty() || p.street_doc != 0) p.street_language = "en";
    if (nl) p.street_language = "nl";
  }
  AddInventedPlaces(places, source);
}

}  // namespace zud
