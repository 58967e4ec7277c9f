// Sample places for the address grammar's tests, fuzz target and benchmark: a dozen documents
// as index entries of the grammar's fields (a US street with a range and a house number, a US
// city, a ZIP code indexed as a place, a GB street and city with a postcode district, an NL
// city and a cafe in its postcode district 1012), and a feature source without features.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_TESTING_SAMPLE_PLACES_H_
#define ZUD_OFFLINE_SEARCH_QUERY_TESTING_SAMPLE_PLACES_H_

#include <cstdint>
#include <map>
#include <memory>

#include "offline/search/query/address_interpreter.h"
#include "offline/search/query/testing/table_term_source.h"

namespace zud {

void AddSamplePlaces(TableTermSource* source);

class NoFeatures final : public AddressFeatureSource {
 public:
  StatusOr<std::shared_ptr<const Feature>> GetFeature(uint64_t) override {
    return Status(kCodeFailure, 0);
  }
  StatusOr<uint64_t> GetLinkedDocId(uint64_t) override { return Status(kCodeFailure, 0); }
  std::map<int32_t, S2LatLng> KnownHouseNumbers(const Feature&) override { return {}; }
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_TESTING_SAMPLE_PLACES_H_
