// Feature: the read-only interface of one map feature of the search, whatever holds it (a
// record of a feature source, a cached place), with the value records it hands out.
//
// Implementations are immutable after creation; concurrent reads are safe.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_FEATURE_H_
#define ZUD_OFFLINE_SEARCH_INDEX_FEATURE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/feature_data_decoders.h"
#include "offline/search/index/index_names_reader.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2latlngrect.h"
#include "util/geometry/s2polyline.h"
#include "util/statusor.h"

namespace zud {

// A house-number range of a street-like feature.
struct NumberRangeRecord {
  std::vector<int32_t> house_numbers;  // in their order along the polyline
  bool same_parity = false;
  uint64_t document = 0;  // reported with a number matched in this range
  std::vector<int32_t> distances;  // metres from the polyline's start, per house number
  friend bool operator==(const NumberRangeRecord&, const NumberRangeRecord&) = default;
};

struct PhoneRecord {
  std::string display_number;
  std::string extra;
  std::string dial_number;
  friend bool operator==(const PhoneRecord&, const PhoneRecord&) = default;
};

struct PlaceSheetRecord {
  float rating = -1.0f;  // -1: none
  uint32_t rating_count = 0;
  std::string time_schedule;  // a serialized TimeScheduleProto, or empty
  std::string editorial_summary;
  std::vector<PhoneRecord> phones;
  int32_t time_zone = -1;  // index into the time-zone names, -1: none
  friend bool operator==(const PlaceSheetRecord&, const PlaceSheetRecord&) = default;
};

class Feature {
 public:
  virtual ~Feature() = default;

  // The key the feature was read for.
  virtual uint64_t DocumentKey() const = 0;
  // The identity of the feature, the same in every shard and index version.
  virtual uint64_t Fingerprint() const = 0;
  // The type code; see IsFeatureTypeInFamily.
  virtual uint32_t Type() const = 0;
  virtual S2LatLng Location() const = 0;
  virtual S2LatLngRect Viewport() const = 0;
  // "fprint:0x" and the fingerprint in lower-case hexadecimal.
  virtual std::string IdString() const = 0;
  // Subtracted once for every matched query term after the first.
  virtual double TermPenalty() const = 0;
  // The text and extra text of name `index`, 0 <= index < OriginalNameCount().
  virtual std::pair<std::string, std::string> OriginalName(int index) const = 0;
  virtual int OriginalNameCount() const = 0;
  // The names holding a term that matches `query`, with their hit ranks.
  virtual StatusOr<std::vector<NameHit>> MatchNames(const NameQuery& query) const = 0;
  virtual std::vector<NumberRangeRecord> NumberRanges() const = 0;
  virtual ConflatedAddressMap ConflatedAddresses() const = 0;
  // Null when the feature has no (readable) polyline.
  virtual std::unique_ptr<S2Polyline> Polyline() const = 0;
  virtual PlaceSheetRecord PlaceSheet() const = 0;
  virtual std::vector<AccessPoint> AccessPoints() const = 0;
  virtual std::string Text14() const = 0;
};

// Whether `type` is `family` or lies below it: type codes form a hierarchy of hexadecimal
// digits, the parent of a code being the code shifted right by 4 bits.
bool IsFeatureTypeInFamily(uint32_t type, uint32_t family);

// The number to dial for a displayed phone number: its digits, "*" and "+", in order.
std::string DialNumberOf(const std::string& display_number);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_FEATURE_H_
