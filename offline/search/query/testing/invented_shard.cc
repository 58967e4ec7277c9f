/*
 * Builds the two inputs of a test shard from a list of invented places: the section options and
 * one feature record per place. InventedShardOptions fixes the section names and their attachment
 * kinds, and InventedShardFeatures files the entries that InventedIndexEntries makes under the
 * section named in each entry. The two functions share no state and can be called in either order.
 */
#include "offline/search/query/testing/invented_shard.h"

#include <optional>
#include <string>

namespace zud {
namespace {

using lumo_zud_offline::search::NAME_ATTACHMENT;
using lumo_zud_offline::search::NO_ATTACHMENT;
using lumo_zud_offline::search::REL_ATTACHMENT;

}  // namespace

TestShardOptions InventedShardOptions() {
  TestShardOptions options;
  options.cipher_kind = 0;
  const char* named[] = {"geo", "full_name_geo", "street", "street_stem", "num", "range", "cat"};
  for (const char* name : named) {
    options.sections.push_back({name, std::nullopt, NAME_ATTACHMENT});
  }
  for (const char* name : {"rel_geo", "rel_street", "rel_street_stem"}) {
    options.sections.push_back({name, std::nullopt, REL_ATTACHMENT});
  }
  for (const char* name : {"rel_num", "tag", "s2", "fprint"}) {
    options.sections.push_back({name, std::nullopt, NO_ATTACHMENT});
  }
  // Walks the same list as the first loop, so a name added to `named` gets both its plain section
  // and its completion section. "street", for example, yields the pair "street_completion" and
  // "street".
  for (const char* name : named) {
    options.sections.push_back({std::string(name) + "_completion", std::string(name),
                                NAME_ATTACHMENT});
  }
  options.hit_rank.set_min(0.0f);
  options.hit_rank.set_max(1.0f);
  options.hit_rank.set_bits(4);
  options.completion_prefix_length = 8;
  options.tile_count = 1;
  return options;
}

std::vector<TestFeature> InventedShardFeatures(const std::vector<InventedPlace>& places,
                                               const std::vector<InventedFeature>& extra) {
  std::vector<TestFeature> features(places.size());
  for (size_t i = 0; i < places.size(); ++i) {
    TestFeature& f = features[i];
    f.tile = 0;
    // A fingerprint of 0 counts as not given, and the document number stands in for it.
    f.fingerprint = places[i].fingerprint != 0 ? places[i].fingerprint : places[i].doc;
    // `extra` may be shorter than `places`; the remaining features keep their default record
    // columns.
    if (i < extra.size()) {
      const InventedFeature& x = extra[i];
      f.type = x.type;
      f.lat_degrees = x.lat_degrees;
      f.lng_degrees = x.lng_degrees;
      if (!x.polyline.empty()) f.polyline = x.polyline;
      f.number_ranges = x.ranges;
      if (!x.known.empty()) {
        TestConflatedAddresses conflated;
        for (const auto& [number, where] : x.known) conflated.located.push_back({number, where});
        f.conflated = conflated;
      }
    }
  }
  for (const InventedEntry& e : InventedIndexEntries(places)) {
    // Entries carry document numbers from 1 while the vector counts from 0, so an entry of
    // document 3 lands in features[2]. The number is not checked against the size.
    features[e.doc - 1].index.push_back({e.section, e.term, e.score, e.related});
  }
  return features;
}

}  // namespace zud
