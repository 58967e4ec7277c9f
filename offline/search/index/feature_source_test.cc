/*
 * Builds small shards from hand-written features, stores them in a temporary directory and checks
 * that what is read back equals the input. Features() and Options() supply the shared input; Store
 * writes a shard and OpenStore opens a store on it, while FileWith skips storage and hands one
 * tile's plain bytes to the factory. The later tests drive the registry and LastSegmentByteSource
 * directly. Expected values repeat the literals in Features(), so a change there needs the
 * matching change in the tests.
 */
#include "offline/search/index/feature_source.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/local_directory.h"
#include "offline/common/io/memory_byte_source.h"
#include "offline/search/index/feature_source_registry.h"
#include "offline/search/index/feature_store.h"
#include "offline/search/index/last_segment_byte_source.h"
#include "offline/search/testing/feature_column_writer.h"
#include "offline/search/testing/shard_builder.h"
#include "offline/search/testing/shard_reader.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::AddressSetProto;
using ::lumo_zud_offline::search::FeatureSourceDescriptorProto;
using ::lumo_zud_offline::search::IndexDescriptorProto;
using ::lumo_zud_offline::search::NAME_ATTACHMENT;
using ::lumo_zud_offline::search::REL_ATTACHMENT;
using ::lumo_zud_offline::search::ShardDescriptorProto;

constexpr double kRadPerDeg = 0.017453292519943295;

TestShardOptions Options(uint32_t cipher_kind) {
  TestShardOptions options;
  options.cipher_kind = cipher_kind;
  options.block_size = 64;  // several segments per file
  options.sections = {{"name", std::nullopt, NAME_ATTACHMENT},
                      {"name_completion", std::string("name"), NAME_ATTACHMENT},
                      {"address", std::nullopt, REL_ATTACHMENT},
                      {"category", std::nullopt, lumo_zud_offline::search::NO_ATTACHMENT}};
  options.hit_rank.set_min(0.0f);
  options.hit_rank.set_max(1.0f);
  options.hit_rank.set_bits(2);
  // Completion terms are cut to three letters here: the name posting "rivoli" with rank 0.75 gives
  // "riv" in name_completion with the same rank, a line that the dump check looks for.
  options.completion_prefix_length = 3;
  options.group_size = 64;  // several groups per tile
  return options;
}

