// LoadSearchShards over small built shards: shard numbering, the key lookups, the collected
// failures, the fatal ones, and the names that must stay inside their roots.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "offline/search/index_descriptor_store.h"
#include "offline/search/offline_searcher.h"
#include "offline/search/query/testing/invented_shard.h"
#include "offline/search/testing/shard_builder.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using ::lumo_zud_offline::common::RequestContext;
using ::lumo_zud_offline::search::CachedPlacesProto;
using ::lumo_zud_offline::search::IndexDescriptorProto;

// Fixture that writes small enciphered shards into a temporary directory, records them in
// descriptor_ and loads them into a fresh searcher. Tests shape the input between AddShard and
// Load by editing descriptor_ or the stored files, so the order of those calls matters. The shards
// stand in descriptor_ in the order they were added.
class LoaderTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so nothing is written below an
  // empty path.
  void SetUp() override { ASSERT_FALSE(dir_.path().empty()); }

  // A shard `name` holding one place called `place`, written and recorded.
  TestShard AddShard(const std::string& name, const std::string& place, uint64_t priority,
                     bool paged = false) {
    // Each shard holds its one place as document 1, so every hit reads "0x0:0x1" whichever shard
    // it came from. Tests tell shards apart by the name they search for, not by the id.
    InventedPlace p;
    p.doc = 1;
    p.name = place;
    p.country = "US";
    TestShardOptions options = InventedShardOptions();
    options.name = name;
    options.cipher_kind = 2;
    // The seed grows with each call, even after descriptor_ is cleared, so a shard built again
    // under the same name gets key material of its own.
    options.key_seed = ++seed_;
    options.priority = priority;
    options.paged_dictionary = paged;
    std::vector<TestFeature> features = InventedShardFeatures({p}, {{0x52, 10, 20, {}, {}, {}}});
    features[0].names = {{place, "", {place}}};
    lumo_zud_offline::search::AddressSetProto::Term self = MakeReferenceTermProto(1);
    self.mutable_reference()->set_flag4(true);
    features[0].address_sets = {MakeTestAddressSet({{self}})};
    auto built = BuildTestShard(features, options);
    EXPECT_TRUE(built.ok());
    LocalDirectory bulk(dir_.path(), SystemCalls::Default());
    EXPECT_TRUE(WriteTestShard(built.value(), &bulk).ok());
    AddTestShard(built.value(), &descriptor_);
    return built.ValueOrDie();
  }

  // Stores `shard`'s descriptor, changed by `edit`, unenciphered under `file_name`.
  void RewriteDescriptor(const TestShard& shard,
                         const std::function<void(lumo_zud_offline::search::ShardDescriptorProto*)>&
                             edit) {
    // The edit goes to a copy, so repeated calls with the same shard each start from the
    // descriptor as built and edits do not pile up.
    auto descriptor = shard.descriptor;
    edit(&descriptor);
    std::ofstream out(dir_.PathOf(shard.descriptor_id), std::ios::binary | std::ios::trunc);
    out << descriptor.SerializeAsString();
    // The record has to change along with the file, or the loader would try to decipher plain
    // bytes. A plain shard descriptor is accepted; only index files and feature sources must be
    // enciphered.
    auto* record = FindOrInsertResourceMetadata(shard.descriptor_id, &descriptor_);
    record->set_key("");
    record->set_cipher_kind(IndexDescriptorProto::ResourceMetadata::CIPHER_NONE);
  }

  // Each call builds a new searcher, so nothing but `reusable` and the files carries over from one
  // load to the next. The secure and the bulk root are the same directory, which lets cached
  // places and shards lie side by side.
  Status Load(ReusableIndexCache* reusable = nullptr) {
    searcher_ = std::make_unique<OfflineSearcher>(&tokenizer_, &cameras_, nullptr);
    return LoadSearchShards(searcher_.get(), NewLocalDirectory(dir_.path().c_str()),
                            NewLocalDirectory(dir_.path().c_str()), descriptor_, reusable);
  }

  // The place ids the search for `query` answers.
  std::vector<std::string> Search(const std::string& query) {
    zud::VelkinSearchRequestProto request;
    request.set_query(query);
    zud::VelkinSearchResponseProto response;
    std::vector<std::string> ids;
    // A failed search gives a marker entry, so it cannot pass for a search without hits, which
    // gives an empty list.
    if (!searcher_->Search(RequestContext(), request, &response, nullptr).ok()) return {"failed"};
    for (const auto& place : response.places()) ids.push_back(place.feature_id());
    return ids;
  }

  TempDirectory dir_;
  IndexDescriptorProto descriptor_;
  // The searcher is handed the addresses of the tokenizer and the camera builder. Both are
  // declared before searcher_ and so are destroyed after it.
  QueryTokenizer tokenizer_;
  ResponseCameraBuilder cameras_;
  std::unique_ptr<OfflineSearcher> searcher_;
  uint64_t seed_ = 0;
};

