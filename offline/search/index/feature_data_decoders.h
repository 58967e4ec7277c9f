// The decoders of a search feature's coded columns: conflated addresses, access points, the
// viewport, and the address set with its term sets.
//
// Coordinates are offsets from the feature's point (the reference), in integer units of 1e-6
// degree (E6) or, for the viewport, 1e-7 degree (E7). The reference in those units is
// round-half-even(radians * 57.29577951308232 * 1e6 or 1e7); a stored point is the reference
// plus the offset, wrapped to 32 bits, times 1e-6 (1e-7) times 0.017453292519943295.
//
//   access points:  { PrefixVarint zigzag(lat E6), zigzag(lng E6), kind mask } ...
//                   (bit b of the mask is kind b + 1)
//   viewport:       empty (the reference point), or PrefixVarint zigzag offsets E7 of
//                   lat lo, lng lo, lat hi, lng hi
//   conflated:      a serialized FeatureDataProto.PackedConflatedAddress
//
// A feature source builds one decoder of each kind and shares it, by reference count, with the
// features it makes. The decoders hold no data: concurrent calls are safe. Every failure made
// here is code 2, detail 0; failures of an AddressSetSource pass through unchanged.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_FEATURE_DATA_DECODERS_H_
#define ZUD_OFFLINE_SEARCH_INDEX_FEATURE_DATA_DECODERS_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "proto/search/feature_data.pb.h"
#include "util/geometry/s2latlng.h"
#include "util/geometry/s2latlngrect.h"
#include "util/statusor.h"

namespace zud {

// The reference in integer units (1e6 or 1e7 per degree), ties to even. Non-finite or far out
// of range references (a corrupt point) clamp rather than overflow.
int64_t RadiansToUnits(double radians, double units_per_degree);
// A stored coordinate: the reference plus the offset, wrapped to 32 bits, in radians.
double UnitsToRadians(int64_t reference, int64_t offset, double degrees_per_unit);

// The signed value of a zigzag-coded number: (v >> 1) XOR -(v AND 1).
inline int32_t ZigzagDecode32(uint32_t v) {
  return static_cast<int32_t>((v >> 1) ^ (0u - (v & 1)));
}

// Where an unlocated house number is put: outside every valid latitude and longitude.
inline constexpr double kUnlocatedLat = 3.141592653589793;
inline constexpr double kUnlocatedLng = 6.283185307179586;

struct AccessPoint {
  S2LatLng point;
  std::set<int32_t> types;  // each 1 to 32
};

using ConflatedAddressMap = std::map<int32_t, S2LatLng>;

class ConflatedAddressDecoder {
 public:
  virtual ~ConflatedAddressDecoder() = default;
  // House number to position. Empty bytes give an empty map. Bytes that do not parse, or delta
  // lists not of exactly two values per located number, fail. A number listed twice keeps its
  // first position; unlocated numbers map to (kUnlocatedLat, kUnlocatedLng) unless located.
  virtual StatusOr<ConflatedAddressMap> Decode(const S2LatLng& reference,
                                               std::string_view bytes) const;
};

class AccessPointDecoder {
 public:
  virtual ~AccessPointDecoder() = default;
  // The records in order. A record cut inside any of its three numbers fails.
  virtual StatusOr<std::vector<AccessPoint>> Decode(const S2LatLng& reference,
                                                    std::string_view bytes) const;
};

class ViewportDecoder {
 public:
  virtual ~ViewportDecoder() = default;
  // The rectangle spanning the two stored corners; empty bytes give the reference point. Bytes
  // that are not exactly four numbers fail.
  virtual StatusOr<S2LatLngRect> Decode(const S2LatLng& reference, std::string_view bytes) const;
};

// One term of a formatted address. The alternative's index is the term's kind.
struct FieldValue {
  enum Kind : uint32_t { kLiteral = 0, kRange = 1, kReference = 2, kSeparator = 3, kNewline = 4 };
  struct Literal {
    std::string text;
    std::string language;
    uint32_t value3 = 0;
    uint32_t value4 = 0;
    bool flag5 = false;
    bool flag6 = false;
    friend bool operator==(const Literal&, const Literal&) = default;
  };
  struct Range {
    bool flag = false;
    friend bool operator==(const Range&, const Range&) = default;
  };
  struct Reference {
    uint64_t document_key = 0;
    uint32_t value2 = 0;
    bool flag3 = false;
    bool flag4 = false;
    friend bool operator==(const Reference&, const Reference&) = default;
  };
  struct Separator {
    std::string text;
    int32_t precedence = 0;
    friend bool operator==(const Separator&, const Separator&) = default;
  };
  struct Newline {
    int32_t importance = 0;
    std::string separator_text;
    int32_t separator_precedence = 0;
    friend bool operator==(const Newline&, const Newline&) = default;
  };

  uint32_t kind() const { return static_cast<uint32_t>(value.index()); }

  std::variant<Literal, Range, Reference, Separator, Newline> value;
  friend bool operator==(const FieldValue&, const FieldValue&) = default;
};
static_assert(std::variant_size_v<decltype(FieldValue::value)> == FieldValue::kNewline + 1);

// One formatted address: its terms in order and the documents attached to it.
struct FieldList {
  std::vector<FieldValue> values;
  std::vector<uint64_t> document_keys;
  friend bool operator==(const FieldList&, const FieldList&) = default;
};

// The serialized address sets of the documents of one feature source.
class AddressSetSource {
 public:
  virtual ~AddressSetSource() = default;
  virtual StatusOr<std::string> GetAddressSetBytes(uint64_t document_key) = 0;
};

class AddressSetDecoder {
 public:
  using AddressSetProto = lumo_zud_offline::search::AddressSetProto;

  virtual ~AddressSetDecoder() = default;

  // The addresses of document `key`, one list per address in order, spelled by each address's
  // term set (primary) or alternate term set. A term set may lie in the address set of another
  // document of the same tile (the holder), which is fetched from `source`. Fails, returning
  // nothing, when an address set or term set does not parse, a term has no kind, a term-set
  // index lies past the holder's term sets, or the holder's document number is 0.
  virtual StatusOr<std::vector<FieldList>> DecodeAddresses(uint64_t key,
                                                           AddressSetSource& source) const;
  virtual StatusOr<std::vector<FieldList>> DecodeAltAddresses(uint64_t key,
                                                              AddressSetSource& source) const;
  // The key of the document named by the address set's term_set_doc_number, or 0 for none.
  virtual StatusOr<uint64_t> TermSetDocument(uint64_t key, AddressSetSource& source) const;

  // The address set of `key` from `source`, parsed.
  static StatusOr<AddressSetProto> FetchAddressSet(uint64_t key, AddressSetSource& source);
  // The terms of a serialized term set read for document `key`: the first present of literal,
  // reference, range, separator and newline gives each term; a reference to document number 0
  // is `key` itself.
  static StatusOr<std::vector<FieldValue>> ParseTermSet(std::string_view bytes, uint64_t key);

 private:
  StatusOr<std::vector<FieldList>> ReadAddresses(uint64_t key, bool primary,
                                                 AddressSetSource& source) const;
};

// The key of document number `number` in the tile of `key`.
inline uint64_t SameTileDocument(uint64_t key, uint32_t number) {
  return (key & 0xFFFFFFFF00000000u) | number;
}

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_FEATURE_DATA_DECODERS_H_