// Three features over two tiles; their columns cover the edge cases of every accessor.
std::vector<TestFeature> Features() {
  // The place in the returned vector is the first argument of TestShard::Key, and documents count
  // from 1 in each tile: street is tile 0 document 1, cafe tile 0 document 2, hill tile 1 document
  // 1. Reordering the features changes the keys, the target of the reference in cafe and the
  // expected dump.
  TestFeature street;
  street.tile = 0;
  street.fingerprint = 31;
  street.lat_degrees = 48.8566;
  street.lng_degrees = 2.3522;
  street.type = 0xB12;
  street.names = {{"Rue de Rivoli", "fr", {"rue", "de", "rivoli"}}, {"Rivoli", "", {"rivoli"}}};
  street.name_hit_ranks = {{"rivoli", 0.75f}};
  // The 5 after the parity flag is a document number in street's own tile; it reads back as a full
  // key, the upper 32 bits of street's key joined with 5. Tile 0 has no document 5, so reading a
  // range does not need its target to exist.
  street.number_ranges = {{{1, 3, 5}, true, 5, {0, 40, 80}}, {{2}, false, 0, {}}};
  // The first delta is (0, 0): the line starts at the point rounded to 1e-6 degree.
  street.polyline = std::vector<S2LatLng>{
      S2LatLng::FromDegrees(std::nearbyint(static_cast<float>(48.8566) * 1e6) / 1e6,
                            std::nearbyint(static_cast<float>(2.3522) * 1e6) / 1e6),
      S2LatLng::FromDegrees(48.8570, 2.3600)};
  street.address_sets = {MakeTestAddressSet(
      {{MakeLiteralTermProto("Rue de Rivoli"), MakeSeparatorTermProto(", ", 3),
        MakeLiteralTermProto("Paris")}})};
  street.index = {{"name", "rivoli", 0.75f, {}},
                  {"name", "rue", 0.5f, {}},
                  {"address", "paris", 0, {2, 1}},
                  {"category", "street", 0, {}}};

  TestFeature cafe;
  // Uses the top bit of the 64-bit fingerprint, so a narrowing or signed conversion on the way to
  // IdString would show. The 31 of street covers the other end: it prints as 0x1f, without leading
  // zeros.
  cafe.tile = 0;
  cafe.fingerprint = 0xFEEDFACECAFEBEEFu;
  cafe.lat_degrees = -33.8688;
  cafe.lng_degrees = 151.2093;
  cafe.type = 0x21;
  cafe.names = {{"Harbour Cafe", "", {}}};
  // A given zero must stay apart from no value: street gives no penalty and reads 0.71, cafe must
  // read 0.0.
  cafe.term_penalty = 0.0f;
  cafe.time_zone = 1;
  cafe.viewport = std::make_pair(S2LatLng::FromDegrees(-33.87, 151.20),
                                 S2LatLng::FromDegrees(-33.86, 151.22));
  cafe.access_points = std::vector<TestAccessPoint>{
      {S2LatLng::FromDegrees(-33.8689, 151.2094), {1, 3}}};
  // Entry 12 has a position, entry 14 has none. Both must be in the map that is read back, the
  // second with kUnlocatedLat as its latitude in radians.
  cafe.conflated = TestConflatedAddresses{{{12, S2LatLng::FromDegrees(-33.8687, 151.2092)}}, {14}};
  TestPlaceSheet sheet;
  sheet.rating_tenths = 43;
  sheet.rating_count = 120;
  sheet.editorial_summary = "harbour views";
  // The first phone gives no dial number, so one is derived from the shown text: plus sign, digits
  // and star stay, while spaces, brackets, the dash and "ext" go. The second gives its own; the
  // digits of its text would be 021111, so reading 0211112 proves that the given number wins.
  sheet.phones = {{"+61 (2) 9876-5432 ext*9", "main", std::nullopt},
                  {"(02) 1111", "", std::string("0211112")}};
  cafe.place_sheet = sheet;
  cafe.text14 = "fourteen";
  // Reference 1 is a document number within the tile, so the decoded reference must carry the key
  // of street, document 1 of tile 0.
  cafe.address_sets = {MakeTestAddressSet({{MakeReferenceTermProto(1),
                                            MakeSeparatorTermProto(" ", 1),
                                            MakeNewLineTermProto(2)}})};
  cafe.index = {{"name", "harbour", 1.0f, {}}, {"name", "cafe", 0.25f, {}},
                {"category", "cafe", 0, {}}};

  TestFeature hill;
  hill.tile = 1;
  hill.fingerprint = 7;
  hill.lat_degrees = 0;
  hill.lng_degrees = 179.99999;
  hill.type = 0x3;
  hill.names = {{"Hill", "", {}}};
  TestPlaceSheet no_rating;
  no_rating.rating_count = 2;
  hill.place_sheet = no_rating;  // no rating, no time zone
  hill.address_sets = {MakeTestAddressSet({{MakeLiteralTermProto("Hill")}})};
  // The term "paris" is posted from both tiles, here and by street. The posting of street lists
  // {2, 1}, and the dump is expected to show the values in ascending order, as "rel 1 2".
  hill.index = {{"name", "hill", 0.5f, {}}, {"address", "paris", 0, {1}}};
  return {street, cafe, hill};
}

// A temporary directory with what was written into it; shards keeps the built form for keys and
// comparisons. The tests declare it before the store they open on it, so that the store is
// destroyed first.
struct StoredShards {
  TempDirectory dir;
  IndexDescriptorProto descriptor;
  std::vector<TestShard> shards;
};

// Returns void since the ASSERT macros leave the function with a plain return. A failure in here
// ends Store but not the calling test, which goes on to its own checks, such as the null check on
// the opened store.
void Store(const std::vector<TestFeature>& features, const TestShardOptions& options,
           StoredShards* out) {
  ASSERT_FALSE(out->dir.path().empty());
  auto built = BuildTestShard(features, options);
  ASSERT_TRUE(built.ok());
  LocalDirectory bulk(out->dir.path(), SystemCalls::Default());
  ASSERT_TRUE(WriteTestShard(built.value(), &bulk).ok());
  AddTestShard(built.value(), &out->descriptor);
  out->shards.push_back(built.ValueOrDie());
}

std::unique_ptr<FeatureStore> OpenStore(const StoredShards& stored, bool cache = true) {
  auto store = OpenTestFeatureStore(stored.dir.path(), stored.descriptor, cache);
  if (!store.ok()) return nullptr;
  return store.ValueOrDie();
}

void ExpectNear(const S2LatLng& got, double lat_degrees, double lng_degrees, double tolerance) {
  EXPECT_NEAR(got.lat().degrees(), lat_degrees, tolerance);
  EXPECT_NEAR(got.lng().degrees(), lng_degrees, tolerance);
}