TEST_F(LoaderTest, NumbersShardsByLoadPositionAndKeepsTheirPriorities) {
  AddShard("a", "alpha", 7);
  AddShard("b", "beta", 9);
  ASSERT_TRUE(Load().ok());
  // A shard's number is the count of indexes accepted before it: 0 for "a", then 1 for "b".
  EXPECT_EQ(*searcher_->shard_priorities(), (ShardPriorityMap{{0, 7}, {1, 9}}));
  EXPECT_EQ(Search("alpha"), std::vector<std::string>{"0x0:0x1"});
  EXPECT_EQ(Search("beta"), std::vector<std::string>{"0x0:0x1"});
  EXPECT_TRUE(Search("gamma").empty());
}

TEST_F(LoaderTest, ShardAfterAFailingIndexBecomesShardZero) {
  const TestShard a = AddShard("a", "alpha", 7);
  AddShard("b", "beta", 9);
  // Only the index file is spoiled. The descriptor still reads, so the failure arises when the
  // index is opened and is collected instead of ending the load.
  std::ofstream(dir_.PathOf(a.index_id), std::ios::binary | std::ios::trunc) << "not an index";
  const Status status = Load();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.canonical_code(), kCodeFailure);
  EXPECT_EQ(status.logged_code(), 0);
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the cause after it open.
  EXPECT_EQ(status.error().rfind("Inverted Index for a-descriptor failed: ", 0), 0u)
      << status.error();
  // The failed shard never reached the list of indexes, so the count was still 0 when "b" took its
  // number. Its priority 9 must therefore stand under 0.
  EXPECT_EQ(*searcher_->shard_priorities(), (ShardPriorityMap{{0, 9}}));
  EXPECT_EQ(Search("beta"), std::vector<std::string>{"0x0:0x1"});
}

TEST_F(LoaderTest, JoinsEveryCollectedFailureIntoOneMessage) {
  for (const char* name : {"a", "b", "c"}) {
    const TestShard s = AddShard(name, std::string("place") + name, 1);
    std::filesystem::remove(dir_.PathOf(s.descriptor_id));
  }
  const Status status = Load();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.canonical_code(), kCodeFailure);
  // A file that does not open yields a failure without text, so nothing follows "with error " and
  // the joining ", " comes straight after it.
  EXPECT_EQ(status.error(),
            "Failed to read shard descriptor: a-descriptor with error , "
            "Failed to read shard descriptor: b-descriptor with error , "
            "Failed to read shard descriptor: c-descriptor with error ");
  EXPECT_TRUE(searcher_->shard_priorities()->empty());
}

TEST_F(LoaderTest, LooksTheDescriptorKeyUpByFileNameWhenTheResourceIdHasNone) {
  AddShard("a", "alpha", 7);
  // The lookup by resource id now answers not found, and only that code makes the loader try the
  // file name, which is still recorded.
  descriptor_.mutable_shards(0)->set_resource_id("unknown");
  ASSERT_TRUE(Load().ok());
  EXPECT_EQ(Search("alpha"), std::vector<std::string>{"0x0:0x1"});
  // With neither name recorded there is no key, and the lookup's own status ends the load. A
  // recorded file that is missing would be collected as kCodeFailure instead.
  descriptor_.mutable_shards(0)->set_file_name("unknown-too");
  const Status status = Load();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.canonical_code(), kCodeNotFound);
}

