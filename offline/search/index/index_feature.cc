/*
 * Answers questions about one document from its parsed record, reading plain fields directly and
 * passing coded columns to the shared decoders. Nothing decoded is kept, so each call decodes its
 * column again and returns a fresh value. Location is the base of the other geometry: the
 * viewport, polyline, conflated-address and access-point decoders all receive it. A missing
 * decoder or bad column mostly gives an empty or fallback value, while MatchNames reports a
 * failure.
 */
#include "offline/search/index/index_feature.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/logging.h"
#include "util/status.h"

namespace zud {

namespace {

using lumo_zud_offline::search::FeatureDataProto;

constexpr double kRadiansPerDegree = 0.017453292519943295;

}  // namespace

// Types form a tree with one hexadecimal digit per level, and a family contains itself and all
// types below it. Digits are dropped from the right until the type is no larger than the family:
// 0xB12 becomes 0xB1 and matches family 0xB1, while 0x1B1 becomes 0x1B and does not. Family 0
// contains every type.
bool IsFeatureTypeInFamily(uint32_t type, uint32_t family) {
  while (type > family) type >>= 4;
  return type == family;
}

// Spaces, brackets, dashes and letters are dropped, so "+49 (30) 123-45 ext*7 A" gives
// "+493012345*7". A text without any kept character gives an empty number.
std::string DialNumberOf(const std::string& display_number) {
  std::string dial;
  for (char c : display_number) {
    if ((c >= '0' && c <= '9') || c == '*' || c == '+') dial += c;
  }
  return dial;
}

IndexFeature::IndexFeature(uint64_t document_key, FeatureDataProto data, FeatureDecoders decoders)
    : document_key_(document_key), data_(std::move(data)), decoders_(std::move(decoders)) {}

std::shared_ptr<IndexFeature> IndexFeature::Parse(uint64_t document_key, const std::string& bytes,
                                                  FeatureDecoders decoders) {
  auto feature =
      std::make_shared<IndexFeature>(document_key, FeatureDataProto(), std::move(decoders));
  if (!feature->data_.ParseFromString(bytes)) return nullptr;
  return feature;
}

// The float degrees are widened first, so the conversion to radians is done in double. A record
// without a point gives latitude and longitude 0.
S2LatLng IndexFeature::Location() const {
  const auto& point = data_.point();
  return S2LatLng::FromRadians(static_cast<double>(point.lat_degrees()) * kRadiansPerDegree,
                               static_cast<double>(point.lng_degrees()) * kRadiansPerDegree);
}

S2LatLngRect IndexFeature::Viewport() const {
  const S2LatLng location = Location();
  if (decoders_.viewport != nullptr) {
    // The column is not tested for presence, so an empty one reaches the decoder as well.
    auto rect = decoders_.viewport->Decode(location, data_.viewport());
    if (rect.ok()) return rect.value();
  }
  return S2LatLngRect::FromPoint(location);
}

std::string IndexFeature::IdString() const {
  // The longest text is 9 characters of prefix, 16 hexadecimal digits and the terminator, 26 bytes
  // in all.
  char text[32];
  std::snprintf(text, sizeof(text), "fprint:0x%" PRIx64, data_.fingerprint());
  return text;
}

double IndexFeature::TermPenalty() const {
  // Presence is tested rather than the value, because a stored penalty of 0 is meaningful and must
  // not turn into the default.
  return data_.has_term_penalty() ? static_cast<double>(data_.term_penalty()) : kDefaultTermPenalty;
}

std::pair<std::string, std::string> IndexFeature::OriginalName(int index) const {
  // An index out of range ends the process, so callers must stay below OriginalNameCount().
  CHECK(index >= 0 && index < data_.original_names_size()) << "name index out of range";
  const auto& name = data_.original_names(index);
  return {name.text(), name.extra()};
}

StatusOr<std::vector<NameHit>> IndexFeature::MatchNames(const NameQuery& query) const {
  // Unlike the other columns, a missing decoder is an error here, which keeps it apart from a
  // query that simply has no hits.
  if (decoders_.names == nullptr) return Status(kCodeFailure, 0);
  const std::string& names = data_.names();
  return decoders_.names->Lookup(reinterpret_cast<const uint8_t*>(names.data()), names.size(),
                                 query);
}

std::vector<NumberRangeRecord> IndexFeature::NumberRanges() const {
  std::vector<NumberRangeRecord> ranges;
  ranges.reserve(data_.number_ranges_size());
  for (const auto& range : data_.number_ranges()) {
    NumberRangeRecord record;
    record.house_numbers.assign(range.house_numbers().begin(), range.house_numbers().end());
    record.same_parity = range.same_parity();
    // The record stores only the number within the tile; the shard and tile come from this
    // document's key. In tile 0x00020003, number 5 becomes 0x0002000300000005.
    record.document = SameTileDocument(document_key_, range.doc_number());
    record.distances.assign(range.distances().begin(), range.distances().end());
    ranges.push_back(std::move(record));
  }
  return ranges;
}

ConflatedAddressMap IndexFeature::ConflatedAddresses() const {
  if (decoders_.conflated == nullptr || !data_.has_conflated_address()) return {};
  auto map = decoders_.conflated->Decode(Location(), data_.conflated_address());
  return map.ok() ? std::move(map.value()) : ConflatedAddressMap();
}

std::unique_ptr<S2Polyline> IndexFeature::Polyline() const {
  if (decoders_.polyline == nullptr || !data_.has_polyline()) return nullptr;
  auto polyline = decoders_.polyline->Decode(data_.polyline(), Location());
  return polyline.ok() ? std::move(polyline.value()) : nullptr;
}

PlaceSheetRecord IndexFeature::PlaceSheet() const {
  PlaceSheetRecord sheet;
  const auto& details = data_.placesheet_details();
  if (details.has_rating_tenths()) {
    // 43 tenths become 4.3. Without the field the record's initial rating stays.
    sheet.rating = static_cast<float>(details.rating_tenths() / 10.0);
  }
  sheet.rating_count = details.rating_count();
  sheet.time_schedule = details.time_schedule();
  sheet.editorial_summary = details.editorial_summary();
  // The phones are a serialized message inside the record. ParseFromArray takes an int length, so
  // the size is tested before it is cast.
  if (details.has_phones()) {
    FeatureDataProto::PlacesheetDetailsProto::SimplePhonesProto phones;
    // A list that does not parse gives no phones, and no error.
    if (details.phones().size() <= INT32_MAX &&
        phones.ParseFromArray(details.phones().data(), static_cast<int>(details.phones().size()))) {
      for (const auto& phone : phones.phones()) {
        // A dial number that is present but empty is kept empty; the display number is used only
        // when the field is absent.
        sheet.phones.push_back({phone.display_number(), phone.extra(),
                                phone.has_dial_number() ? phone.dial_number()
                                                        : DialNumberOf(phone.display_number())});
      }
    }
  }
  sheet.time_zone = data_.has_time_zone() ? data_.time_zone() : -1;
  return sheet;
}

std::vector<AccessPoint> IndexFeature::AccessPoints() const {
  if (decoders_.access_points == nullptr) return {};
  const S2LatLng location = Location();
  auto points = decoders_.access_points->Decode(location, data_.access_points());
  // A failure must be told apart before value() is read: a damaged column gives no points, whereas
  // one that decodes to an empty list gives the location.
  if (!points.ok()) return {};
  if (points.value().empty()) return {AccessPoint{location, {}}};
  return std::move(points.value());
}

}  // namespace zud
