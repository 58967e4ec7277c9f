// Result iteration and response assembly: iterators that pair a hit source (cached places or
// scored index interpretations) with a result writer and hold the converted current result, a
// de-duplicating suggest iterator, and ResponseFiller, which pulls results into search,
// suggest, place-details and waypoint responses with paging, limits and a camera framing the
// results' viewports.
//
// One request on one thread; an iterator owns its writer and its hit source.
#ifndef ZUD_OFFLINE_SEARCH_RESULTS_RESPONSE_FILLER_H_
#define ZUD_OFFLINE_SEARCH_RESULTS_RESPONSE_FILLER_H_

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "offline/search/query/query_interpretation.h"
#include "offline/search/query/result_iterator.h"
#include "offline/search/results/result_writers.h"
#include "offline/search/viewport/response_camera_builder.h"
#include "proto/client/zud_details.pb.h"
#include "proto/client/zud_search.pb.h"
#include "proto/client/zud_suggest.pb.h"
#include "proto/search/debug.pb.h"
#include "proto/search/waypoint.pb.h"
#include "util/status.h"

namespace zud {

// The converted current result: a record, or the writer's error for that hit.
template <typename Record>
struct ResultSlot {
  Record record;
  Status status;  // an error: the hit gave no record
};

using SearchResultSlot = ResultSlot<SearchResultRecord>;
using SuggestResultSlot = ResultSlot<SuggestResultRecord>;
using WaypointResultSlot = ResultSlot<WaypointResultRecord>;
using SearchResultIterator = ResultIterator<SearchResultSlot>;
using SuggestResultIterator = ResultIterator<SuggestResultSlot>;
using WaypointResultIterator = ResultIterator<WaypointResultSlot>;
using IndexHitIterator = ResultIterator<ScoredInterpretation>;
using CachedHitIterator = ResultIterator<CachedHit>;

// A copy of `status` (same codes and message).
Status CopyStatus(const Status& status);

// The cached hits in order; owns them.
class HitListIterator final : public CachedHitIterator {
 public:
  explicit HitListIterator(std::vector<CachedHit> hits) : hits_(std::move(hits)) {}
  void Next() override { ++current_; }
  bool Done() const override { return current_ >= hits_.size(); }
  const CachedHit& Value() const override { return hits_[current_]; }

 private:
  std::vector<CachedHit> hits_;
  size_t current_ = 0;
};

std::unique_ptr<CachedHitIterator> MakeHitListIterator(std::vector<CachedHit> hits);

// Fresh debug records for a new result.
inline void AddDebugRecords(SearchResultRecord* record) {
  record->debug = std::make_unique<PlaceDebugData>();
}
inline void AddDebugRecords(SuggestResultRecord* record) {
  record->debug = std::make_unique<PlaceDebugData>();
  AddDebugRecords(&record->search_result);
}
inline void AddDebugRecords(WaypointResultRecord*) {}

// Converts each hit of `hits` with `Write` of the writer as the iterator reaches it.
template <typename Hit, typename Writer, typename Record,
          Status (Writer::*Write)(const Hit&, const std::string&, const std::string&, Record*)
              const>
class WriterIterator final : public ResultIterator<ResultSlot<Record>> {
 public:
  WriterIterator(std::unique_ptr<Writer> writer, std::unique_ptr<ResultIterator<Hit>> hits,
                 std::string language, std::string region, bool debug)
      : writer_(std::move(writer)),
        hits_(std::move(hits)),
        language_(std::move(language)),
        region_(std::move(region)),
        debug_(debug) {
    if (!hits_->Done()) Compute();
  }

  void Next() override {
    hits_->Next();
    if (!hits_->Done()) Compute();
  }
  bool Done() const override { return hits_->Done(); }
  const ResultSlot<Record>& Value() const override { return *current_; }

 private:
  void Compute() {
    auto slot = std::make_unique<ResultSlot<Record>>();
    if (debug_) AddDebugRecords(&slot->record);
    slot->status = ((*writer_).*Write)(hits_->Value(), language_, region_, &slot->record);
    current_ = std::move(slot);
  }

