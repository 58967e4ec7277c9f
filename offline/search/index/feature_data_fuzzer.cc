// The feature-data family over arbitrary bytes. The first byte picks the target:
//   0  index names: byte 1 the hit-rank width, byte 2 bit 0 the prefix flag, byte 3 the query
//      length q, then q query bytes, then the field
//   1  columns: byte 1 picks the reference point (poles, antimeridian, origin); the rest goes to
//      the conflated-address, access-point and viewport decoders
//   2  address sets: records of a 2-byte little-endian length and that many bytes, the address
//      set of document numbers 1, 2, ...; every address operation on document 1 and a term-set
//      parse of each record
//   3  a feature record: byte 1 bit 0 the polyline precision, bit 1 whether the source codes
//      access points and conflated addresses; the rest a FeatureDataProto read through every
//      accessor of its IndexFeature, names matched with the first original name as the query
//   4  a whole feature-source file (plain bytes): the factory, then documents 0 to 9 through
//      GetFeature, every accessor and every address operation
// Every decoder must return, within the bytes, whatever they hold.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "offline/common/io/memory_byte_source.h"
#include "offline/search/index/feature_data_decoders.h"
#include "offline/search/index/feature_source.h"
#include "offline/search/index/hit_rank_coder.h"
#include "offline/search/index/index_feature.h"
#include "offline/search/index/index_names_reader.h"
#include "offline/search/index/polyline_decoder.h"
#include "util/geometry/s2latlng.h"

namespace {

class RecordSource : public zud::AddressSetSource {
 public:
  explicit RecordSource(std::vector<std::string> records) : records_(std::move(records)) {}
  zud::StatusOr<std::string> GetAddressSetBytes(uint64_t key) override {
    const uint32_t number = static_cast<uint32_t>(key);
    if (number == 0 || number > records_.size()) return zud::Status(5, 0);
    return records_[number - 1];
  }

 private:
  std::vector<std::string> records_;
};

void FuzzNames(const uint8_t* data, size_t size) {
  if (size < 3) return;
  zud::MinFixedHitRankCoder::MinFixed format;
  format.set_bits(data[0] % 40);
  auto coder = zud::MinFixedHitRankCoder::Create(format);
  if (!coder.ok()) return;
  const zud::IndexNamesReader reader(coder.ValueOrDie());
  const size_t q = data[2] < size - 3 ? data[2] : size - 3;
  const zud::NameQuery query{std::string(reinterpret_cast<const char*>(data + 3), q),
                             (data[1] & 1) != 0};
  // An exact copy, so that a load past the end is seen.
  const size_t length = size - 3 - q;
  std::unique_ptr<uint8_t[]> field(new uint8_t[length]);
  for (size_t i = 0; i < length; ++i) field[i] = data[3 + q + i];
  auto hits = reader.Lookup(field.get(), length, query);
  (void)hits;
}

void FuzzColumns(const uint8_t* data, size_t size) {
  if (size < 1) return;
  static const double kDegrees[][2] = {{0, 0}, {90, 180}, {-90, -180}, {45.5, 179.99999}};
  const auto reference = zud::S2LatLng::FromDegrees(kDegrees[data[0] % 4][0],
                                                    kDegrees[data[0] % 4][1]);
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  auto conflated = zud::ConflatedAddressDecoder().Decode(reference, bytes);
  auto points = zud::AccessPointDecoder().Decode(reference, bytes);
  auto viewport = zud::ViewportDecoder().Decode(reference, bytes);
  (void)conflated;
  (void)points;
  (void)viewport;
}

void FuzzAddressSets(const uint8_t* data, size_t size) {
  std::vector<std::string> records;
  size_t p = 0;
  while (p + 2 <= size) {
    size_t n = data[p] | size_t{data[p + 1]} << 8;
    p += 2;
    if (n > size - p) n = size - p;
    records.emplace_back(reinterpret_cast<const char*>(data + p), n);
    p += n;
  }
  constexpr uint64_t kKey = (uint64_t{1} << 48) | (uint64_t{7} << 32) | 1;
  for (const std::string& r : records) {
    auto values = zud::AddressSetDecoder::ParseTermSet(r, kKey);
    (void)values;
  }
  RecordSource source(std::move(records));
  const zud::AddressSetDecoder decoder;
  auto addresses = decoder.DecodeAddresses(kKey, source);
  auto alternates = decoder.DecodeAltAddresses(kKey, source);
  auto document = decoder.TermSetDocument(kKey, source);
  (void)addresses;
  (void)alternates;
  (void)document;
}

void ReadEveryAccessor(const zud::Feature& feature) {
  feature.Fingerprint();
  feature.Type();
  feature.Location();
  feature.Viewport();
  feature.IdString();
  feature.TermPenalty();
  for (int i = 0; i < feature.OriginalNameCount(); ++i) feature.OriginalName(i);
  const std::string query =
      feature.OriginalNameCount() > 0 ? feature.OriginalName(0).first : std::string();
  auto exact = feature.MatchNames({query, false});
  auto prefix = feature.MatchNames({query, true});
  (void)exact;
  (void)prefix;
  feature.NumberRanges();
  feature.ConflatedAddresses();
  feature.Polyline();
  feature.PlaceSheet();
  feature.AccessPoints();
  feature.Text14();
}

void FuzzFeatureSource(const uint8_t* data, size_t size) {
  zud::FeatureSourceFactory factory;
  auto source = factory.Create(zud::MemoryByteSource::FromString(
      std::string(reinterpret_cast<const char*>(data), size)));
  if (!source.ok()) return;
  for (uint32_t number = 0; number < 10; ++number) {
    const uint64_t key = (uint64_t{3} << 32) | number;
    auto feature = source.value()->GetFeature(key);
    if (feature.ok()) ReadEveryAccessor(*feature.value());
    auto addresses = source.value()->GetAddresses(key);
    auto alternates = source.value()->GetAlternateAddresses(key);
    auto document = source.value()->GetTermSetDocument(key);
    auto bytes = source.value()->GetAddressSetBytes(key);
    (void)addresses;
    (void)alternates;
    (void)document;
    (void)bytes;
  }
}

void FuzzFeature(const uint8_t* data, size_t size) {
  if (size < 1) return;
  zud::IndexFeature::FeatureDataProto record;
  if (!record.ParseFromArray(data + 1, static_cast<int>(size - 1))) return;
  zud::MinFixedHitRankCoder::MinFixed format;
  format.set_bits(3);
  zud::FeatureDecoders decoders;
  decoders.names = std::make_shared<zud::IndexNamesReader>(
      zud::MinFixedHitRankCoder::Create(format).ValueOrDie());
  decoders.viewport = std::make_shared<zud::ViewportDecoder>();
  decoders.polyline = std::make_shared<zud::PolylineDecoder>(data[0] & 1);
  if (data[0] & 2) {
    decoders.access_points = std::make_shared<zud::AccessPointDecoder>();
    decoders.conflated = std::make_shared<zud::ConflatedAddressDecoder>();
  }
  const zud::IndexFeature feature((uint64_t{3} << 32) | 1, std::move(record), decoders);
  ReadEveryAccessor(feature);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  switch (data[0] % 5) {
    case 0:
      FuzzNames(data + 1, size - 1);
      break;
    case 1:
      FuzzColumns(data + 1, size - 1);
      break;
    case 2:
      FuzzAddressSets(data + 1, size - 1);
      break;
    case 3:
      FuzzFeature(data + 1, size - 1);
      break;
    default:
      FuzzFeatureSource(data + 1, size - 1);
  }
  return 0;
}
