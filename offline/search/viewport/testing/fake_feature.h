// Test-only features for the ranking code: a type, a location, a term penalty and name hits
// per query text, and a feature store of such features by document key.
#ifndef ZUD_OFFLINE_SEARCH_VIEWPORT_TESTING_FAKE_FEATURE_H_
#define ZUD_OFFLINE_SEARCH_VIEWPORT_TESTING_FAKE_FEATURE_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/feature.h"
#include "offline/search/index/feature_store.h"

namespace zud {

struct FakeFeatureData {
  uint32_t type = 0;
  S2LatLng location;
  double term_penalty = 0.71;
  std::map<std::string, std::vector<NameHit>> hits;  // by query text
};

class NamedFakeFeature final : public Feature {
 public:
  NamedFakeFeature(uint64_t key, FakeFeatureData data) : key_(key), data_(std::move(data)) {}

  uint64_t DocumentKey() const override { return key_; }
  uint64_t Fingerprint() const override { return key_; }
  uint32_t Type() const override { return data_.type; }
  S2LatLng Location() const override { return data_.location; }
  S2LatLngRect Viewport() const override { return S2LatLngRect(data_.location, data_.location); }
  std::string IdString() const override { return "fake"; }
  double TermPenalty() const override { return data_.term_penalty; }
  std::pair<std::string, std::string> OriginalName(int) const override { return {}; }
  int OriginalNameCount() const override { return 0; }
  StatusOr<std::vector<NameHit>> MatchNames(const NameQuery& query) const override {
    auto it = data_.hits.find(query.term);
    if (it == data_.hits.end()) return std::vector<NameHit>();
    return it->second;
  }
  std::vector<NumberRangeRecord> NumberRanges() const override { return {}; }
  ConflatedAddressMap ConflatedAddresses() const override { return {}; }
  std::unique_ptr<S2Polyline> Polyline() const override { return nullptr; }
  PlaceSheetRecord PlaceSheet() const override { return {}; }
  std::vector<AccessPoint> AccessPoints() const override { return {}; }
  std::string Text14() const override { return {}; }

 private:
  uint64_t key_;
  FakeFeatureData data_;
};

// A feature store of such features by key, without sources; an unknown key fails with
// code 5.
class FakeFeatureStore final : public FeatureStore {
 public:
  FakeFeatureStore() : FeatureStore(nullptr, nullptr) {}

  void Add(uint64_t key, FakeFeatureData data) { features_[key] = std::move(data); }

  StatusOr<std::shared_ptr<const Feature>> GetFeature(uint64_t key) override {
    auto it = features_.find(key);
    if (it == features_.end()) return Status(kCodeNotFound, 0, "no feature");
    return std::shared_ptr<const Feature>(std::make_shared<NamedFakeFeature>(key, it->second));
  }

 private:
  std::map<uint64_t, FakeFeatureData> features_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_VIEWPORT_TESTING_FAKE_FEATURE_H_