  std::unique_ptr<Writer> writer_;
  std::unique_ptr<ResultIterator<Hit>> hits_;
  std::string language_;
  std::string region_;
  bool debug_;
  std::unique_ptr<ResultSlot<Record>> current_;
};

using CachedSearchIterator = WriterIterator<CachedHit, CachedPlaceWriter, SearchResultRecord,
                                            &CachedPlaceWriter::WriteSearchResult>;
using IndexSearchIterator = WriterIterator<ScoredInterpretation, ResultWriter, SearchResultRecord,
                                           &ResultWriter::WriteSearchResult>;
using CachedSuggestIterator = WriterIterator<CachedHit, CachedPlaceWriter, SuggestResultRecord,
                                             &CachedPlaceWriter::WriteSuggestion>;
using IndexSuggestIterator = WriterIterator<ScoredInterpretation, ResultWriter,
                                            SuggestResultRecord, &ResultWriter::WriteSuggestion>;
using CachedWaypointIterator = WriterIterator<CachedHit, CachedPlaceWriter, WaypointResultRecord,
                                              &CachedPlaceWriter::WriteWaypointPlace>;
using IndexWaypointIterator = WriterIterator<ScoredInterpretation, ResultWriter,
                                             WaypointResultRecord,
                                             &ResultWriter::WriteWaypointFromHit>;

// The title of the entry's suggestion, and a blank and its subtitle when it has one.
std::string SuggestionDedupKey(const SuggestResultRecord& record);

// Passes over suggestions whose key was seen before; error results are never passed over.
class DedupIterator final : public SuggestResultIterator {
 public:
  using KeyFunction = std::function<std::string(const SuggestResultRecord&)>;
  DedupIterator(std::unique_ptr<SuggestResultIterator> inner, KeyFunction key);

  void Next() override;
  bool Done() const override { return inner_->Done(); }
  const SuggestResultSlot& Value() const override { return inner_->Value(); }

 private:
  void SkipSeen();

  std::unique_ptr<SuggestResultIterator> inner_;
  KeyFunction key_;
  std::unordered_set<std::string> seen_;
};

// The builders; each iterator stands on its first result.
std::unique_ptr<SearchResultIterator> MakeCachedSearchIterator(
    std::unique_ptr<CachedPlaceWriter> writer, std::vector<CachedHit> hits, std::string language,
    std::string region, bool debug);
std::unique_ptr<SearchResultIterator> MakeIndexSearchIterator(
    std::unique_ptr<ResultWriter> writer, std::unique_ptr<IndexHitIterator> hits,
    std::string language, std::string region, bool debug);
std::unique_ptr<SuggestResultIterator> MakeCachedSuggestIterator(
    std::unique_ptr<CachedPlaceWriter> writer, std::vector<CachedHit> hits, std::string language,
    std::string region, bool debug);
// Wrapped in a DedupIterator keyed by SuggestionDedupKey.
std::unique_ptr<SuggestResultIterator> MakeIndexSuggestIterator(
    std::unique_ptr<ResultWriter> writer, std::unique_ptr<IndexHitIterator> hits,
    std::string language, std::string region, bool debug);
std::unique_ptr<WaypointResultIterator> MakeCachedWaypointIterator(
    std::unique_ptr<CachedPlaceWriter> writer, std::vector<CachedHit> hits, std::string language,
    std::string region);
std::unique_ptr<WaypointResultIterator> MakeIndexWaypointIterator(
    std::unique_ptr<ResultWriter> writer, std::unique_ptr<IndexHitIterator> hits,
    std::string language, std::string region);

// Appends the record's place, its debug data (when `debug` is given) and its viewport.
void AppendSearchResult(const SearchResultRecord& record,
                        ::zud::VelkinSearchResponseProto* response,
                        ::lumo_zud_offline::search::DebugDataProto* debug,
                        std::vector<S2LatLngRect>* viewports);

class ResponseFiller {
 public:
  // `cameras` is borrowed and must outlive the filler.
  explicit ResponseFiller(const ResponseCameraBuilder* cameras) : cameras_(cameras) {}
  virtual ~ResponseFiller() = default;

  // Up to `max_entries` entries, each with its search result and camera when it has one. The
  // first error result ends the call with its status, the entries before it staying.
  virtual Status FillSuggestions(const ::zud::VelkinSuggestRequestProto& request,
                                 int32_t max_entries, SuggestResultIterator& results,
                                 ::zud::VelkinSuggestResponseProto* response,
                                 ::lumo_zud_offline::search::DebugDataProto* debug) const;
  // Skips the request's offset, takes up to its maximum, frames the results and sets the
  // paging fields.
  virtual Status FillSearch(const ::zud::VelkinSearchRequestProto& request,
                            SearchResultIterator& results,
                            ::zud::VelkinSearchResponseProto* response,
                            ::lumo_zud_offline::search::DebugDataProto* debug) const;
  // The first place with id text `id`; none leaves the response unchanged.
  virtual Status FillPlaceDetails(SearchResultIterator& results, const std::string& id,
                                  ::zud::VelkinPlaceDetailsResponseProto* response) const;
  // Up to `max_places` places; with a non-empty `id` only the first place with that id text.
  virtual Status FillWaypoints(int32_t max_places, WaypointResultIterator& results,
                               const std::string& id,
                               ::lumo_zud_offline::search::WaypointResponseProto* response) const;

 private:
  const ResponseCameraBuilder* cameras_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_RESULTS_RESPONSE_FILLER_H_
