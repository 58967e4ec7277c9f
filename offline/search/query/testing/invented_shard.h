// Invented places as a whole built shard: the index entries of invented_places.h in the
// sections of the address grammar's fields (with completion sections for the prefix lookups),
// and the features that the interpreter reads (type, location, number ranges, polyline, known
// house numbers).
#ifndef ZUD_OFFLINE_SEARCH_QUERY_TESTING_INVENTED_SHARD_H_
#define ZUD_OFFLINE_SEARCH_QUERY_TESTING_INVENTED_SHARD_H_

#include <cstdint>
#include <map>
#include <vector>

#include "offline/search/query/testing/invented_places.h"
#include "offline/search/testing/shard_builder.h"

namespace zud {

// What the shard's feature records carry beside the index entries.
struct InventedFeature {
  uint32_t type = 0;
  double lat_degrees = 0;
  double lng_degrees = 0;
  std::vector<S2LatLng> polyline;          // none when empty
  std::vector<TestNumberRange> ranges;
  std::map<int32_t, S2LatLng> known;       // known house numbers (the conflated addresses)
};

// Options of one tile with every section of the grammar's fields.
TestShardOptions InventedShardOptions();

// The features of `places` (documents must be numbered 1, 2, ... in list order; one tile),
// `extra[i]` giving the record columns of place i (missing: a point at 0, 0 of type 0).
std::vector<TestFeature> InventedShardFeatures(const std::vector<InventedPlace>& places,
                                               const std::vector<InventedFeature>& extra);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_TESTING_INVENTED_SHARD_H_