// The pair is the cipher kind and whether the download is already grouped. The expected results
// are the same for all pairs, so how a file was delivered and stored must not show through the
// accessors.
class WholeShardTest : public ::testing::TestWithParam<std::pair<uint32_t, bool>> {};

TEST_P(WholeShardTest, EveryAccessorEqualsTheBuilderInput) {
  TestShardOptions options = Options(GetParam().first);
  options.download_grouped = GetParam().second;
  StoredShards stored;
  const std::vector<TestFeature> input = Features();
  Store(input, options, &stored);
  if (options.cipher_kind != 0) {
    // Stored files are ciphertext: nothing of the plain payload shows.
    const TestShard& shard = stored.shards[0];
    EXPECT_NE(shard.stored.at(shard.index_id), shard.downloaded.at(shard.index_id));
  }
  std::unique_ptr<FeatureStore> store = OpenStore(stored);
  ASSERT_NE(store, nullptr);
  const TestShard& shard = stored.shards[0];

  auto street = store->GetFeature(shard.Key(0, 0));
  ASSERT_TRUE(street.ok());
  const Feature& s = *street.value();
  EXPECT_EQ(s.DocumentKey(), shard.Key(0, 0));
  EXPECT_EQ(s.Fingerprint(), 31u);
  EXPECT_EQ(s.IdString(), "fprint:0x1f");
  EXPECT_EQ(s.Type(), 0xB12u);
  EXPECT_EQ(s.Location().lat().radians(), static_cast<float>(48.8566) * kRadPerDeg);
  EXPECT_DOUBLE_EQ(s.TermPenalty(), 0.71);
  ASSERT_EQ(s.OriginalNameCount(), 2);
  EXPECT_EQ(s.OriginalName(0), std::make_pair(std::string("Rue de Rivoli"), std::string("fr")));
  auto hits = s.MatchNames({"rivoli", false});
  ASSERT_TRUE(hits.ok());
  EXPECT_EQ(hits.value().size(), 2u);  // both names hold the term
  const std::vector<NumberRangeRecord> ranges = s.NumberRanges();
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(ranges[0].house_numbers, (std::vector<int32_t>{1, 3, 5}));
  EXPECT_TRUE(ranges[0].same_parity);
  EXPECT_EQ(ranges[0].document, (shard.Key(0, 0) & 0xFFFFFFFF00000000u) | 5);
  EXPECT_EQ(ranges[0].distances, (std::vector<int32_t>{0, 40, 80}));
  std::unique_ptr<S2Polyline> line = s.Polyline();
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->num_vertices(), 2);
  const S2LatLng first = S2LatLng::FromPoint(line->vertex(0));
  ExpectNear(first, std::nearbyint(static_cast<float>(48.8566) * 1e6) / 1e6,
             std::nearbyint(static_cast<float>(2.3522) * 1e6) / 1e6, 1e-9);
  // street gives no access points, yet one without types comes back. An empty list is what a
  // source without the access point encoding gives, as SourceWithoutOptionalColumns checks.
  EXPECT_TRUE(s.AccessPoints().size() == 1 && s.AccessPoints()[0].types.empty());
  auto addresses = store->GetAddresses(shard.Key(0, 0));
  ASSERT_TRUE(addresses.ok());
  ASSERT_EQ(addresses.value().size(), 1u);
  ASSERT_EQ(addresses.value()[0].values.size(), 3u);
  EXPECT_EQ(std::get<FieldValue::Literal>(addresses.value()[0].values[2].value).text, "Paris");

  auto cafe = store->GetFeature(shard.Key(1, 0));
  ASSERT_TRUE(cafe.ok());
  const Feature& c = *cafe.value();
  EXPECT_EQ(c.IdString(), "fprint:0xfeedfacecafebeef");
  EXPECT_DOUBLE_EQ(c.TermPenalty(), 0.0);
  ExpectNear(c.Viewport().lo(), -33.87, 151.20, 1e-6);
  ExpectNear(c.Viewport().hi(), -33.86, 151.22, 1e-6);
  ASSERT_EQ(c.AccessPoints().size(), 1u);
  ExpectNear(c.AccessPoints()[0].point, -33.8689, 151.2094, 1e-6);
  EXPECT_EQ(c.AccessPoints()[0].types, (std::set<int32_t>{1, 3}));
  const ConflatedAddressMap conflated = c.ConflatedAddresses();
  ASSERT_EQ(conflated.size(), 2u);
  ExpectNear(conflated.at(12), -33.8687, 151.2092, 1e-6);
  EXPECT_EQ(conflated.at(14).lat().radians(), kUnlocatedLat);
  const PlaceSheetRecord sheet = c.PlaceSheet();
  EXPECT_FLOAT_EQ(sheet.rating, 4.3f);
  EXPECT_EQ(sheet.rating_count, 120u);
  EXPECT_EQ(sheet.editorial_summary, "harbour views");
  ASSERT_EQ(sheet.phones.size(), 2u);
  EXPECT_EQ(sheet.phones[0].dial_number, "+61298765432*9");
  EXPECT_EQ(sheet.phones[1].dial_number, "0211112");
  EXPECT_EQ(sheet.time_zone, 1);
  EXPECT_EQ(c.Text14(), "fourteen");
  EXPECT_EQ(c.Polyline(), nullptr);
  auto cafe_addresses = store->GetAddresses(shard.Key(1, 0));
  ASSERT_TRUE(cafe_addresses.ok());
  EXPECT_EQ(std::get<FieldValue::Reference>(cafe_addresses.value()[0].values[0].value).document_key,
            shard.Key(0, 0));

  auto hill = store->GetFeature(shard.Key(2, 0));
  ASSERT_TRUE(hill.ok());
  EXPECT_EQ(shard.Key(2, 0), (uint64_t{1} << 32) | 1);
  const PlaceSheetRecord hill_sheet = hill.value()->PlaceSheet();
  EXPECT_EQ(hill_sheet.rating, -1.0f);
  EXPECT_EQ(hill_sheet.rating_count, 2u);
  EXPECT_EQ(hill_sheet.time_zone, -1);

  // The dump reads back exactly what the builder was given.
  auto dump = DumpShards(stored.dir.path(), stored.descriptor);
  ASSERT_TRUE(dump.ok());
  // The expected text comes from the built shard and its options, the dump from the stored files.
  // The two find checks pin known lines, so two texts that both lack a posting cannot pass as
  // equal.
  auto described = DescribeTestShard(shard, options, 0);
  ASSERT_TRUE(described.ok());
  EXPECT_EQ(dump.value(), described.value());
  EXPECT_NE(dump.value().find("term paris address 0/1 rel 1 2\n"), std::string::npos);
  EXPECT_NE(dump.value().find("term riv name_completion 0/1 rank 0.75\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CipherKinds, WholeShardTest,
                         ::testing::Values(std::make_pair(0u, false), std::make_pair(1u, false),
                                           std::make_pair(2u, false), std::make_pair(2u, true),
                                           std::make_pair(1u, true)));

// Traces the count of opened sources: street, cafe and the addresses of cafe share tile 0 and
// leave it at 1, hill in tile 1 raises it to 2, and going back to street opens nothing, so the
// first source is still held. The equal pointers show that a repeated key returns the same object,
// not an equal copy.
TEST(FeatureStoreTest, OpensASourceOnceWhileCachedAndRepeatsTheLastFeature) {
  StoredShards stored;
  Store(Features(), Options(2), &stored);
  std::unique_ptr<FeatureStore> store = OpenStore(stored);
  ASSERT_NE(store, nullptr);
  const TestShard& shard = stored.shards[0];
  auto a = store->GetFeature(shard.Key(0, 0));
  auto b = store->GetFeature(shard.Key(0, 0));
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a.value().get(), b.value().get());
  ASSERT_TRUE(store->GetFeature(shard.Key(1, 0)).ok());
  ASSERT_TRUE(store->GetAddresses(shard.Key(1, 0)).ok());
  EXPECT_EQ(store->sources_opened(), 1);
  ASSERT_TRUE(store->GetFeature(shard.Key(2, 0)).ok());  // the other tile
  ASSERT_TRUE(store->GetFeature(shard.Key(0, 0)).ok());
  EXPECT_EQ(store->sources_opened(), 2);
}

