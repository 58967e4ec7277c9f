// Test-only: one whole shard built from invented features into a temporary directory, with a
// feature store over it.
#ifndef ZUD_OFFLINE_SEARCH_RESULTS_TESTING_BUILT_STORE_H_
#define ZUD_OFFLINE_SEARCH_RESULTS_TESTING_BUILT_STORE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "offline/common/io/local_directory.h"
#include "offline/search/index/feature_store.h"
#include "offline/search/testing/shard_builder.h"
#include "offline/search/testing/shard_reader.h"
#include "testing/temp_directory.h"

namespace zud {

class BuiltStore {
 public:
  // ok() is false when the shard could not be built, written or opened.
  explicit BuiltStore(const std::vector<TestFeature>& features) {
    if (dir_.path().empty()) return;
    auto built = BuildTestShard(features, TestShardOptions());
    LocalDirectory bulk(dir_.path(), SystemCalls::Default());
    if (!built.ok() || !WriteTestShard(built.value(), &bulk).ok()) return;
    lumo_zud_offline::search::IndexDescriptorProto descriptor;
    AddTestShard(built.value(), &descriptor);
    shard_ = built.ValueOrDie();
    auto store = OpenTestFeatureStore(dir_.path(), descriptor);
    if (store.ok()) store_ = store.ValueOrDie();
  }

  bool ok() const { return store_ != nullptr; }
  FeatureStore& store() { return *store_; }
  // The document key of input feature `feature`.
  uint64_t Key(int feature) const { return shard_.Key(feature, 0); }

 private:
  TempDirectory dir_;
  TestShard shard_;
  std::unique_ptr<FeatureStore> store_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_RESULTS_TESTING_BUILT_STORE_H_
