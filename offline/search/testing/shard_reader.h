// Test-only reading of stored search shards through the index's own readers: the key info of a
// resource record, a shard's descriptor and inverted index, a feature store over every active
// shard, and the dump of shards as text (sections, terms with their postings and attachments,
// features with every accessor). DescribeTestShard writes the same text from what the shard
// builder was given, so a dump can be compared with the builder's input.
//
// Dump lines, in this order per shard:
//   shard <n> <file name>
//   section <position> <name> <attachment kind>[ completion_of <base>]
//   term <term> <section> <tile>/<document>[ rank <hit rank>][ rel <value>...]   (sorted per term)
//   feature <tile>/<document> <FormatFeature text>
#ifndef ZUD_OFFLINE_SEARCH_TESTING_SHARD_READER_H_
#define ZUD_OFFLINE_SEARCH_TESTING_SHARD_READER_H_

#include <cstdint>
#include <memory>
#include <string>

#include "offline/common/io/local_directory.h"
#include "offline/search/index/feature.h"
#include "offline/search/index/feature_store.h"
#include "offline/search/index/resource_key_info.h"
#include "offline/search/index/shard_inverted_index.h"
#include "offline/search/index_descriptor_store.h"
#include "offline/search/testing/shard_builder.h"
#include "proto/search/search_api_protos.pb.h"
#include "proto/search/shard_descriptor.pb.h"
#include "util/statusor.h"

namespace zud {

// The plain bytes of stored file `id` of `directory`, deciphered with its record's key.
StatusOr<std::unique_ptr<ByteSource>> OpenStoredFile(
    LocalDirectory* directory, const lumo_zud_offline::search::IndexDescriptorProto& descriptor,
    const std::string& id);

StatusOr<lumo_zud_offline::search::ShardDescriptorProto> ReadTestShardDescriptor(
    LocalDirectory* bulk, const lumo_zud_offline::search::IndexDescriptorProto& descriptor,
    const lumo_zud_offline::search::IndexDescriptorProto::Shard& shard);

StatusOr<std::unique_ptr<ShardInvertedIndex>> OpenTestShardIndex(
    LocalDirectory* bulk, const lumo_zud_offline::search::IndexDescriptorProto& descriptor,
    const lumo_zud_offline::search::ShardDescriptorProto& shard_descriptor, uint16_t shard);

// A store over the active shards of `descriptor`, numbered from 0 in descriptor order, whose
// files lie in the directory at `bulk_path`. With `cache`, records go through a string cache.
StatusOr<std::unique_ptr<FeatureStore>> OpenTestFeatureStore(
    const std::string& bulk_path, const lumo_zud_offline::search::IndexDescriptorProto& descriptor,
    bool cache = true);

// Every accessor of `feature` on one line (names, number ranges, viewport, polyline, place
// sheet, access points, conflated addresses, ...).
std::string FormatFeature(const Feature& feature);

// The dump of every active shard of `descriptor` in the directory at `bulk_path`.
StatusOr<std::string> DumpShards(const std::string& bulk_path,
                                 const lumo_zud_offline::search::IndexDescriptorProto& descriptor);

// The dump that `shard`, loaded as shard number `number`, should give.
StatusOr<std::string> DescribeTestShard(const TestShard& shard, const TestShardOptions& options,
                                        uint16_t number);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_SHARD_READER_H_