TEST(FeatureStoreTest, FailuresPassAndAreNotCached) {
  StoredShards stored;
  Store(Features(), Options(1), &stored);
  std::unique_ptr<FeatureStore> store = OpenStore(stored, /*cache=*/false);
  ASSERT_NE(store, nullptr);
  const TestShard& shard = stored.shards[0];
  const uint64_t tile0 = shard.Key(0, 0) & 0xFFFFFFFF00000000u;
  struct Case {
    const char* what;
    uint64_t key;
  };
  // Tile 0 holds two records, so number 3 is the first past them. Tile numbers start at bit 32 of
  // the key and shard numbers at bit 48; the one shard has tiles 0 and 1.
  const Case cases[] = {
      {"document number 0", tile0},
      {"past the last record", tile0 | 3},
      {"tile equal to the tile count", uint64_t{2} << 32 | 1},
      {"shard equal to the shard count", uint64_t{1} << 48 | 1},
  };
  for (const Case& c : cases) {
    auto feature = store->GetFeature(c.key);
    ASSERT_FALSE(feature.ok()) << c.what;
    EXPECT_EQ(std::move(feature).status().canonical_code(), kCodeFailure) << c.what;
  }
  // A damaged file fails every fetch of its tile, and is opened again on each.
  LocalDirectory bulk(stored.dir.path(), SystemCalls::Default());
  // Nothing of tile 1 has been fetched before, so no open source can answer in place of the
  // deleted file. The last fetch shows that the loss stays within tile 1.
  ASSERT_TRUE(bulk.DeleteFile(shard.feature_source_ids[1]));
  EXPECT_FALSE(store->GetFeature(shard.Key(2, 0)).ok());
  EXPECT_FALSE(store->GetFeature(shard.Key(2, 0)).ok());
  EXPECT_TRUE(store->GetFeature(shard.Key(1, 0)).ok());
}

