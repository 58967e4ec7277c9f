// IndexFeature: the Feature of one record of a feature source, answering every question from
// the parsed FeatureDataProto and the column decoders of its source.
//
// The decoders are shared, by reference count, between the source and all the features it
// made; a feature keeps them alive after its source is gone. Immutable after creation.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_INDEX_FEATURE_H_
#define ZUD_OFFLINE_SEARCH_INDEX_INDEX_FEATURE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/feature.h"
#include "offline/search/index/feature_data_decoders.h"
#include "offline/search/index/index_names_reader.h"
#include "offline/search/index/polyline_decoder.h"
#include "proto/search/feature_data.pb.h"

namespace zud {

// The column decoders of one feature source. `names`, `viewport` and `polyline` are always
// set; `access_points` and `conflated` only when the source codes those columns.
struct FeatureDecoders {
  std::shared_ptr<const IndexNamesReader> names;
  std::shared_ptr<const ViewportDecoder> viewport;
  std::shared_ptr<const PolylineDecoder> polyline;
  std::shared_ptr<const AccessPointDecoder> access_points;
  std::shared_ptr<const ConflatedAddressDecoder> conflated;
};

class IndexFeature final : public Feature {
 public:
  using FeatureDataProto = lumo_zud_offline::search::FeatureDataProto;

  // The penalty of a record without one.
  static constexpr double kDefaultTermPenalty = 0.71;

  IndexFeature(uint64_t document_key, FeatureDataProto data, FeatureDecoders decoders);
  // The feature of the serialized record `bytes`, parsed in place (the record messages have
  // no moves, so a parsed record handed over would be copied); null when they do not parse.
  static std::shared_ptr<IndexFeature> Parse(uint64_t document_key, const std::string& bytes,
                                             FeatureDecoders decoders);

  uint64_t DocumentKey() const override { return document_key_; }
  uint64_t Fingerprint() const override { return data_.fingerprint(); }
  uint32_t Type() const override { return data_.feature_type(); }
  S2LatLng Location() const override;
  // A column that is empty or does not decode gives the rectangle of the point alone.
  S2LatLngRect Viewport() const override;
  std::string IdString() const override;
  double TermPenalty() const override;
  std::pair<std::string, std::string> OriginalName(int index) const override;
  int OriginalNameCount() const override { return data_.original_names_size(); }
  StatusOr<std::vector<NameHit>> MatchNames(const NameQuery& query) const override;
  std::vector<NumberRangeRecord> NumberRanges() const override;
  // Empty without a decoder, without the column or when it does not decode.
  ConflatedAddressMap ConflatedAddresses() const override;
  // Null without the column or when it does not decode.
  std::unique_ptr<S2Polyline> Polyline() const override;
  PlaceSheetRecord PlaceSheet() const override;
  // Empty without a decoder or when the column does not decode; a column without records
  // gives one access point at Location() with no types.
  std::vector<AccessPoint> AccessPoints() const override;
  std::string Text14() const override { return data_.text14(); }

  const FeatureDataProto& data() const { return data_; }

 private:
  uint64_t document_key_;
  FeatureDataProto data_;
  FeatureDecoders decoders_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_INDEX_FEATURE_H_
