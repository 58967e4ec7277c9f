// The address grammar and interpreter over a whole built shard of invented places, read
// through the index's own readers and feature store.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/local_directory.h"
#include "offline/search/index/multi_shard_index.h"
#include "offline/search/query/address_grammar.h"
#include "offline/search/query/index_term_source.h"
#include "offline/search/query/query_tokenizer.h"
#include "offline/search/query/testing/invented_shard.h"
#include "offline/search/testing/shard_reader.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using lumo_zud_offline::search::IndexDescriptorProto;

// The interpreter's view of the shard's feature store.
class StoreFeatures final : public AddressFeatureSource {
 public:
  // The store is borrowed and must outlive this view.
  explicit StoreFeatures(FeatureStore* store) : store_(store) {}
  StatusOr<std::shared_ptr<const Feature>> GetFeature(uint64_t doc) override {
    return store_->GetFeature(doc);
  }
  StatusOr<uint64_t> GetLinkedDocId(uint64_t) override { return Status(kCodeFailure, 0); }
  std::map<int32_t, S2LatLng> KnownHouseNumbers(const Feature& feature) override {
    return feature.ConflatedAddresses();
  }

 private:
  FeatureStore* store_;
};

// With shard and tile both zero the upper bits are empty, so the key equals the document number.
uint64_t Key(uint32_t doc) { return doc; }  // shard 0, tile 0