TEST(FeatureSourceTest, AddressSetBytesNeedExactlyOneValue) {
  std::vector<TestFeature> features = Features();
  features[0].address_sets.push_back(MakeTestAddressSet({{MakeLiteralTermProto("second")}}));
  features[1].address_sets.clear();
  StoredShards stored;
  Store(features, Options(0), &stored);
  std::unique_ptr<FeatureStore> store = OpenStore(stored);
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->GetAddresses(stored.shards[0].Key(0, 0)).ok());  // two: not the first
  EXPECT_FALSE(store->GetAddresses(stored.shards[0].Key(1, 0)).ok());  // none
  EXPECT_TRUE(store->GetAddresses(stored.shards[0].Key(2, 0)).ok());
}

// Damage surfaces at two depths. A record that does not parse fails GetFeature itself; a broken
// polyline inside a good record leaves the feature usable and makes Polyline return null. That
// column starts with one valid pair, so the null also shows that no partial line is returned.
TEST(FeatureSourceTest, DamagedColumnsAndRecords) {
  std::vector<TestFeature> features = Features();
  // The second pair ends inside its second varint: a 2-byte prefix varint cut after 1 byte.
  features[0].edit = [](lumo_zud_offline::search::FeatureDataProto* record) {
    record->set_polyline(EncodePolylineDeltas({{0, 0}}) + std::string("\x01\x80", 2));
  };
  features[1].raw_record = std::string("\xff\xff", 2);
  StoredShards stored;
  Store(features, Options(2), &stored);
  std::unique_ptr<FeatureStore> store = OpenStore(stored);
  ASSERT_NE(store, nullptr);
  auto street = store->GetFeature(stored.shards[0].Key(0, 0));
  ASSERT_TRUE(street.ok());
  EXPECT_EQ(street.value()->Polyline(), nullptr);
  EXPECT_FALSE(store->GetFeature(stored.shards[0].Key(1, 0)).ok());
}

// The plain bytes of tile 0 with a descriptor changed by `edit`.
std::unique_ptr<ByteSource> FileWith(
    const std::function<void(FeatureSourceDescriptorProto*)>& edit) {
  // Kind 0 is needed here: the factory takes plain bytes, and with another kind the stored form
  // would be ciphertext.
  TestShardOptions options = Options(0);
  options.edit_descriptor = edit;
  auto shard = BuildTestShard(Features(), options);
  if (!shard.ok()) return nullptr;
  return MemoryByteSource::FromString(
      shard.value().stored.at(shard.value().feature_source_ids[0]));
}

