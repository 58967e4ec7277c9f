/*
 * Opens a feature-source file and serves its features and address sets by document key. The
 * factory splits off the trailing descriptor, builds decoders from the format it describes, opens
 * the record strings and hands both to a FeatureSource. That source turns the low 32 bits of a key
 * into a record index. For addresses it passes itself to the address-set decoder, which calls back
 * into GetAddressSetBytes for the document and for any holder of its term sets.
 */
#include "offline/search/index/feature_source.h"

#include <utility>

#include "offline/search/index/hit_rank_coder.h"
#include "offline/search/index/index_names_reader.h"
#include "offline/search/index/polyline_decoder.h"
#include "offline/search/index/trailing_descriptor.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::FeatureDataProto;
using ::lumo_zud_offline::search::FeatureSourceDescriptorProto;
using ProtoFeatureSource = FeatureSourceDescriptorProto::Format::ProtoFeatureSource;
using ::lumo_zud_offline::search::ViewportEncodingProto;

Status Failure() { return Status(kCodeFailure, 0); }

}  // namespace

FeatureSource::FeatureSource(FeatureDecoders decoders, std::unique_ptr<StringSource> records)
    : decoders_(std::move(decoders)), records_(std::move(records)) {}

// Document numbers start at 1 and records at 0, so a key ending in 5 reads record 4. Number 0 is
// refused first, since 0 - 1 would wrap to 4294967295. The upper half of the key is not checked
// here.
StatusOr<FeatureDataProto> FeatureSource::ReadRecord(uint64_t key) {
  const uint32_t number = static_cast<uint32_t>(key);
  if (number == 0) return Failure();
  ZUD_ASSIGN_OR_RETURN(std::string bytes, records_->Get(number - 1));
  FeatureDataProto record;
  if (!record.ParseFromString(bytes)) return Failure();
  return record;
}

// Fetches the bytes itself instead of using ReadRecord, because IndexFeature::Parse does its own
// parsing and reports failure as null. The full key goes along, tile part included.
StatusOr<std::shared_ptr<const Feature>> FeatureSource::GetFeature(uint64_t key) {
  const uint32_t number = static_cast<uint32_t>(key);
  if (number == 0) return Failure();
  ZUD_ASSIGN_OR_RETURN(std::string bytes, records_->Get(number - 1));
  std::shared_ptr<IndexFeature> feature = IndexFeature::Parse(key, bytes, decoders_);
  if (feature == nullptr) return Failure();
  return std::shared_ptr<const Feature>(std::move(feature));
}

StatusOr<std::vector<FieldList>> FeatureSource::GetAddresses(uint64_t key) {
  return addresses_.DecodeAddresses(key, *this);
}

StatusOr<std::vector<FieldList>> FeatureSource::GetAlternateAddresses(uint64_t key) {
  return addresses_.DecodeAltAddresses(key, *this);
}

StatusOr<uint64_t> FeatureSource::GetTermSetDocument(uint64_t key) {
  return addresses_.TermSetDocument(key, *this);
}

StatusOr<std::string> FeatureSource::GetAddressSetBytes(uint64_t key) {
  ZUD_ASSIGN_OR_RETURN(FeatureDataProto record, ReadRecord(key));
  // Two values would be two address sets for one document; no writer makes them, and taking
  // the first would hide a damaged record.
  if (record.address_set_size() != 1) return Failure();
  return std::string(record.address_set(0));
}

// Accepts only the encodings the decoders can read and fails on others, so a file is refused at
// opening and not at its first lookup. Names, viewport and address sets are required.
StatusOr<FeatureDecoders> MakeFeatureDecoders(const ProtoFeatureSource& format) {
  FeatureDecoders decoders;
  if (!format.has_index_names() || !format.index_names().has_keyless_trie() ||
      !format.index_names().keyless_trie().has_hit_rank() ||
      !format.index_names().keyless_trie().hit_rank().has_min_fixed()) {
    return Failure();
  }
  ZUD_ASSIGN_OR_RETURN(
      std::unique_ptr<MinFixedHitRankCoder> coder,
      MinFixedHitRankCoder::Create(format.index_names().keyless_trie().hit_rank().min_fixed()));
  decoders.names = std::make_shared<IndexNamesReader>(std::move(coder));
  decoders.polyline = std::make_shared<PolylineDecoder>(
      static_cast<uint32_t>(format.polyline().precision()));
  if (format.viewport().format() != ViewportEncodingProto::DELTA_E7) return Failure();
  decoders.viewport = std::make_shared<ViewportDecoder>();
  // Optional: without this entry the decoder pointer stays null. An entry that is present but not
  // packed fails. Conflated addresses below follow the same rule.
  if (format.has_access_points()) {
    if (!format.access_points().packed()) return Failure();
    decoders.access_points = std::make_shared<AccessPointDecoder>();
  }
  if (!format.formatted_address().as_address_set()) return Failure();
  if (format.has_conflated_address()) {
    const auto& conflated = format.conflated_address();
    if (!conflated.has_as_packed_conflated_address() ||
        !conflated.as_packed_conflated_address().enabled()) {
      return Failure();
    }
    decoders.conflated = std::make_shared<ConflatedAddressDecoder>();
  }
  return decoders;
}

StatusOr<std::unique_ptr<FeatureSource>> FeatureSourceFactory::Create(
    std::unique_ptr<ByteSource> file) {
  if (file == nullptr) return Failure();
  std::string descriptor_bytes;
  // Must come before the string source is opened: both calls take the address of file, and the
  // second works on what the split left there.
  if (!SplitTrailingDescriptor(&file, &descriptor_bytes)) return Failure();
  FeatureSourceDescriptorProto descriptor;
  if (!descriptor.ParseFromString(descriptor_bytes)) return Failure();
  if (!descriptor.format().has_proto_feature_source()) return Failure();
  const ProtoFeatureSource format = descriptor.format().proto_feature_source();
  // Built before the records are opened, so an unsupported format ends here.
  ZUD_ASSIGN_OR_RETURN(FeatureDecoders decoders, MakeFeatureDecoders(format));
  if (!format.string_source().has_grouped()) return Failure();
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<StringSource> records,
                       OpenGroupedStringSource(format.string_source().grouped(), &file));
  // The cache is optional. With one, the caching source takes the place of the plain one in
  // records; without it, reads go directly to the grouped source.
  if (cache_ != nullptr) {
    ZUD_ASSIGN_OR_RETURN(records, MakeCachingStringSource(&records, cache_.get()));
  }
  return std::make_unique<FeatureSource>(std::move(decoders), std::move(records));
}

}  // namespace zud