TEST_F(LoaderTest, FatalShapesEndTheLoadAtOnce) {
  struct Case {
    const char* what;
    std::function<void(lumo_zud_offline::search::ShardDescriptorProto*)> edit;
    int code;
  };
  // The first two cases break the rule of exactly one resource id. The third passes on the
  // lookup's not-found code. The fourth names a resource that is recorded, but that
  // RewriteDescriptor has just marked as unenciphered.
  const Case cases[] = {
      {"tile with two ids",
       [](auto* d) { d->mutable_feature_source_tiles(0)->add_resource_ids("a-index"); },
       kCodeFailure},
      {"index with no id", [](auto* d) { d->mutable_inverted_index()->clear_resource_ids(); },
       kCodeFailure},
      {"unrecorded index", [](auto* d) { *d->mutable_inverted_index()->mutable_resource_ids(0) = "x"; },
       kCodeNotFound},
      {"unenciphered feature source",
       [](auto* d) { *d->mutable_feature_source_tiles(0)->mutable_resource_ids(0) = "a-descriptor"; },
       kCodeFailure},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the shards of earlier cases would stay listed. AddShard then writes both shards
    // anew, including the descriptor of "b" that the last case removed.
    descriptor_.Clear();
    const TestShard a = AddShard("a", "alpha", 7);
    AddShard("b", "beta", 9);
    RewriteDescriptor(a, c.edit);
    std::filesystem::remove(dir_.PathOf("b-descriptor"));  // never reached
    const Status status = Load();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.canonical_code(), c.code);
    // Had the load gone on to "b", its missing descriptor would have left a message here. The
    // empty text shows that the load returned at the first shard.
    EXPECT_EQ(status.error(), "");
  }
}

TEST_F(LoaderTest, NamesThatCouldLeaveTheRootFailLikeUnreadableShards) {
  const TestShard a = AddShard("a", "alpha", 7);
  // Files that such names would reach: refused all the same.
  std::filesystem::copy_file(dir_.PathOf(a.descriptor_id), dir_.PathOf("a\\descriptor"));
  std::filesystem::copy_file(dir_.PathOf(a.index_id), dir_.PathOf("a\\index"));
  // The explicit length 3 keeps the zero byte inside the last name. The loader prints names as C
  // strings, so that name appears in the message as just "a", which is why the expected text is
  // built from c_str().
  for (const std::string& name :
       {std::string("../a-descriptor"), std::string("sub/a-descriptor"),
        std::string("a\\descriptor"), std::string(""), std::string("a\0d", 3)}) {
    // The shard's resource id stays recorded, so the key lookup succeeds and the refusal comes
    // from the file name alone.
    descriptor_.mutable_shards(0)->set_file_name(name);
    const Status status = Load();
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.error(), "Failed to read shard descriptor: " + std::string(name.c_str()) +
                                  " with error ");
  }
  // The good file name is put back so that the load gets past the descriptor and reaches the index
  // id.
  descriptor_.mutable_shards(0)->set_file_name(a.descriptor_id);
  for (const char* id : {"../a-index", "sub/a-index", "..", "a\\index"}) {
    // Recorded under the unsafe id with the real key, so only the name refuses it.
    IndexDescriptorProto::ResourceMetadata record = *FindResourceMetadata(a.index_id, descriptor_);
    record.set_id(id);
    *FindOrInsertResourceMetadata(id, &descriptor_) = record;
    RewriteDescriptor(a, [&](auto* d) { *d->mutable_inverted_index()->mutable_resource_ids(0) = id; });
    const Status status = Load();
    ASSERT_FALSE(status.ok()) << id;
    EXPECT_EQ(status.error(), "Inverted Index for a-descriptor failed: ") << id;
  }
}