// Takes the places all the way round: they are built into a shard, written to a temporary
// directory, read back through a descriptor, and opened as an index and a feature store. The
// grammar then finds documents through the index, while the interpreter gets their features from
// the store. The order matters, since the files must be written and the descriptor filled before
// either reader can be opened.
TEST(InventedShardTest, StreetAddressesOverABuiltShard) {
  // 1 Springfield, 2 Main Street in it, 3 the range 2-40 (even side) on Main Street, 4 house
  // 12 on Main Street, 5 a cafe in Springfield.
  std::vector<InventedPlace> places(5);
  // Numbering starts at 1, so a street_doc of 2 or a within of {1} points to the place at one
  // position less.
  for (size_t i = 0; i < places.size(); ++i) {
    places[i].doc = static_cast<uint32_t>(i + 1);
    places[i].country = "US";
  }
  places[0].name = "springfield";
  places[1].street = "main street";
  places[1].street_stem = "main";
  places[1].within = {1};
  places[1].street_language = "en";
  places[2].street_doc = 2;
  places[2].range_low = 2;
  places[2].range_high = 40;
  places[2].same_parity = true;
  places[2].street_language = "en";
  places[3].street_doc = 2;
  places[3].number = "12";
  places[3].street_language = "en";
  places[4].categories = {"cafe"};
  places[4].within = {1};
  places[4].score = 0.5f;

  // The street and the range share this line, which runs east along one latitude for 0.01 degrees.
  const std::vector<S2LatLng> line = {S2LatLng::FromDegrees(10, 20),
                                      S2LatLng::FromDegrees(10, 20.01)};
  // There is one entry per place, in the same order, giving the feature details that InventedPlace
  // does not hold here.
  std::vector<InventedFeature> extra(5);
  extra[0] = {0x21, 10, 20, {}, {}, {}};
  extra[1] = {0x112, 10, 20, line, {}, {}};
  // The range is stated again for the feature, from 2 to 40 on one parity, and has to agree with
  // places[2].
  extra[2] = {0x113, 10, 20.005, line, {{{2, 40}, true, 2, {0, 1000}}}, {}};
  extra[3] = {0x13, 10, 20.003, {}, {}, {}};
  extra[4] = {0x215, 10, 20.001, {}, {}, {}};

  TempDirectory dir;
  ASSERT_FALSE(dir.path().empty());
  const TestShardOptions options = InventedShardOptions();
  auto shard = BuildTestShard(InventedShardFeatures(places, extra), options);
  ASSERT_TRUE(shard.ok());
  LocalDirectory bulk(dir.path(), SystemCalls::Default());
  ASSERT_TRUE(WriteTestShard(shard.value(), &bulk).ok());
  IndexDescriptorProto descriptor;
  AddTestShard(shard.value(), &descriptor);
  auto shard_descriptor = ReadTestShardDescriptor(&bulk, descriptor, descriptor.shards(0));
  ASSERT_TRUE(shard_descriptor.ok());
  auto shard_index = OpenTestShardIndex(&bulk, descriptor, shard_descriptor.value(), 0);
  ASSERT_TRUE(shard_index.ok());
  std::vector<std::unique_ptr<InvertedIndex>> shards;
  shards.push_back(std::move(shard_index.value()));
  MultiShardIndex index(std::move(shards));
  auto store = OpenTestFeatureStore(dir.path(), descriptor);
  ASSERT_TRUE(store.ok());

  // The source, the features and the factory work through plain pointers to objects declared above
  // them. Locals are destroyed in reverse order, so those objects are still alive when the factory
  // goes.
  IndexTermSource terms(&index);
  StoreFeatures features(store.value().get());
  auto factory = AddressInterpreterFactory::Create(&terms, &features);
  ASSERT_TRUE(factory.ok());
  QueryTokenizer tokenizer;

  // Either word order, with "st" written for the indexed "street", must lead to the same documents
  // and the same readings.
  for (const char* text : {"12 main st", "main st 12"}) {
    SCOPED_TRACE(text);
    auto interpreter = factory.value()->BuildAddressGrammar(
        tokenizer.Tokenize(text, false, 0).tokens, "en", "US", false);
    ASSERT_TRUE(interpreter.ok());
    ASSERT_NE(interpreter.value()->tree(), nullptr);
    std::vector<uint64_t> docs;
    std::vector<std::vector<InterpretationKind>> kinds;
    // Declared inside the loop, so that the second text cannot pass on a candidate left over from
    // the first.
    std::string candidate;
    for (QueryNode* node = interpreter.value()->GetQueryNode(); !node->done(); node->Next()) {
      docs.push_back(node->doc());
      auto set = interpreter.value()->Interpret(node->doc());
      ASSERT_TRUE(set.ok()) << node->doc();
      // One list is added per document even if it has no readings, which keeps kinds parallel to
      // docs.
      kinds.emplace_back();
      for (const QueryInterpretation& q : set.value().interpretations) {
        kinds.back().push_back(q.kind);
        if (q.kind == kHouseNumberRange) {
          // Number, score and street are packed into one string for a single comparison. Every
          // range reading overwrites the one before, so the last is what remains.
          candidate = q.candidate.number_text + "/" + std::to_string(q.candidate.score) + "/" +
                      std::to_string(q.candidate.street_doc_id);
        }
      }
    }
    // The street by the digits, the range and the house by the indexed number; the range
    // holds the forms 12, 1? and ??, one reading each.
    EXPECT_EQ(docs, (std::vector<uint64_t>{Key(2), Key(3), Key(4)}));
    // The even numbers 2 to 8 also give the range the form "?", but a number of two digits cannot
    // match it. That leaves three range readings and not four.
    EXPECT_EQ(kinds, (std::vector<std::vector<InterpretationKind>>{
                         {kNumberOnStreet},
                         {kHouseNumberRange, kHouseNumberRange, kHouseNumberRange},
                         {kPlain}}));
    // This reads as number 12, score 2 and the document of Main Street.
    EXPECT_EQ(candidate, "12/2/" + std::to_string(Key(2)));
  }

  // The category word with the flag, restricted to the city by its related name.
  auto interpreter = factory.value()->BuildAddressGrammar(
      tokenizer.Tokenize("cafe springfield", false, 0).tokens, "en", "US", true);
  ASSERT_TRUE(interpreter.ok());
  QueryNode* node = interpreter.value()->GetQueryNode();
  ASSERT_FALSE(node->done());
  EXPECT_EQ(node->doc(), Key(5));
  auto set = interpreter.value()->Interpret(Key(5));
  ASSERT_TRUE(set.ok());
  // Checked with ASSERT because the next line reads the first element.
  ASSERT_FALSE(set.value().interpretations.empty());
  EXPECT_EQ(set.value().interpretations[0].kind, kPlain);
  // Springfield itself, document 1, bears the name but not the category, so the cafe must be the
  // only match.
  node->Next();
  EXPECT_TRUE(node->done());
}

}  // namespace
}  // namespace zud
