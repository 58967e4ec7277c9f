/*
 * Builds road segments from drawn points, so path code can run with no tile behind it. Points come
 * in as degrees, and the segment constructor turns them into radians and measures the length from
 * them when none is given. Notes stay with the segment, and each cursor it hands out walks a
 * private copy, answering pattern questions by comparing segment ids with handle indexes.
 */
#include "offline/routing/describer/testing/fake_path.h"

#include <cmath>

#include "util/geometry/s2latlng.h"

namespace zud {
namespace {

constexpr double kRadians = M_PI / 180.0;

// Walks notes_ with at_ as the only state. routile_ is filled in parallel, one record per note
// with one attribute item per optional_items entry, so both vectors take the same index.
class FakeNoteCursor : public NoteCursor {
 public:
  explicit FakeNoteCursor(const std::vector<FakeNote>& notes) : notes_(notes) {
    for (const FakeNote& note : notes_) {
      corvid::RoutileNote& routile = routile_.emplace_back();
      for (bool optional : note.optional_items) {
        routile.add_maneuver_attributes()->set_name_change(optional);
      }
    }
  }

  bool Done() override { return at_ >= notes_.size(); }
  void Next() override { ++at_; }
  int32_t NoteType() override { return 10; }
  int32_t ConstantValue() override { return 255; }
  const void* PositionObject() override { return this; }
  uint64_t Id() override { return at_; }
  // Ids stay distinct across notes while k is below 1000: note 2, item 3 gives 2003.
  uint64_t IdAt(uint32_t k) override { return at_ * 1000 + k; }
  const corvid::PDataName& Name() override { return corvid::PDataName::default_instance(); }
  const corvid::PDataSign& Sign() override { return corvid::PDataSign::default_instance(); }
  const corvid::BorderLocationName& BorderLocationName() override {
    return corvid::BorderLocationName::default_instance();
  }
  const corvid::PDataName& SecondName() override { return Name(); }
  // Indexes without a bounds check, so it must not be called once Done() is true.
  const RepeatedPtrField<corvid::ManeuverAttributes>& ManeuverAttributes() override {
    return routile_[at_].maneuver_attributes();
  }
  const corvid::PDataToll& Toll() override { return corvid::PDataToll::default_instance(); }
  const corvid::PDataName& ThirdName() override { return Name(); }
  // Giving 0 past the last note also makes PatternSegment return -1 there instead of reading
  // beyond notes_.
  int32_t PatternSize() override {
    return Done() ? 0 : static_cast<int32_t>(notes_[at_].pattern.size());
  }
  bool PatternMatches(const RoadSegmentHandle& handle, int32_t p, bool /*forwards*/) override {
    return PatternSegment(p) == static_cast<int32_t>(handle.index());
  }
  int32_t PatternSegment(int32_t p) override {
    if (p < 0 || p >= PatternSize()) return -1;
    return notes_[at_].pattern[static_cast<size_t>(p)];
  }

 private:
  std::vector<FakeNote> notes_;
  std::vector<corvid::RoutileNote> routile_;
  size_t at_ = 0;
};

}  // namespace

std::vector<Degrees> StraightLine(Degrees from, double bearing, double meters, int points) {
  std::vector<Degrees> line;
  const double lat1 = from.first * kRadians;
  const double lng1 = from.second * kRadians;
  const double theta = bearing * kRadians;
  for (int k = 0; k < points; ++k) {
    // Angle at the earth's centre; 3000 m with 4 points puts them at 0, 1000, 2000 and 3000 m. A
    // single point would divide by zero.
    const double delta = meters * k / (points - 1) / kEarthRadiusMeters;
    const double lat2 = std::asin(std::sin(lat1) * std::cos(delta) +
                                  std::cos(lat1) * std::sin(delta) * std::cos(theta));
    const double lng2 =
        lng1 + std::atan2(std::sin(theta) * std::sin(delta) * std::cos(lat1),
                          std::cos(delta) - std::sin(lat1) * std::sin(lat2));
    line.emplace_back(lat2 / kRadians, lng2 / kRadians);
  }
  return line;
}

FakeSegment::FakeSegment(uint32_t id, const std::vector<Degrees>& polyline, double length,
                         std::vector<FakeNote> notes)
    : RoadSegmentHandle(nullptr, id), notes_(std::move(notes)) {
  double sum = 0.0;
  for (size_t k = 0; k < polyline.size(); ++k) {
    radians_.emplace_back(polyline[k].first * kRadians, polyline[k].second * kRadians);
    if (k == 0) continue;
    const S2LatLng a = S2LatLng::FromRadians(radians_[k - 1].first, radians_[k - 1].second);
    const S2LatLng b = S2LatLng::FromRadians(radians_[k].first, radians_[k].second);
    sum += a.GetDistance(b).radians() * kEarthRadiusMeters;
  }
  // Zero counts as a given length; only a negative one selects the sum.
  length_ = static_cast<float>(length < 0 ? sum : length);
}

// Appends without clearing, so points already in *out are kept.
void FakeSegment::GetPolyline(std::vector<std::pair<double, double>>* out) {
  out->insert(out->end(), radians_.begin(), radians_.end());
}

std::unique_ptr<NoteCursor> FakeSegment::NewNoteCursor(int32_t number) {
  // Other numbers get an empty cursor that is Done() at once, not a null pointer.
  return std::make_unique<FakeNoteCursor>(number == 10 ? notes_ : std::vector<FakeNote>{});
}

}  // namespace zud
