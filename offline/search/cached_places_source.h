// CachedPlacesSource: the places the application hands the search itself, matched by their
// names and aliases before the downloaded index is asked. A query equal to a place's name
// finds that place alone; suggestions offer at most two places. A place also links to the
// index feature of the same fingerprint when that feature lies within 50 m of it.
//
// The places are tokenized once at construction; afterwards the source only reads them, but
// the index and store it borrows decide whether calls may overlap (the store locks itself).
#ifndef ZUD_OFFLINE_SEARCH_CACHED_PLACES_SOURCE_H_
#define ZUD_OFFLINE_SEARCH_CACHED_PLACES_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/feature.h"
#include "offline/search/index/feature_store.h"
#include "offline/search/index/multi_shard_index.h"
#include "offline/search/query/query_token.h"
#include "offline/search/query/query_tokenizer.h"
#include "offline/search/viewport/camera_viewport.h"
#include "proto/search/search_api_protos.pb.h"
#include "util/statusor.h"

namespace zud {

// One cached place found by a query.
struct SearchHit {
  const lumo_zud_offline::search::CachedPlaceProto* place = nullptr;  // into the source
  double score = 0.0;
  int32_t matched_length = 0;  // bytes of the name the query covers
  std::shared_ptr<const Feature> indexed_feature;  // the linked index feature, or null
};

// Whether `place` ends a search by itself: its kind is present and 0 or 1 read unsigned.
bool IsDefinitiveHit(const lumo_zud_offline::search::CachedPlaceProto& place);

// `a` before `b`: definitive hits first, then places with a kind, then the higher score.
bool SearchHitLess(const SearchHit& a, const SearchHit& b);

// A cached place seen as a Feature, for viewport scoring: type 9 at the place's point,
// fingerprint the place's id, no names, ranges, polyline or sheet data. Borrows `place`.
class CachedPlaceFeature final : public Feature {
 public:
  static constexpr uint32_t kType = 9;

  explicit CachedPlaceFeature(const lumo_zud_offline::search::CachedPlaceProto* place)
      : place_(place) {}

  uint64_t DocumentKey() const override { return 0; }
  uint64_t Fingerprint() const override { return place_->id(); }
  uint32_t Type() const override { return kType; }
  S2LatLng Location() const override;
  S2LatLngRect Viewport() const override;
  // "0x0:0x" and the id in lower-case hexadecimal.
  std::string IdString() const override;
  double TermPenalty() const override { return 0.0; }
  std::pair<std::string, std::string> OriginalName(int) const override { return {}; }
  int OriginalNameCount() const override { return 0; }
  // Always Status(kCodeFailure, 0): a cached place has no index names.
  StatusOr<std::vector<NameHit>> MatchNames(const NameQuery& query) const override;
  std::vector<NumberRangeRecord> NumberRanges() const override { return {}; }
  ConflatedAddressMap ConflatedAddresses() const override { return {}; }
  std::unique_ptr<S2Polyline> Polyline() const override { return nullptr; }
  PlaceSheetRecord PlaceSheet() const override { return {}; }
  std::vector<AccessPoint> AccessPoints() const override { return {}; }
  std::string Text14() const override { return {}; }

 private:
  const lumo_zud_offline::search::CachedPlaceProto* place_;
};

class CachedPlacesSource {
 public:
  // The distance within which a cached place links to the index feature of its id.
  static constexpr double kLinkDistanceMeters = 50.0;
  // At most this many places are suggested.
  static constexpr size_t kMaxSuggestions = 2;

  // Owns `places`; `tokenizer`, `index` and `store` are borrowed and must outlive the source.
  CachedPlacesSource(std::unique_ptr<lumo_zud_offline::search::CachedPlacesProto> places,
                     const QueryTokenizer* tokenizer, const MultiShardIndex* index,
                     FeatureStore* store);
  CachedPlacesSource(const CachedPlacesSource&) = delete;
  CachedPlacesSource& operator=(const CachedPlacesSource&) = delete;
  virtual ~CachedPlacesSource();

  // Places whose name (or name and aliases, or aliases alone for places with a kind) the
  // query begins, the last query token matching a prefix; at most two by SearchHitLess, with
  // the matched length of the name for highlighting. `viewport` may be null.
  virtual StatusOr<std::unique_ptr<std::vector<SearchHit>>> SuggestPlaces(
      const TokenList& query, const CameraViewport* viewport);

  // Places the query names exactly, and places with a kind whose name alone it equals. An
  // exact or definitive match returns alone with `complete` true; otherwise the hits are
  // sorted by SearchHitLess. Failures of the index link pass unchanged. `viewport` may be
  // null.
  virtual StatusOr<std::pair<std::unique_ptr<std::vector<SearchHit>>, bool>> SearchPlaces(
      const TokenList& query, const CameraViewport* viewport);

  // The first place of id `id` with its link, or null when no place has it.
  virtual StatusOr<std::unique_ptr<SearchHit>> LookupPlace(uint64_t id);

  // The index feature of the place's id when it lies within 50 m of the place; null when the
  // place has no id, the index does not know it, or it lies further. Index and store failures
  // pass unchanged.
  StatusOr<std::shared_ptr<const Feature>> LinkCachedPlaceToIndex(
      const lumo_zud_offline::search::CachedPlaceProto& place);

  const lumo_zud_offline::search::CachedPlacesProto& places() const { return *places_; }

 private:
  struct Entry {
    TokenList name_tokens;
    TokenList alias_tokens;
    bool has_kind = false;
  };

  bool MatchEntry(const TokenList& query, const Entry& entry, bool prefix) const;
  int32_t SuggestMatchedLength(const TokenList& query, const Entry& entry,
                               const std::string& name) const;
  double ScorePlace(const lumo_zud_offline::search::CachedPlaceProto& place,
                    const CameraViewport* viewport) const;

  std::unique_ptr<lumo_zud_offline::search::CachedPlacesProto> places_;
  const QueryTokenizer* tokenizer_;
  const MultiShardIndex* index_;
  FeatureStore* store_;
  std::vector<Entry> entries_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_CACHED_PLACES_SOURCE_H_
