// Test-only builder of whole search shards: from a list of invented features, each with its
// tile, its record columns as plain values and its index entries, it writes what the search
// processor would have stored for one shard resource — the shard descriptor, the inverted
// index and one feature source per tile — each enciphered under a fresh key as the store keeps
// it, with the resource records and the shard record of the index descriptor. The downloaded
// (plain, ungrouped) forms come beside the stored ones.
//
//   bulk root:  <name>-descriptor      ShardDescriptorProto
//               <name>-index           inverted index
//               <name>-features-<t>    feature source of tile t (grouped when stored)
//
// Sections, terms and knobs are the caller's: the builder gives them no meaning. Document
// numbers are given per tile in list order, from 1.
#ifndef ZUD_OFFLINE_SEARCH_TESTING_SHARD_BUILDER_H_
#define ZUD_OFFLINE_SEARCH_TESTING_SHARD_BUILDER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "offline/common/io/local_directory.h"
#include "offline/search/index/hit_rank_coder.h"
#include "offline/search/index/interpolative_iterator.h"
#include "offline/search/testing/inverted_index_writer.h"
#include "proto/search/feature_data.pb.h"
#include "proto/search/search_api_protos.pb.h"
#include "proto/search/search_encodings.pb.h"
#include "proto/search/shard_descriptor.pb.h"
#include "util/geometry/s2latlng.h"
#include "util/statusor.h"

namespace zud {

// One posting of the feature: NAME_ATTACHMENT sections take `hit_rank`, REL_ATTACHMENT
// sections `values` (document numbers of the same tile, any order).
struct TestIndexEntry {
  std::string section;
  std::string term;
  float hit_rank = 1.0f;
  std::vector<uint32_t> values;
};

struct TestName {
  std::string text;
  std::string extra;
  // The terms the names column holds for this name; empty: the text split at blanks.
  std::vector<std::string> terms;
};

struct TestNumberRange {
  std::vector<int32_t> house_numbers;
  bool same_parity = false;
  uint32_t doc_number = 0;
  std::vector<int32_t> distances;
};

struct TestAccessPoint {
  S2LatLng point;
  std::set<int32_t> types;  // each 1 to 32
};

struct TestConflatedAddresses {
  std::vector<std::pair<int32_t, S2LatLng>> located;
  std::vector<int32_t> unlocated;
};

struct TestPhone {
  std::string display_number;
  std::string extra;
  std::optional<std::string> dial_number;
};

struct TestPlaceSheet {
  std::optional<uint32_t> rating_tenths;
  std::optional<uint32_t> rating_count;
  std::optional<std::string> time_schedule;
  std::optional<std::string> editorial_summary;
  std::vector<TestPhone> phones;
  std::optional<std::string> raw_phones;  // stored instead of `phones`
};

struct TestFeature {
  uint16_t tile = 0;
  uint64_t fingerprint = 0;
  double lat_degrees = 0;  // stored as floats
  double lng_degrees = 0;
  uint32_t type = 0;
  std::vector<TestName> names;
  std::map<std::string, float> name_hit_ranks;  // per term; 1 when absent
  // Each becomes one value of the record's address_set (features have one).
  std::vector<lumo_zud_offline::search::AddressSetProto> address_sets;
  std::vector<TestNumberRange> number_ranges;
  std::optional<std::pair<S2LatLng, S2LatLng>> viewport;  // low and high corner
  std::optional<std::vector<S2LatLng>> polyline;
  std::optional<std::vector<TestAccessPoint>> access_points;
  std::optional<TestConflatedAddresses> conflated;
  std::optional<TestPlaceSheet> place_sheet;
  std::optional<float> term_penalty;
  std::optional<int32_t> time_zone;
  std::optional<std::string> text14;
  std::vector<TestIndexEntry> index;
  // Last changes to the record, after every column above.
  std::function<void(lumo_zud_offline::search::FeatureDataProto*)> edit;
  // Stored in place of the serialized record (a damaged record).
  std::optional<std::string> raw_record;
};

struct TestShardOptions {
  std::string name = "shard";  // the prefix of every resource id
  uint32_t cipher_kind = 2;    // 0 none, 1 counter mode, 2 segmented GCM
  int32_t block_size = 4080;   // kind 2
  uint64_t key_seed = 1;       // distinct seeds give distinct keys
  int32_t format_version = 5;
  uint64_t priority = 0;
  std::vector<std::string> region_ids;
  bool active = true;

