/*
 * Decodes the packed data of a feature: conflated addresses, access points, the viewport and
 * address sets. The first three hold integer offsets from a reference point, which RadiansToUnits
 * puts on the same integer grid and UnitsToRadians adds back to each offset. Address sets are
 * fetched by key from a source; ReadAddresses finds the term set of each address, in the feature's
 * own set or in another document's, and ParseTermSet turns it into field values. Bytes that do not
 * parse or do not fit together make the whole call fail, without a partial result.
 */
#include "offline/search/index/feature_data_decoders.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/coding/prefix_varint.h"
#include "util/status.h"

namespace zud {

namespace {

using lumo_zud_offline::search::AddressSetProto;
using lumo_zud_offline::search::FeatureDataProto;

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// Units per degree: conflated addresses and access points count in 1e-6 degrees, viewports in
// 1e-7.
constexpr double kE6 = 1e6;
constexpr double kE7 = 1e7;

Status Failure() { return Status(kCodeFailure, 0); }

// Reads `count` prefix varints at [*p, end); false when one does not end inside the bytes.
bool ReadNumbers(const char** p, const char* end, int count, uint32_t* out) {
  for (int i = 0; i < count; ++i) {
    const char* next = PrefixVarint::Decode32WithLimit(*p, end, &out[i]);
    // *p moves only past numbers that were read completely, so after a failure it still points at
    // the one that was cut short.
    if (next == nullptr) return false;
    *p = next;
  }
  return true;
}

S2LatLng OffsetPoint(int64_t lat_reference, int64_t lng_reference, int64_t lat, int64_t lng,
                     double degrees_per_unit) {
  return S2LatLng::FromRadians(UnitsToRadians(lat_reference, lat, degrees_per_unit),
                               UnitsToRadians(lng_reference, lng, degrees_per_unit));
}

template <typename Message>
bool ParseBytes(std::string_view bytes, Message* message) {
  // ParseFromArray takes an int size, so a longer input is refused before the cast could change
  // its length.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return false;
  return message->ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

// Rounds to the nearest unit instead of truncating: at 1e6 units per degree, 12.3456788 degrees
// becomes 12345679.
int64_t RadiansToUnits(double radians, double units_per_degree) {
  const double units = std::nearbyint(radians * kDegreesPerRadian * units_per_degree);
  // 2^62 keeps every sum with a 32-bit offset inside int64.
  constexpr double kLimit = 4611686018427387904.0;
  // The negated comparison is also true for NaN, which then gives 0, while values at or below the
  // limit give -2^62. Casting either to int64 unchecked could be undefined.
  if (!(units > -kLimit)) return units < 0 ? -static_cast<int64_t>(kLimit) : 0;  // also NaN
  if (units >= kLimit) return static_cast<int64_t>(kLimit);
  return static_cast<int64_t>(units);
}

double UnitsToRadians(int64_t reference, int64_t offset, double degrees_per_unit) {
  // The sum is taken unsigned, where overflow is defined, and only its low 32 bits are kept and
  // read as signed. A reference of 2147483640 plus 10 thus gives -2147483646. At 1e7 units per
  // degree, 180 degrees is 1800000000 and still fits.
  const auto value = static_cast<int32_t>(static_cast<uint32_t>(
      static_cast<uint64_t>(reference) + static_cast<uint64_t>(offset)));
  return value * degrees_per_unit * kRadiansPerDegree;
}

StatusOr<ConflatedAddressMap> ConflatedAddressDecoder::Decode(const S2LatLng& reference,
                                                              std::string_view bytes) const {
  ConflatedAddressMap map;
  if (bytes.empty()) return map;
  FeatureDataProto::PackedConflatedAddress packed;
  if (!ParseBytes(bytes, &packed)) return Failure();
  // Each located number needs a latitude and a longitude delta; the loop below indexes up to 2 * i
  // + 1 and relies on this check. The product is 64-bit so that it cannot overflow.
  if (packed.location_deltas_size() != 2 * int64_t{packed.located_numbers_size()}) {
    return Failure();
  }
  const int64_t lat = RadiansToUnits(reference.lat().radians(), kE6);
  const int64_t lng = RadiansToUnits(reference.lng().radians(), kE6);
  for (int i = 0; i < packed.located_numbers_size(); ++i) {
    map.emplace(packed.located_numbers(i),
                OffsetPoint(lat, lng, packed.location_deltas(2 * i),
                            packed.location_deltas(2 * i + 1), 1 / kE6));
  }
  for (int32_t number : packed.unlocated_numbers()) {
    // These numbers have no delta; they all get the same fixed marker point, which does not depend
    // on the reference.
    map.emplace(number, S2LatLng::FromRadians(kUnlocatedLat, kUnlocatedLng));
  }
  return map;
}

StatusOr<std::vector<AccessPoint>> AccessPointDecoder::Decode(const S2LatLng& reference,
                                                              std::string_view bytes) const {
  std::vector<AccessPoint> points;
  const int64_t lat = RadiansToUnits(reference.lat().radians(), kE6);
  const int64_t lng = RadiansToUnits(reference.lng().radians(), kE6);
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  // No count is stored: groups of three numbers follow one another until the bytes run out. Empty
  // input gives no points, and an incomplete last group fails the call even when earlier points
  // were read.
  while (p < end) {
    uint32_t numbers[3];
    if (!ReadNumbers(&p, end, 3, numbers)) return Failure();
    AccessPoint point;
    point.point =
        OffsetPoint(lat, lng, ZigzagDecode32(numbers[0]), ZigzagDecode32(numbers[1]), 1 / kE6);
    for (int b = 0; b < 32; ++b) {
      // Bit b stands for type b + 1, so a mask of 5 (bits 0 and 2) gives types 1 and 3.
      if (numbers[2] & (uint32_t{1} << b)) point.types.insert(b + 1);
    }
    points.push_back(std::move(point));
  }
  return points;
}

StatusOr<S2LatLngRect> ViewportDecoder::Decode(const S2LatLng& reference,
                                               std::string_view bytes) const {
  // Without stored bytes the viewport shrinks to the reference point itself.
  if (bytes.empty()) return S2LatLngRect::FromPoint(reference);
  const int64_t lat = RadiansToUnits(reference.lat().radians(), kE7);
  const int64_t lng = RadiansToUnits(reference.lng().radians(), kE7);
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  uint32_t numbers[4];
  // Exactly four numbers are accepted; bytes left over after them are an error too.
  if (!ReadNumbers(&p, end, 4, numbers) || p != end) return Failure();
  // The low corner comes first, then the high one. Both are offsets from the reference, not from
  // each other.
  return S2LatLngRect(
      OffsetPoint(lat, lng, ZigzagDecode32(numbers[0]), ZigzagDecode32(numbers[1]), 1 / kE7),
      OffsetPoint(lat, lng, ZigzagDecode32(numbers[2]), ZigzagDecode32(numbers[3]), 1 / kE7));
}

StatusOr<AddressSetProto> AddressSetDecoder::FetchAddressSet(uint64_t key,
                                                             AddressSetSource& source) {
  ZUD_ASSIGN_OR_RETURN(std::string bytes, source.GetAddressSetBytes(key));
  AddressSetProto set;
  if (!ParseBytes(bytes, &set)) return Failure();
  return set;
}

StatusOr<std::vector<FieldList>> AddressSetDecoder::DecodeAddresses(
    uint64_t key, AddressSetSource& source) const {
  return ReadAddresses(key, true, source);
}

StatusOr<std::vector<FieldList>> AddressSetDecoder::DecodeAltAddresses(
    uint64_t key, AddressSetSource& source) const {
  return ReadAddresses(key, false, source);
}

StatusOr<uint64_t> AddressSetDecoder::TermSetDocument(uint64_t key,
                                                      AddressSetSource& source) const {
  ZUD_ASSIGN_OR_RETURN(AddressSetProto set, FetchAddressSet(key, source));
  // 0 means that the set names no term-set document; it is passed on as 0 instead of being turned
  // into a key.
  if (set.term_set_doc_number() == 0) return uint64_t{0};
  return SameTileDocument(key, set.term_set_doc_number());
}

StatusOr<std::vector<FieldList>> AddressSetDecoder::ReadAddresses(
    uint64_t key, bool primary, AddressSetSource& source) const {
  ZUD_ASSIGN_OR_RETURN(AddressSetProto set, FetchAddressSet(key, source));
  std::vector<FieldList> lists;
  lists.reserve(set.addresses_size());
  // Addresses of one feature usually share their holder: it is fetched once per call.
  uint32_t holder_number = 0;
  AddressSetProto holder;
  for (const auto& address : set.addresses()) {
    const auto& index = primary ? address.term_set() : address.alt_term_set();
    const AddressSetProto* terms_from = &set;
    // Three cases: no document number means the feature's own set, a nonzero one names the holder
    // directly, and an explicit 0 falls back to the set's term_set_doc_number.
    if (index.has_doc_number()) {
      const uint32_t number =
          index.doc_number() != 0 ? index.doc_number() : set.term_set_doc_number();
      // Document numbers start at 1: 0 names no holder.
      if (number == 0) return Failure();
      // Only the last holder is kept, so numbers 7, 7, 9, 7 cost three fetches. The first use
      // always fetches, since holder_number starts at 0 and number is not 0 here.
      if (number != holder_number) {
        ZUD_ASSIGN_OR_RETURN(holder, FetchAddressSet(SameTileDocument(key, number), source));
        holder_number = number;
      }
      terms_from = &holder;
    }
    // Also catches an empty list of term sets, and keeps the cast to int below in range.
    if (index.index() >= static_cast<uint32_t>(terms_from->term_sets_size())) return Failure();
    FieldList list;
    // The feature's own key is passed even when the term set comes from a holder, so a reference
    // with document number 0 inside it means this feature, not the holder.
    ZUD_ASSIGN_OR_RETURN(list.values,
                         ParseTermSet(terms_from->term_sets(static_cast<int>(index.index())), key));
    list.document_keys.reserve(address.doc_numbers_size());
    for (uint32_t number : address.doc_numbers()) {
      list.document_keys.push_back(SameTileDocument(key, number));
    }
    lists.push_back(std::move(list));
  }
  return lists;
}

StatusOr<std::vector<FieldValue>> AddressSetDecoder::ParseTermSet(std::string_view bytes,
                                                                  uint64_t key) {
  AddressSetProto::TermSet term_set;
  if (!ParseBytes(bytes, &term_set)) return Failure();
  std::vector<FieldValue> values;
  values.reserve(term_set.terms_size());
  for (const auto& term : term_set.terms()) {
    // Starts as a Range only to have some value; each branch that does not fail replaces it.
    FieldValue value{FieldValue::Range{}};
    if (term.has_literal()) {
      const auto& l = term.literal();
      value.value = FieldValue::Literal{l.text(),   l.language(), l.value3(),
                                        l.value4(), l.flag5(),    l.flag6()};
    } else if (term.has_reference()) {
      const auto& r = term.reference();
      // Document number 0 refers to the document of key itself; other numbers are looked up in the
      // same tile as key.
      const uint64_t target = r.doc_number() == 0 ? key : SameTileDocument(key, r.doc_number());
      value.value = FieldValue::Reference{target, r.value2(), r.flag3(), r.flag4()};
    } else if (term.has_range()) {
      value.value = FieldValue::Range{term.range().flag()};
    } else if (term.has_separator()) {
      value.value = FieldValue::Separator{term.separator().text(), term.separator().precedence()};
    } else if (term.has_newline()) {
      const auto& n = term.newline();
      value.value =
          FieldValue::Newline{n.importance(), n.separator().text(), n.separator().precedence()};
    } else {
      // A term of none of these kinds fails the whole term set, so no caller gets a list with a
      // field silently dropped.
      return Failure();
    }
    values.push_back(std::move(value));
  }
  return values;
}

}  // namespace zud
