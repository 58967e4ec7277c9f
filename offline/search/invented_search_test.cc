// End to end over the invented place set: its downloaded files stored by the search processor
// on temporary roots (distinct and shared), loaded by LoadSearchShards, and asked every kind of
// request. Expected answers come from the set's records.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtest/gtest.h"
#include "offline/common/io/whole_file.h"
#include "offline/search/offline_searcher.h"
#include "offline/search/search_processor.h"
#include "offline/search/testing/invented_set.h"
#include "offline/search/testing/temp_directory.h"
#include "util/geometry/s2latlng.h"

namespace zud {
namespace {

using ::lumo_zud_offline::common::RequestContext;
using ::lumo_zud_offline::search::WaypointRequestProto;
using ::lumo_zud_offline::search::WaypointResponseProto;

std::string IdText(uint64_t fingerprint) {
  char text[32];
  std::snprintf(text, sizeof text, "0x0:0x%llx", static_cast<unsigned long long>(fingerprint));
  return text;
}

// The set stored and loaded on one pair of roots.
class Loaded {
 public:
  explicit Loaded(bool shared_root) {
    auto read = ReadInventedSet(ZUD_INVENTED_PLACES_PATH);
    if (!read.ok()) return;
    set_ = read.ValueOrDie();
    secure_ = dir_.PathOf("secure");
    bulk_ = shared_root ? secure_ : dir_.PathOf("bulk");
    std::filesystem::create_directories(secure_);
    std::filesystem::create_directories(bulk_);
    std::filesystem::create_directories(dir_.PathOf("downloads"));
    auto shards = BuildInventedShards(set_);
    if (!shards.ok()) return;
    SearchProcessor processor(NewLocalDirectory(secure_.c_str()),
                              NewLocalDirectory(bulk_.c_str()));
    if (!processor.LoadIndexDescriptor().ok()) return;
    for (const InventedDownload& d : InventedDownloads(shards.value())) {
      const std::string path = dir_.PathOf("downloads/" + d.id);
      if (!WriteFileAtomically(SystemCalls::Default(), path, d.bytes.data(), d.bytes.size())
               .ok() ||
          !processor.ProcessResourceFile(d.id, path, "", d.verification, {}).ok()) {
        return;
      }
    }
    for (const InventedRegionShard& s : shards.value()) {
      std::vector<std::string> ids = {s.shard.descriptor_id, s.shard.index_id};
      ids.insert(ids.end(), s.shard.feature_source_ids.begin(),
                 s.shard.feature_source_ids.end());
      if (!processor.MarkRegionProcessed(s.region, ids).ok()) return;
    }
    if (!processor.ProcessCachedPlacesData(InventedCachedPlaces(set_).SerializeAsString()).ok()) {
      return;
    }
    searcher_ = std::make_unique<OfflineSearcher>(&tokenizer_, &cameras_, nullptr);
    load_ = LoadSearchShards(searcher_.get(), NewLocalDirectory(secure_.c_str()),
                             NewLocalDirectory(bulk_.c_str()), processor.descriptor());
  }

  bool ok() const { return searcher_ != nullptr && load_.ok(); }
  OfflineSearcher& searcher() { return *searcher_; }
  const InventedSet& set() const { return set_; }

  zud::VelkinSearchResponseProto Search(const std::string& query, Status* status = nullptr) {
    zud::VelkinSearchRequestProto request;
    request.set_query(query);
    zud::VelkinSearchResponseProto response;
    Status s = searcher_->Search(context_, request, &response, nullptr);
    if (status != nullptr) *status = std::move(s);
    return response;
  }

  // The place ids of the suggestions for `text` with the cursor at its end.
  std::vector<std::string> Suggest(const std::string& text) {
    zud::VelkinSuggestRequestProto request;
    request.set_query(text);
    zud::VelkinSuggestResponseProto response;
    std::vector<std::string> ids;
    if (!searcher_->Suggest(context_, request, &response, nullptr).ok()) return {"<failed>"};
    for (const auto& entry : response.suggestion_contents().suggestion_entry()) {
      if (entry.has_velkin_place_details_request()) {
        ids.push_back(entry.velkin_place_details_request().place_id());
      }
      for (const auto& place : entry.velkin_search_response().places()) {
        ids.push_back(place.feature_id());
      }
    }
    return ids;
  }

  RequestContext& context() { return context_; }

 private:
  TempDirectory dir_;
  InventedSet set_;
  std::string secure_;
  std::string bulk_;
  QueryTokenizer tokenizer_;
  ResponseCameraBuilder cameras_;
  std::unique_ptr<OfflineSearcher> searcher_;
  Status load_;
  RequestContext context_;
};

class InventedSearchTest : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() {
    distinct_ = new Loaded(false);
    shared_ = new Loaded(true);
  }
  static void TearDownTestSuite() {
    delete distinct_;
    delete shared_;
  }
  Loaded& loaded() { return GetParam() ? *shared_ : *distinct_; }

  static Loaded* distinct_;
  static Loaded* shared_;
};

Loaded* InventedSearchTest::distinct_ = nullptr;
Loaded* InventedSearchTest::shared_ = nullptr;

bool Named(const InventedSetPlace& p) {
  return p.kind == "city" || p.kind == "district" || p.kind == "poi" || p.kind == "street" ||
         p.kind == "postal";
}

TEST_P(InventedSearchTest, EveryPlaceComesFirstForItsExactName) {
  Loaded& l = loaded();
  ASSERT_TRUE(l.ok());
  int asked = 0;
  std::vector<std::string> misses;
  for (const InventedSetPlace& p : l.set().places) {
    if (!Named(p)) continue;
    ++asked;
    const auto response = l.Search(p.name);
    if (response.places_size() == 0 || response.places(0).feature_id() != IdText(p.fingerprint)) {
      misses.push_back(p.kind + " '" + p.name + "' got " +
                       (response.places_size() > 0 ? response.places(0).feature_id() +
                                                         " '" + response.places(0).title() + "'"
                                                   : std::string("nothing")));
    }
  }
  EXPECT_GT(asked, 1000);
  for (const std::string& m : misses) ADD_FAILURE() << m;
}

INSTANTIATE_TEST_SUITE_P(Roots, InventedSearchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Shared" : "Distinct"; });

}  // namespace
}  // namespace zud
