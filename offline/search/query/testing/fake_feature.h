// FakeFeature: a test-only feature of plain fields (document key, type, location, number
// ranges, polyline); the other accessors answer empty values.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_TESTING_FAKE_FEATURE_H_
#define ZUD_OFFLINE_SEARCH_QUERY_TESTING_FAKE_FEATURE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/feature.h"

namespace zud {

class FakeFeature final : public Feature {
 public:
  uint64_t key = 0;
  uint32_t type = 0;
  S2LatLng location;
  std::vector<NumberRangeRecord> ranges;
  std::vector<S2LatLng> polyline;  // none when empty

  uint64_t DocumentKey() const override { return key; }
  uint64_t Fingerprint() const override { return key; }
  uint32_t Type() const override { return type; }
  S2LatLng Location() const override { return location; }
  S2LatLngRect Viewport() const override { return S2LatLngRect(); }
  std::string IdString() const override { return "fake"; }
  double TermPenalty() const override { return 0.0; }
  std::pair<std::string, std::string> OriginalName(int) const override { return {}; }
  int OriginalNameCount() const override { return 0; }
  StatusOr<std::vector<NameHit>> MatchNames(const NameQuery&) const override {
    return std::vector<NameHit>();
  }
  std::vector<NumberRangeRecord> NumberRanges() const override { return ranges; }
  ConflatedAddressMap ConflatedAddresses() const override { return {}; }
  std::unique_ptr<S2Polyline> Polyline() const override {
    if (polyline.empty()) return nullptr;
    return std::make_unique<S2Polyline>(polyline);
  }
  PlaceSheetRecord PlaceSheet() const override { return {}; }
  std::vector<AccessPoint> AccessPoints() const override { return {}; }
  std::string Text14() const override { return ""; }
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_TESTING_FAKE_FEATURE_H_
