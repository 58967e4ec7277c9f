// FeatureFormatter: fills client messages from one search feature and, when there is one, the
// reading that found it: ids and locations, the address lines of a place or waypoint, the
// suggestion texts with their highlighted spans, the place sheet, access points and the
// follow-up requests of a suggest entry. It owns the ResultFormatter that picks, binds, turns
// into pieces, filters and lays out the feature's formatted addresses.
//
// Line modes: a rendering in mode m has at most m lines (mode 1 a one-line title, mode 2 a
// title and a subtitle line, mode 3 a title and further address lines).
//
// Thread-safety: a formatter holds no changing state; calls may run on any thread while the
// feature store they are given allows it.
#ifndef ZUD_OFFLINE_SEARCH_RESULTS_FEATURE_FORMATTER_H_
#define ZUD_OFFLINE_SEARCH_RESULTS_FEATURE_FORMATTER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "offline/search/address_terms.h"
#include "offline/search/index/feature.h"
#include "offline/search/index/feature_store.h"
#include "offline/search/query/query_interpretation.h"
#include "offline/search/results/result_formatter.h"
#include "proto/client/zud_place.pb.h"
#include "proto/client/zud_suggest.pb.h"
#include "proto/search/waypoint.pb.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

using WaypointPlace = ::lumo_zud_offline::search::WaypointResponseProto_Place;

// "0x0:0x" and the feature's fingerprint in lower-case hexadecimal.
std::string FeatureIdText(uint64_t fingerprint);

// The number of UTF-8 characters of `text` (bytes that are not continuation bytes).
int32_t Utf8CharacterCount(const std::string& text);

// The line modes of FillAddressLines and FillSuggestionText.
enum LineMode : int32_t { kTitleMode = 1, kSubtitleMode = 2, kAddressMode = 3 };

// The pieces chosen for a feature's address, before they are laid out in lines.
StatusOr<std::vector<ResultCandidate>> BuildFieldLists(bool full, const Feature& feature,
                                                       const QueryInterpretation* hit,
                                                       const std::string& region,
                                                       FeatureStore& store,
                                                       const ResultFormatter& formatter);

// The text of a line: its pieces' texts joined.
std::string LineText(const CandidateLine& line);

// Fills the text of `line` into `text`, counting offsets in UTF-8 characters, and appends one
// term per highlighted piece (a matched text piece) to `terms`: its character span, its
// subkind as the term kind, the id text of the feature it names; a piece naming a feature is a
// link, and a piece naming the result feature itself also carries the result's location
// (degrees times 1,000,000, rounded to nearest, ties to even). The location's error returns.
Status TextWithTerms(const QueryInterpretation* hit, const CandidateLine& line,
                     const Feature& feature, std::string* text,
                     RepeatedPtrField<::zud::Term>* terms);

// Two rendered pieces, each with a text, a key text and two flags, repeat each other: equal
// texts and, either equal non-empty keys (the second's key not empty), or neither has flag B and
// not both have flag A.
struct RenderedPiece {
  std::string text;
  std::string key;
  bool flag_a = false;
  bool flag_b = false;
};
bool AreRepeatedPieces(const RenderedPiece& first, const RenderedPiece& second);
// An entry that reports 0 and has no text shows nothing.
bool IsEmptyEntry(int64_t reported, std::string_view text);

class FeatureFormatter {
 public:
  static std::unique_ptr<FeatureFormatter> Create();
  virtual ~FeatureFormatter() = default;

  // Establishment info (place field 6, created only when something is written), the time
  // zone and the map label. Hours that do not parse fail with Status(kCodeFailure, 0), the
  // fields written before staying.
  virtual Status FillPlaceSheet(const PlaceSheetRecord& sheet, ::zud::VelkinPlaceProto* place) const;
  // One access-point record per point; travel mode 1 is the only one passed on.
  virtual void FillAccessPoints(const std::vector<AccessPoint>& points, WaypointPlace* place) const;
  // The id text and the location of the result (the reading's, see QueryInterpretation::
  // Location, whose error returns).
  virtual Status FillPlaceIdAndLocation(const Feature& feature, const QueryInterpretation* hit,
                                        ::zud::VelkinPlaceProto* place) const;
  virtual Status FillWaypointIdAndLocation(const Feature& feature,
                                           const QueryInterpretation* hit,
                                           WaypointPlace* place) const;
  // The address lines of the feature's full address in the three modes.
  virtual Status FillPlaceAddress(const Feature& feature, const QueryInterpretation* hit,
                                  FeatureStore& store, const std::string& language,
                                  const std::string& region, ::zud::VelkinPlaceProto* place) const;
  virtual Status FillWaypointAddress(const Feature& feature, const QueryInterpretation* hit,
                                     FeatureStore& store, const std::string& language,
                                     const std::string& region, WaypointPlace* place) const;
  virtual void SetSuggestionTypes(const Feature& feature, ::zud::SuggestionProto* suggestion) const;
  virtual void SetSuggestionInfo(::zud::SuggestionEntryProto* entry) const;
  // Text, title and subtitle with their terms, from the feature's short address.
  virtual Status FillSuggestionText(const Feature& feature, const QueryInterpretation& hit,
                                    FeatureStore& store, const std::string& language,
                                    const std::string& region,
                                    ::zud::SuggestionProto* suggestion) const;
  // The place-details and waypoint requests, when the entry's suggestion has a text.
  virtual void SetSuggestionRequests(const Feature& feature,
                                     ::zud::SuggestionEntryProto* entry) const;
  // False for readings of a number on a street or a house-number range and for readings
  // holding a RANGE, REGEXP, REGEXP_PREMISE, STOPWORD or REGEXP_SUB_PREMISE term.
  virtual bool WantsSearchResult(const QueryInterpretation& hit) const;

  const ResultFormatter& result_formatter() const { return *formatter_; }

 protected:
  explicit FeatureFormatter(std::unique_ptr<ResultFormatter> formatter)
      : formatter_(std::move(formatter)) {}

 private:
  // The lines of the feature's address in `mode`, written into `place`.
  Status FillAddressLines(const std::vector<ResultCandidate>& pieces, const std::string& language,
                          ::zud::VelkinPlaceProto* place) const;

  std::unique_ptr<ResultFormatter> formatter_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_RESULTS_FEATURE_FORMATTER_H_