TEST_F(LoaderTest, ReadsTheCachedPlacesFileOnlyAsPlacesData) {
  AddShard("a", "alpha", 7);
  CachedPlacesProto places;
  places.add_places()->set_name("home");
  std::filesystem::create_directories(dir_.PathOf("places"));
  std::ofstream(dir_.PathOf("places/data"), std::ios::binary) << places.SerializeAsString();
  // The same valid bytes under another name: "other" would parse if it were opened, so its refusal
  // below rests on the name.
  std::ofstream(dir_.PathOf("other"), std::ios::binary) << places.SerializeAsString();
  descriptor_.set_cached_places_file("places/data");
  ASSERT_TRUE(Load().ok());
  ASSERT_NE(searcher_->cached_places(), nullptr);
  EXPECT_EQ(searcher_->cached_places()->places().places_size(), 1);
  for (const char* name : {"other", "../places/data", "places/../other", "/places/data"}) {
    descriptor_.set_cached_places_file(name);
    // The refusal carries no text, yet it still counts as a collected error, so the load fails
    // with an empty message.
    const Status status = Load();
    ASSERT_FALSE(status.ok()) << name;
    EXPECT_EQ(status.canonical_code(), kCodeFailure);
    EXPECT_EQ(searcher_->cached_places(), nullptr);
    EXPECT_EQ(Search("alpha"), std::vector<std::string>{"0x0:0x1"});  // shards still loaded
  }
  // Both bytes have the continuation bit set, so the first field tag never ends and parsing fails
  // although the name is accepted.
  std::ofstream(dir_.PathOf("places/data"), std::ios::binary) << "\xff\xff";
  descriptor_.set_cached_places_file("places/data");
  EXPECT_FALSE(Load().ok());
}

// What one load made of its index files (summaries; the deciphered region of a trie) serves the
// next load over the same files; a shard no longer loaded drops its parts, and a file stored
// again (here with another place and key) gets new ones, so that its terms are found.
TEST_F(LoaderTest, KeepsWhatItMadeOfTheLoadedIndexFilesForTheNextLoad) {
  AddShard("a", "alpha", 7, /*paged=*/false);
  AddShard("b", "beta", 9, /*paged=*/true);
  ReusableIndexCache reusable;
  ASSERT_TRUE(Load(&reusable).ok());
  // A copy of the map, so the references taken from it below outlive the later loads, which
  // replace what the cache keeps.
  const auto first = reusable.kept();
  ASSERT_EQ(first.size(), 2u);
  // Keys begin with the index file's path, so the entry of "a" sorts before that of "b".
  const ReusableIndexParts& trie = first.begin()->second;
  const ReusableIndexParts& paged = std::next(first.begin())->second;
  ASSERT_NE(trie.summary, nullptr);
  ASSERT_NE(trie.trie_region, nullptr);
  ASSERT_NE(paged.summary, nullptr);
  EXPECT_EQ(paged.trie_region, nullptr);
  ASSERT_TRUE(Load(&reusable).ok());
  const auto second = reusable.kept();
  ASSERT_EQ(second.size(), 2u);
  // Equal pointers show that the parts themselves were reused; parts made again with the same
  // content would differ here.
  EXPECT_EQ(second.begin()->second.summary, trie.summary);
  EXPECT_EQ(second.begin()->second.trie_region, trie.trie_region);
  EXPECT_EQ(std::next(second.begin())->second.summary, paged.summary);
  EXPECT_EQ(Search("alpha"), std::vector<std::string>{"0x0:0x1"});
  EXPECT_EQ(Search("beta"), std::vector<std::string>{"0x0:0x1"});

  // An inactive shard is skipped before its index is opened, so its key is absent from the new set
  // that replaces the old one.
  descriptor_.mutable_shards(1)->set_active(false);
  ASSERT_TRUE(Load(&reusable).ok());
  EXPECT_EQ(reusable.kept().size(), 1u);

  descriptor_.Clear();
  // The path is the same as before, but the seed is now 3 instead of 1. The hash of the key
  // material in the cache key changes, and the old parts are not found.
  AddShard("a", "gamma", 7, /*paged=*/false);
  ASSERT_TRUE(Load(&reusable).ok());
  ASSERT_EQ(reusable.kept().size(), 1u);
  EXPECT_NE(reusable.kept().begin()->second.summary, trie.summary);
  EXPECT_NE(reusable.kept().begin()->second.trie_region, trie.trie_region);
  EXPECT_EQ(Search("gamma"), std::vector<std::string>{"0x0:0x1"});
  EXPECT_TRUE(Search("alpha").empty());
}

}  // namespace
}  // namespace zud