  std::vector<IndexWriterSection> sections;
  uint16_t tile_count = 0;  // 0: one past the highest tile of a feature
  PostingListLayout layout;
  MinFixedHitRankCoder::MinFixed hit_rank;  // of the index tiles and of the names column
  bool paged_dictionary = false;
  size_t dictionary_block_entries = 8;  // paged: terms per leaf, children per inner block
  int dictionary_levels = 2;            // paged: 0 keeps the root, too, within the children
  size_t completion_prefix_length = 0;  // > 0: AddCompletions with this length

  uint32_t polyline_precision = lumo_zud_offline::search::PolylineEncodingProto::E6;
  bool access_point_column = true;
  bool conflated_column = true;
  uint32_t compression = lumo_zud_offline::search::BLOCK_COMPRESSED;
  int32_t group_size = 4096;
  // The feature sources arrive grouped already and are stored unchanged, their records saying
  // stored_as_downloaded; otherwise they arrive ungrouped and are grouped when stored.
  bool download_grouped = false;
  // Last changes to each feature source's descriptor (before grouping).
  std::function<void(lumo_zud_offline::search::FeatureSourceDescriptorProto*)> edit_descriptor;
};

struct TestShard {
  using IndexDescriptorProto = lumo_zud_offline::search::IndexDescriptorProto;

  IndexDescriptorProto::Shard record;
  std::vector<IndexDescriptorProto::ResourceMetadata> resources;  // sorted by id
  std::map<std::string, std::string> stored;      // file name -> bytes as stored
  std::map<std::string, std::string> downloaded;  // file name -> payload as downloaded
  lumo_zud_offline::search::ShardDescriptorProto descriptor;
  std::string descriptor_id;
  std::string index_id;
  std::vector<std::string> feature_source_ids;  // per tile
  IndexWriterInput index;                       // what the inverted index holds
  // Per tile, the stored record strings in document order.
  std::vector<std::vector<std::string>> records;
  // Per input feature: (tile, document number).
  std::vector<std::pair<uint16_t, uint32_t>> documents;

  // The document key of input feature `feature` once the shard loads as `shard`.
  uint64_t Key(size_t feature, uint16_t shard) const;
};

// The record of `feature` as the shard stores it.
lumo_zud_offline::search::FeatureDataProto MakeTestRecord(const TestFeature& feature,
                                                          const TestShardOptions& options);

// The feature-source descriptor of `options` (string_source not yet set).
lumo_zud_offline::search::FeatureSourceDescriptorProto TestFeatureSourceDescriptor(
    const TestShardOptions& options);

// A feature source of `records` in the ungrouped layout.
std::string WriteUngroupedFeatureSource(const std::vector<std::string>& records,
                                        const TestShardOptions& options);

// Fails (code 2) for an index entry naming an unknown section, postings no list can hold, or a
// tile_count below a feature's tile.
StatusOr<TestShard> BuildTestShard(const std::vector<TestFeature>& features,
                                   const TestShardOptions& options);

// Writes every stored file into `bulk`.
Status WriteTestShard(const TestShard& shard, LocalDirectory* bulk);

// Appends the shard record and inserts the resource records, keeping them sorted by id.
void AddTestShard(const TestShard& shard,
                  lumo_zud_offline::search::IndexDescriptorProto* descriptor);

// Address-set helpers: one address per term list, each its own term set.
lumo_zud_offline::search::AddressSetProto MakeTestAddressSet(
    const std::vector<std::vector<lumo_zud_offline::search::AddressSetProto::Term>>& addresses);
lumo_zud_offline::search::AddressSetProto::Term MakeLiteralTermProto(const std::string& text);
lumo_zud_offline::search::AddressSetProto::Term MakeSeparatorTermProto(const std::string& text,
                                                                       int32_t precedence);
lumo_zud_offline::search::AddressSetProto::Term MakeNewLineTermProto(int32_t importance);
lumo_zud_offline::search::AddressSetProto::Term MakeReferenceTermProto(uint32_t doc_number);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_SHARD_BUILDER_H_