TEST(FeatureSourceFactoryTest, AcceptanceRules) {
  using Proto = FeatureSourceDescriptorProto::Format::ProtoFeatureSource;
  // An edit starts from the descriptor as built, which the first row proves acceptable, and
  // touches one encoding, so a refusal has that edit as its cause. The last row clears two, both
  // optional.
  struct Case {
    const char* what;
    std::function<void(Proto*)> edit;
    bool accepted;
  };
  const Case cases[] = {
      {"as built", [](Proto*) {}, true},
      {"no names encoding", [](Proto* p) { p->clear_index_names(); }, false},
      {"names without hit rank",
       [](Proto* p) { p->mutable_index_names()->mutable_keyless_trie()->clear_hit_rank(); }, false},
      {"names without min_fixed",
       [](Proto* p) {
         p->mutable_index_names()->mutable_keyless_trie()->mutable_hit_rank()->clear_min_fixed();
       },
       false},
      {"hit rank of 33 bits",
       [](Proto* p) {
         p->mutable_index_names()->mutable_keyless_trie()->mutable_hit_rank()
             ->mutable_min_fixed()->set_bits(33);
       },
       false},
      {"no viewport encoding: DELTA_E7", [](Proto* p) { p->clear_viewport(); }, true},
      {"no polyline encoding: E5", [](Proto* p) { p->clear_polyline(); }, true},
      {"access points not packed",
       [](Proto* p) { p->mutable_access_points()->set_packed(false); }, false},
      {"no formatted address encoding", [](Proto* p) { p->clear_formatted_address(); }, false},
      {"formatted addresses not as address sets",
       [](Proto* p) { p->mutable_formatted_address()->set_as_address_set(false); }, false},
      {"conflated without packed form",
       [](Proto* p) { p->mutable_conflated_address()->clear_as_packed_conflated_address(); },
       false},
      {"conflated with an empty packed form",
       [](Proto* p) {
         // Clearing the flag keeps the packed message present, and an unset flag counts as
         // enabled. The next row sets it to false explicitly and is refused.
         p->mutable_conflated_address()->mutable_as_packed_conflated_address()->clear_enabled();
       },
       true},
      {"conflated packed form disabled",
       [](Proto* p) {
         p->mutable_conflated_address()->mutable_as_packed_conflated_address()->set_enabled(false);
       },
       false},
      {"no access points and no conflated addresses",
       [](Proto* p) {
         p->clear_access_points();
         p->clear_conflated_address();
       },
       true},
  };
  for (const Case& c : cases) {
    std::unique_ptr<ByteSource> file = FileWith([&](FeatureSourceDescriptorProto* d) {
      c.edit(d->mutable_format()->mutable_proto_feature_source());
    });
    ASSERT_NE(file, nullptr) << c.what;
    FeatureSourceFactory factory;
    auto source = factory.Create(std::move(file));
    ASSERT_EQ(source.ok(), c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(std::move(source).status().canonical_code(), kCodeFailure) << c.what;
    }
  }
}

TEST(FeatureSourceFactoryTest, SourceWithoutOptionalColumns) {
  std::unique_ptr<ByteSource> file = FileWith([](FeatureSourceDescriptorProto* d) {
    d->mutable_format()->mutable_proto_feature_source()->clear_access_points();
    d->mutable_format()->mutable_proto_feature_source()->clear_conflated_address();
  });
  FeatureSourceFactory factory;
  auto source = factory.Create(std::move(file));
  ASSERT_TRUE(source.ok());
  // The source is used directly, so the key is the bare document number: 2 is cafe. That feature
  // was given an access point and two conflated addresses, so the empty results come from the
  // missing encodings and not from missing data.
  auto cafe = source.value()->GetFeature(2);
  ASSERT_TRUE(cafe.ok());
  EXPECT_TRUE(cafe.value()->AccessPoints().empty());
  EXPECT_TRUE(cafe.value()->ConflatedAddresses().empty());
}

TEST(FeatureSourceFactoryTest, RefusesFilesThatAreNoFeatureSource) {
  // The last four bytes hold the descriptor length, low byte first. The second entry claims 2
  // bytes with none before it, the third has its 2 bytes, the fourth claims 0. The explicit sizes
  // are needed because the literals contain NUL bytes, where a plain C string would end.
  const std::string cases[] = {
      "",
      std::string("\x02\x00\x00\x00", 4),
      std::string("\xff\xff\x02\x00\x00\x00", 6),  // descriptor does not parse
      std::string("\x00\x00\x00\x00", 4),          // empty descriptor: no proto_feature_source
  };
  for (const std::string& bytes : cases) {
    FeatureSourceFactory factory;
    EXPECT_FALSE(factory.Create(MemoryByteSource::FromString(bytes)).ok()) << bytes.size();
  }
  // Still ungrouped (a download that was never grouped).
  auto shard = BuildTestShard(Features(), Options(0));
  ASSERT_TRUE(shard.ok());
  FeatureSourceFactory factory;
  EXPECT_FALSE(factory
                   .Create(MemoryByteSource::FromString(
                       shard.value().downloaded.at(shard.value().feature_source_ids[0])))
                   .ok());
}

