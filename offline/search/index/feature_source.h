// FeatureSource: the features of one tile of a shard, read from its feature-source file (the
// FeatureDataProto records as a grouped string source, closed by a FeatureSourceDescriptorProto
// that says how the columns are coded), and FeatureSourceFactory, which opens such a file.
//
//   +-------------------------------------------+--------------------------------------+
//   | grouped string source: entry i is the     | FeatureSourceDescriptorProto framing |
//   | record of document number i + 1           | (format.proto_feature_source)        |
//   +-------------------------------------------+--------------------------------------+
//
// A source and every feature it made share its column decoders by reference count; the
// features do not keep its string source. Sources are used under the feature store's mutex:
// one thread at a time. Every failure made here is Status(kCodeFailure, 0); those of the string
// source and its byte source pass unchanged.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_FEATURE_SOURCE_H_
#define ZUD_OFFLINE_SEARCH_INDEX_FEATURE_SOURCE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "offline/common/io/byte_source.h"
#include "offline/search/index/feature.h"
#include "offline/search/index/feature_data_decoders.h"
#include "offline/search/index/index_feature.h"
#include "offline/search/index/string_source.h"
#include "proto/search/feature_data.pb.h"
#include "proto/search/search_encodings.pb.h"
#include "util/statusor.h"

namespace zud {

class FeatureSource : public AddressSetSource {
 public:
  FeatureSource(FeatureDecoders decoders, std::unique_ptr<StringSource> records);
  ~FeatureSource() override = default;
  FeatureSource(const FeatureSource&) = delete;
  FeatureSource& operator=(const FeatureSource&) = delete;

  // The feature of `key` (its lower 32 bits are the document number, at least 1). Fails for
  // number 0, a number past the records, and a record that does not parse.
  virtual StatusOr<std::shared_ptr<const Feature>> GetFeature(uint64_t key);

  // The address operations of the feature's address set, with this source as the holder of
  // the term sets (AddressSetDecoder).
  virtual StatusOr<std::vector<FieldList>> GetAddresses(uint64_t key);
  virtual StatusOr<std::vector<FieldList>> GetAlternateAddresses(uint64_t key);
  virtual StatusOr<uint64_t> GetTermSetDocument(uint64_t key);

  // The serialized address set of `key`: the record's address_set must hold exactly one value.
  StatusOr<std::string> GetAddressSetBytes(uint64_t key) override;

  const FeatureDecoders& decoders() const { return decoders_; }

 private:
  StatusOr<lumo_zud_offline::search::FeatureDataProto> ReadRecord(uint64_t key);

  FeatureDecoders decoders_;
  AddressSetDecoder addresses_;
  std::unique_ptr<StringSource> records_;
};

// The column decoders that `format` asks for, each checked against the one layout the readers
// know: names as a keyless trie with a MinFixed hit rank; the viewport as DELTA_E7; access
// points, when present, packed; formatted addresses as address sets; conflated addresses, when
// present, as enabled packed records. Any other layout fails.
StatusOr<FeatureDecoders> MakeFeatureDecoders(
    const lumo_zud_offline::search::FeatureSourceDescriptorProto::Format::ProtoFeatureSource&
        format);

class FeatureSourceFactory {
 public:
  // With a cache, records are read through it (under an id of the source's own); the cache
  // is owned.
  explicit FeatureSourceFactory(std::unique_ptr<StringCache> cache = nullptr)
      : cache_(std::move(cache)) {}
  virtual ~FeatureSourceFactory() = default;

  // Opens the plain bytes of a feature-source file (deciphered already when stored
  // enciphered): splits off the descriptor, builds the decoders it asks for and opens the
  // grouped records. A file without descriptor, a descriptor that does not parse, without
  // proto_feature_source or a grouped string source, or naming a layout the decoders do not
  // know, fails; the string-source readers' failures pass unchanged.
  virtual StatusOr<std::unique_ptr<FeatureSource>> Create(std::unique_ptr<ByteSource> file);

  StringCache* cache() const { return cache_.get(); }

 private:
  std::unique_ptr<StringCache> cache_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_FEATURE_SOURCE_H_
