/*
 * Turns a stream of hits into response protos in two stages. The Make functions stack iterators: a
 * hit source at the bottom, a writer-backed converter above it and, for index suggestions, a
 * DedupIterator on top, so a hit is converted when the stream reaches it. The ResponseFiller
 * methods then loop on Done, Value and Next, and copy a record out before moving on, because the
 * slot behind Value lasts only until the following Next. An error slot met while taking results
 * ends the call with its status, and what was added before it stays in the response.
 */
#include "offline/search/results/response_filler.h"

namespace zud {

// The fillers return this copy because a slot's own status belongs to the iterator and is gone
// after its next Next.
Status CopyStatus(const Status& status) {
  if (status.ok()) return Status();
  return Status(status.canonical_code(), status.logged_code(), status.error());
}

std::unique_ptr<CachedHitIterator> MakeHitListIterator(std::vector<CachedHit> hits) {
  return std::make_unique<HitListIterator>(std::move(hits));
}

// The parts are compared as one joined text: title "Main St" alone and title "Main" with subtitle
// "St" give the same key.
std::string SuggestionDedupKey(const SuggestResultRecord& record) {
  const ::zud::SuggestionProto& suggestion = record.entry.suggestion();
  std::string key = suggestion.title();
  if (suggestion.has_subtitle()) key += " " + suggestion.subtitle();
  return key;
}

// The skip in the constructor passes over nothing yet, but it records the first result's key;
// without it a later repeat of that result would come through.
DedupIterator::DedupIterator(std::unique_ptr<SuggestResultIterator> inner, KeyFunction key)
    : inner_(std::move(inner)), key_(std::move(key)) {
  SkipSeen();
}

void DedupIterator::Next() {
  inner_->Next();
  SkipSeen();
}

// Stops at the end, on an error or on a key not seen before, which insert reports through its
// second member. Keys A, A, error, A, B come out as A, error, B. The status is tested first
// because a failed slot has no record to build a key from.
void DedupIterator::SkipSeen() {
  while (!inner_->Done()) {
    const SuggestResultSlot& slot = inner_->Value();
    if (!slot.status.ok()) return;
    if (seen_.insert(key_(slot.record)).second) return;
    inner_->Next();
  }
}

std::unique_ptr<SearchResultIterator> MakeCachedSearchIterator(
    std::unique_ptr<CachedPlaceWriter> writer, std::vector<CachedHit> hits, std::string language,
    std::string region, bool debug) {
  return std::make_unique<CachedSearchIterator>(std::move(writer),
                                                MakeHitListIterator(std::move(hits)),
                                                std::move(language), std::move(region), debug);
}

std::unique_ptr<SearchResultIterator> MakeIndexSearchIterator(
    std::unique_ptr<ResultWriter> writer, std::unique_ptr<IndexHitIterator> hits,
    std::string language, std::string region, bool debug) {
  return std::make_unique<IndexSearchIterator>(std::move(writer), std::move(hits),
                                               std::move(language), std::move(region), debug);
}

// Unlike the index variant, this one has no DedupIterator, so cached hits with equal texts each
// give a suggestion.
std::unique_ptr<SuggestResultIterator> MakeCachedSuggestIterator(
    std::unique_ptr<CachedPlaceWriter> writer, std::vector<CachedHit> hits, std::string language,
    std::string region, bool debug) {
  return std::make_unique<CachedSuggestIterator>(std::move(writer),
                                                 MakeHitListIterator(std::move(hits)),
                                                 std::move(language), std::move(region), debug);
}

// Duplicates vanish inside the iterator, so they do not use up max_entries in FillSuggestions.
std::unique_ptr<SuggestResultIterator> MakeIndexSuggestIterator(
    std::unique_ptr<ResultWriter> writer, std::unique_ptr<IndexHitIterator> hits,
    std::string language, std::string region, bool debug) {
  return std::make_unique<DedupIterator>(
      std::make_unique<IndexSuggestIterator>(std::move(writer), std::move(hits),
                                             std::move(language), std::move(region), debug),
      SuggestionDedupKey);
}

// Debug is fixed to false here and in the index variant: AddDebugRecords does nothing for waypoint
// records.
std::unique_ptr<WaypointResultIterator> MakeCachedWaypointIterator(
    std::unique_ptr<CachedPlaceWriter> writer, std::vector<CachedHit> hits, std::string language,
    std::string region) {
  return std::make_unique<CachedWaypointIterator>(std::move(writer),
                                                  MakeHitListIterator(std::move(hits)),
                                                  std::move(language), std::move(region), false);
}

std::unique_ptr<WaypointResultIterator> MakeIndexWaypointIterator(
    std::unique_ptr<ResultWriter> writer, std::unique_ptr<IndexHitIterator> hits,
    std::string language, std::string region) {
  return std::make_unique<IndexWaypointIterator>(std::move(writer), std::move(hits),
                                                 std::move(language), std::move(region), false);
}

void AppendSearchResult(const SearchResultRecord& record,
                        ::zud::VelkinSearchResponseProto* response,
                        ::lumo_zud_offline::search::DebugDataProto* debug,
                        std::vector<S2LatLngRect>* viewports) {
  *response->add_places() = record.place;
  if (debug != nullptr) {
    // A debug place is added even when the record carries no debug data, which keeps debug places
    // and response places at matching indexes.
    auto* place_debug = debug->add_places();
    if (record.debug != nullptr) *place_debug = *record.debug;
  }
  viewports->push_back(record.viewport);
}

Status ResponseFiller::FillSearch(const ::zud::VelkinSearchRequestProto& request,
                                  SearchResultIterator& results,
                                  ::zud::VelkinSearchResponseProto* response,
                                  ::lumo_zud_offline::search::DebugDataProto* debug) const {
  // Skipped results are not checked for errors, so a failed hit within the offset does not end the
  // call. An offset past the end leaves no places but still sets the paging fields.
  for (int32_t i = 0; i < request.offset() && !results.Done(); ++i) results.Next();
  std::vector<S2LatLngRect> viewports;
  while (response->places_size() < request.max_results() && !results.Done()) {
    const SearchResultSlot& slot = results.Value();
    // Returning here leaves the camera and the paging fields unset.
    if (!slot.status.ok()) return CopyStatus(slot.status);
    AppendSearchResult(slot.record, response, debug, &viewports);
    results.Next();
  }
  if (!viewports.empty()) {
    *response->mutable_camera() =
        cameras_->BuildCamera(viewports, request.has_camera() ? &request.camera() : nullptr);
  }
  // The loop has already stepped past the last place taken, so Done tells whether another result
  // follows. With 12 results and a maximum of 10, offset 0 gives true here and offset 10 gives
  // false, while field_14 is true for both.
  response->set_has_more_results(!results.Done());
  response->set_field_14(!results.Done() || request.offset() > 0);
  // A lone place sets the field only on a later page: one place at offset 0 does not, one at
  // offset 10 does.
  if (response->places_size() >= 2 || (response->places_size() >= 1 && request.offset() > 0)) {
    response->set_field_15(::zud::VelkinSearchResponseProto_FIELD_15_1);
  }
  return Status();
}

Status ResponseFiller::FillSuggestions(const ::zud::VelkinSuggestRequestProto& request,
                                       int32_t max_entries, SuggestResultIterator& results,
                                       ::zud::VelkinSuggestResponseProto* response,
                                       ::lumo_zud_offline::search::DebugDataProto* debug) const {
  auto* entries = response->mutable_suggestion_contents();
  while (entries->suggestion_entry_size() < max_entries && !results.Done()) {
    const SuggestResultSlot& slot = results.Value();
    // Checked before the entry is added, so an error leaves no blank entry behind.
    if (!slot.status.ok()) return CopyStatus(slot.status);
    ::zud::SuggestionEntryProto* entry = entries->add_suggestion_entry();
    *entry = slot.record.entry;
    if (debug != nullptr) {
      auto* place_debug = debug->add_places();
      if (slot.record.debug != nullptr) *place_debug = *slot.record.debug;
    }
    if (slot.record.has_search_result) {
      // A fresh list for each entry, so its camera frames that one place and not the earlier
      // entries.
      std::vector<S2LatLngRect> viewports;
      auto* search = entry->mutable_velkin_search_response();
      // Debug is null because this entry's debug place was added above; passing it on would add a
      // second one and shift the indexes.
      AppendSearchResult(slot.record.search_result, search, nullptr, &viewports);
      *search->mutable_camera() =
          cameras_->BuildCamera(viewports, request.has_camera() ? &request.camera() : nullptr);
      search->set_has_more_results(false);
      search->set_field_14(false);
    }
    results.Next();
  }
  return Status();
}

// An error slot ahead of the wanted place ends the scan with that error. A scan without a match
// returns OK, so the caller has to look at the response to tell whether a place was found.
Status ResponseFiller::FillPlaceDetails(SearchResultIterator& results, const std::string& id,
                                        ::zud::VelkinPlaceDetailsResponseProto* response) const {
  for (; !results.Done(); results.Next()) {
    const SearchResultSlot& slot = results.Value();
    if (!slot.status.ok()) return CopyStatus(slot.status);
    if (slot.record.place.feature_id() == id) {
      *response->mutable_place() = slot.record.place;
      return Status();
    }
  }
  return Status();
}

Status ResponseFiller::FillWaypoints(
    int32_t max_places, WaypointResultIterator& results, const std::string& id,
    ::lumo_zud_offline::search::WaypointResponseProto* response) const {
  while (response->places_size() < max_places && !results.Done()) {
    const WaypointResultSlot& slot = results.Value();
    if (!slot.status.ok()) return CopyStatus(slot.status);
    // With an id, places that do not match are passed over without counting towards max_places.
    if (id.empty()) {
      *response->add_places() = slot.record.place;
    } else if (slot.record.place.feature_id() == id) {
      *response->add_places() = slot.record.place;
      return Status();
    }
    results.Next();
  }
  return Status();
}

}  // namespace zud