ShardDescriptorProto DescriptorOf(const std::vector<std::vector<std::string>>& tiles) {
  ShardDescriptorProto descriptor;
  for (const auto& ids : tiles) {
    auto* tile = descriptor.add_feature_source_tiles();
    for (const std::string& id : ids) tile->add_resource_ids(id);
  }
  return descriptor;
}

// The path need not exist: RegisterShard keeps the directory without reading from it, and files
// are looked for in Open.
std::unique_ptr<LocalDirectory> AnyDirectory() {
  return std::make_unique<LocalDirectory>("/nonexistent", SystemCalls::Default());
}

TEST(FeatureSourceRegistryTest, RegisterShardRefusals) {
  struct Case {
    const char* what;
    ShardDescriptorProto descriptor;
    size_t refs;
    uint32_t shard;
  };
  // After the first two rows the shard number and the ref count are valid, so the refusal comes
  // from the ids. The NUL row needs the explicit length 3; the bare literal would give the string
  // "a", which is accepted.
  const Case cases[] = {
      {"shard number not the next", DescriptorOf({{"a"}}), 1, 1},
      {"fewer refs than tiles", DescriptorOf({{"a"}, {"b"}}), 1, 0},
      {"two ids", DescriptorOf({{"a", "b"}}), 1, 0},
      {"no id", DescriptorOf({{}}), 1, 0},
      {"empty id", DescriptorOf({{""}}), 1, 0},
      {"slash", DescriptorOf({{"a/b"}}), 1, 0},
      {"backslash", DescriptorOf({{"a\\b"}}), 1, 0},
      {"dot", DescriptorOf({{"."}}), 1, 0},
      {"dot dot", DescriptorOf({{".."}}), 1, 0},
      {"dot dot inside", DescriptorOf({{"../x"}}), 1, 0},
      {"NUL", DescriptorOf({{std::string("a\0b", 3)}}), 1, 0},
  };
  for (const Case& c : cases) {
    // A new registry per row keeps 0 the next shard number, and the count of 0 shows that a
    // refusal adds nothing.
    FeatureSourceRegistry registry;
    Status status = registry.RegisterShard(c.shard, AnyDirectory(), c.descriptor,
                                           std::vector<FeatureSourceRef>(c.refs));
    EXPECT_EQ(status.canonical_code(), kCodeFailure) << c.what;
    EXPECT_EQ(registry.shard_count(), 0u) << c.what;
  }
  FeatureSourceRegistry registry;
  EXPECT_TRUE(registry.RegisterShard(0, AnyDirectory(), DescriptorOf({{"a.b"}, {"c"}}),
                                     std::vector<FeatureSourceRef>(2)).ok());
  EXPECT_TRUE(registry.RegisterShard(1, AnyDirectory(), DescriptorOf({}), {}).ok());
  EXPECT_EQ(registry.shard_count(), 2u);
}

TEST(FeatureSourceRegistryTest, DocumentKeyLimits) {
  // 65,536 tiles fit into 16 bits, 65,537 do not.
  for (size_t tiles : {kMaxTilesPerShard, kMaxTilesPerShard + 1}) {
    // The same id can serve for each tile, as RegisterShard does not compare ids. The refs have
    // the same count, so with 65,537 tiles the tile limit is the one check that fails.
    std::vector<std::vector<std::string>> ids(tiles, std::vector<std::string>{"t"});
    FeatureSourceRegistry registry;
    EXPECT_EQ(registry.RegisterShard(0, AnyDirectory(), DescriptorOf(ids),
                                     std::vector<FeatureSourceRef>(tiles)).ok(),
              tiles == kMaxTilesPerShard);
  }
  // Shard numbers 0 to 65,535 register; 65,536 does not.
  FeatureSourceRegistry registry;
  const ShardDescriptorProto empty;
  for (uint32_t shard = 0; shard <= kMaxShardNumber; ++shard) {
    ASSERT_TRUE(registry.RegisterShard(shard, AnyDirectory(), empty, {}).ok()) << shard;
  }
  // 65,536 is the next number in sequence here, so the order check passes and the refusal comes
  // from kMaxShardNumber alone.
  EXPECT_FALSE(registry.RegisterShard(kMaxShardNumber + 1, AnyDirectory(), empty, {}).ok());
}

TEST(FeatureSourceRegistryTest, OpenPassesTheDecrypterFailure) {
  StoredShards stored;
  Store(Features(), Options(2), &stored);
  auto registry = std::make_unique<FeatureSourceRegistry>(
      [](const ResourceKeyInfo&) -> StatusOr<std::unique_ptr<BlockTransformer>> {
        // Code 316 differs from the 0 that the registry gives for its own failures, so the logged
        // code tells which of the two failed.
        return Status(kCodeFailure, 316);
      });
  const TestShard& shard = stored.shards[0];
  std::vector<FeatureSourceRef> refs;
  for (const std::string& id : shard.feature_source_ids) {
    refs.push_back({ResourceKeyInfoOf(*FindResourceMetadata(id, stored.descriptor)), false});
  }
  // A real directory is needed, unlike in the tests above: Open opens the file before it asks for
  // a decipherer, and a file that did not open would give code 0 instead of 316.
  ASSERT_TRUE(registry
                  ->RegisterShard(0,
                                  std::make_unique<LocalDirectory>(stored.dir.path(),
                                                                   SystemCalls::Default()),
                                  shard.descriptor, std::move(refs))
                  .ok());
  auto file = registry->Open(0);
  ASSERT_FALSE(file.ok());
  EXPECT_EQ(std::move(file).status().logged_code(), 316);
  EXPECT_FALSE(registry->Open(2).ok());         // tile count
  EXPECT_FALSE(registry->Open(1u << 16).ok());  // shard count
}

// Passes reads to a memory source and records them, as a deciphering source would see them.
class RecordingSource : public ByteSource {
 public:
  explicit RecordingSource(std::string bytes, std::vector<std::pair<int64_t, int64_t>>* reads)
      : inner_(MemoryByteSource::FromString(std::move(bytes))), reads_(reads) {}
  Status Read(int64_t offset, int64_t n, char* buf) override {
    reads_->emplace_back(offset, n);
    return inner_->Read(offset, n, buf);
  }
  int64_t Size() override { return inner_->Size(); }

 private:
  std::unique_ptr<MemoryByteSource> inner_;
  std::vector<std::pair<int64_t, int64_t>>* reads_;
};

TEST(LastSegmentByteSourceTest, ReadsWholeSegmentsAndServesTheLastOneAgain) {
  std::string bytes;
  for (int i = 0; i < 30; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  std::vector<std::pair<int64_t, int64_t>> reads;
  LastSegmentByteSource source(std::make_unique<RecordingSource>(bytes, &reads), 8);
  struct Case {
    int64_t offset, n;
    std::vector<std::pair<int64_t, int64_t>> passed;  // what reaches the inner source
  };
  // The rows share one source and run in order: each starts from the segment kept by the row
  // before, so they cannot be reordered. With 30 bytes and segments of 8, the starts are 0, 8, 16
  // and 24, the last segment being 6 bytes long. Row three asks for 6 to 12: 6 and 7 come from the
  // kept segment, 8 to 12 from a read of 8 to 15. Row six asks for 2 to 21 and passes one read of
  // 0 to 23, even though 16 to 23 was kept.
  const Case cases[] = {
      {3, 2, {{0, 8}}},            // inside the first segment: the whole segment
      {5, 3, {}},                  // the rest of the kept segment
      {6, 7, {{8, 8}}},            // from the kept segment into the next: only the next
      {14, 6, {{16, 8}}},          // across a boundary from the kept one
      {17, 1, {}},                 // the kept segment is the last one read
      {2, 20, {{0, 24}}},          // before the kept one: read again from its start
      {25, 5, {{24, 6}}},          // the short last segment
      {29, 1, {}},                 // its last byte, kept
      {0, 30, {{0, 30}}},          // everything
      {24, 6, {}},                 // the last segment, kept from the read of everything
  };
  for (const Case& c : cases) {
    reads.clear();
    std::string out(static_cast<size_t>(c.n), '\0');
    ASSERT_TRUE(source.Read(c.offset, c.n, out.data()).ok()) << c.offset << " " << c.n;
    EXPECT_EQ(out, bytes.substr(static_cast<size_t>(c.offset), static_cast<size_t>(c.n)))
        << c.offset << " " << c.n;
    EXPECT_EQ(reads, c.passed) << c.offset << " " << c.n;
  }
  char byte;
  // The refused ranges are a start right at the end, a negative start, and 28 to 30, which runs
  // one byte over the last valid offset, 29.
  EXPECT_FALSE(source.Read(30, 1, &byte).ok());   // past the end
  EXPECT_FALSE(source.Read(-1, 1, &byte).ok());
  EXPECT_FALSE(source.Read(28, 3, &byte).ok());
  EXPECT_EQ(source.Size(), 30);
}

}  // namespace
}  // namespace zud
