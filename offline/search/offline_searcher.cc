/*
 * Answers offline search, suggest, place detail, location detail and waypoint requests from the
 * shared objects that LoadSearchShards has put into the searcher, so loading has to come first. A
 * text query is tokenized, matched against the cached places if there are any, then interpreted by
 * the address grammar and run over a candidate list weighted by the user's surroundings and the
 * camera. Search and GetPlaceDetails reach these steps through RetrieveResults, ResolveWaypoints
 * calls ExecuteQuery directly, and Suggest runs its own variant. Cached and index results become
 * child iterators of one concatenation, cached ones first, which the response filler drains into
 * the answer. Search, GetPlaceDetails and ResolveWaypoints try the text as coordinates before they
 * search for it.
 */
#include "offline/search/offline_searcher.h"

#include <string>
#include <utility>

#include "offline/search/results/coordinate_query.h"
#include "offline/search/results/feature_formatter.h"
#include "offline/search/results/result_writers.h"
#include "offline/search/viewport/camera_viewport.h"
#include "offline/search/viewport/viewport_boost_node.h"
#include "offline/search/viewport/viewport_covering.h"
#include "offline/search/viewport/viewport_from_camera.h"
#include "util/geometry/s1angle.h"
#include "util/geometry/s2latlng.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::WaypointRequestProto;
using ::lumo_zud_offline::search::WaypointResponseProto;

// 1000 m on the 6,371,010 m sphere.
constexpr double kSurroundingsRadians = 0.0001569609842081554;

// The braces fill CachedHit by position, so this order has to follow the order in which that type
// takes its values.
CachedHit ToCachedHit(const SearchHit& hit) {
  return {hit.place, hit.score, hit.matched_length, hit.indexed_feature};
}

// Keeps the order of `hits`, which is the order in which the cached iterators receive them; an
// empty list gives an empty list.
std::vector<CachedHit> ToCachedHits(const std::vector<SearchHit>& hits) {
  std::vector<CachedHit> out;
  out.reserve(hits.size());
  for (const SearchHit& hit : hits) out.push_back(ToCachedHit(hit));
  return out;
}

// Each call makes a new writer with a formatter of its own, because the iterators built from it
// take ownership.
std::unique_ptr<CachedPlaceWriter> NewCachedWriter() {
  return std::make_unique<CachedPlaceWriter>(FeatureFormatter::Create());
}

// The byte offset after at most `characters` UTF-8 characters of `text`, never past its end;
// a character is a lead byte and the continuation bytes after it.
size_t CursorOffset(const std::string& text, int32_t characters) {
  // With "né1" (bytes 6E C3 A9 31) and two characters, the first round stops at 1 and the second
  // steps over C3 and then A9, giving 3. Zero or a negative count gives 0, and a count beyond the
  // text gives its size.
  size_t offset = 0;
  for (int32_t i = 0; i < characters && offset < text.size(); ++i) {
    ++offset;
    // Continuation bytes have the form 10xxxxxx, hence the mask. The bound is tested first so that
    // a character cut off at the end of the text is not read past.
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) {
      ++offset;
    }
  }
  return offset;
}

}  // namespace

OfflineSearcher::OfflineSearcher(const QueryTokenizer* tokenizer,
                                 const ResponseCameraBuilder* cameras,
                                 const ViewportBoostFunctionTable* boost_table)
    : tokenizer_(tokenizer), cameras_(cameras), boost_table_(boost_table) {}

// The resets run in the exact reverse of the declaration order in the header. A new member that
// borrows from others has to be released ahead of them here too.
OfflineSearcher::~OfflineSearcher() {
  // The block cache's blocks are pinned by the index readers: those go first, and the cache
  // is cleared under its mutex as it is destroyed.
  shard_priorities_.reset();
  cached_places_.reset();
  result_writer_factory_.reset();
  ranker_factory_.reset();
  grammar_factory_.reset();
  duplicate_filter_.reset();
  address_features_.reset();
  boost_cache_.reset();
  restricts_.reset();
  term_source_.reset();
  feature_store_.reset();
  index_.reset();
  block_cache_.reset();
  bulk_.reset();
  secure_.reset();
}

S2LatLngRect OfflineSearcher::Surroundings(const RequestContext& context) {
  // The empty rectangle is the mark for "no location": BoostList tests for it and then leaves out
  // the surroundings entry.
  if (!context.has_location() || !context.location().has_latlng()) return S2LatLngRect::Empty();
  const auto& point = context.location().latlng();
  // E7 values are degrees times ten million, so 473000000 means 47.3 degrees.
  const S2LatLng at = S2LatLng::FromE7(point.latitude_e7(), point.longitude_e7());
  // The result is a latitude/longitude rectangle that contains the circle of that radius, so its
  // corners lie farther from the user than the radius itself.
  return S2LatLngRect::FromPoint(at).ExpandedByDistance(S1Angle::Radians(kSurroundingsRadians));
}

// Splits a total weight of 100 over the areas that are known. Location and camera give 5, 50 and
// 45 for the rest; a camera alone gives 50 and 50; a location alone gives 5 and 95; neither gives
// a single entry of 100. The entries hold raw pointers into `nodes`, so the caller has to keep
// that vector alive for as long as it uses the list.
std::vector<CandidateBoost> OfflineSearcher::BoostList(
    const S2LatLngRect& surroundings, const lumo_shared::geom::Camera* camera,
    std::vector<std::unique_ptr<QueryNode>>* nodes) const {
  std::vector<CandidateBoost> boosts;
  int32_t used = 0;
  if (!surroundings.is_empty()) {
    nodes->push_back(boost_cache_->Node(surroundings));
    // The pointer stays good when `nodes` grows, since the vector then moves the owning pointers
    // and not the nodes they own.
    boosts.push_back({nodes->back().get(), kSurroundingsWeight});
    used += kSurroundingsWeight;
  }
  if (camera != nullptr) {
    nodes->push_back(boost_cache_->Node(ViewportFromCamera(*camera)));
    boosts.push_back({nodes->back().get(), kCameraWeight});
    used += kCameraWeight;
  }
  // The entry with a null node is added in every case, so the list is never empty and its weights
  // sum to kAllCandidates.
  boosts.push_back({nullptr, kAllCandidates - used});
  return boosts;
}

std::unique_ptr<CameraViewport> OfflineSearcher::ViewportScorer(
    const lumo_shared::geom::Camera* camera) const {
  // Null means that no viewport scoring takes place; callers hand the null on to the cached places
  // source as it is.
  if (boost_table_ == nullptr || camera == nullptr) return nullptr;
  return CameraViewport::FromCamera(boost_table_, *camera);
}

StatusOr<std::unique_ptr<AddressInterpreter>> OfflineSearcher::Interpreter(
    const TokenizedQuery& tokens, const QueryContext& context) {
  // A QueryContext may come without a request context, and the flag is then false.
  const bool category =
      context.request_context != nullptr && context.request_context->field_6();
  return grammar_factory_->BuildAddressGrammar(tokens.tokens, context.language, context.region,
                                               category);
}

// Has three outcomes: complete cached hits alone, index results with whatever cached hits there
// were, or a pair of nulls. An error from the cached places, the grammar or the index ends the
// query, even if cached hits were already found.
StatusOr<OfflineSearcher::QueryResults> OfflineSearcher::ExecuteQuery(
    const QueryContext& context, const zud::VelkinSearchRequestProto& request,
    bool /*suggest_slot*/, DebugData* /*debug*/) {
  const TokenizedQuery tokens = tokenizer_->Tokenize(request.query(), false, 0);
  const lumo_shared::geom::Camera* camera = request.has_camera() ? &request.camera() : nullptr;
  QueryResults results;
  if (cached_places_ != nullptr) {
    std::unique_ptr<CameraViewport> scorer = ViewportScorer(camera);
    ZUD_ASSIGN_OR_RETURN(auto found, cached_places_->SearchPlaces(tokens, scorer.get()));
    // The second value tells whether the cached match is complete. Three hits with it set are
    // returned without touching the index; the same three without it are kept and the index is
    // queried as well. An empty list never counts as an answer, whatever the flag says.
    if (found.first != nullptr && !found.first->empty() && found.second) {
      results.first = std::move(found.first);
      return results;
    }
    // This may store an empty list as well as a null one, so a non-null `first` does not promise
    // any hits.
    results.first = std::move(found.first);
  }
  // Stands in for a missing request context. It is static so that the reference below can bind to
  // an object that outlives the call and is built only once.
  static const RequestContext kNoContext;
  const RequestContext& request_context =
      context.request_context != nullptr ? *context.request_context : kNoContext;
  const S2LatLngRect surroundings = Surroundings(request_context);
  std::unique_ptr<ViewportRanker> ranker = ranker_factory_->ForSearch(request, surroundings);
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<AddressInterpreter> interpreter,
                       Interpreter(tokens, context));
  std::vector<std::unique_ptr<QueryNode>> nodes;
  const std::vector<CandidateBoost> boosts = BoostList(surroundings, camera, &nodes);
  const std::vector<uint64_t> candidates = SelectCandidates(*interpreter, boosts, false);
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ScoredInterpretationIterator> found,
                       ExecuteInterpretations(*interpreter, false, ranker.get(),
                                              duplicate_filter_.get(), candidates));
  // No interpretation at all: the cached hits that were not complete go as well.
  if (found == nullptr || found->Done()) return QueryResults();
  results.second = std::move(found);
  return results;
}

// The order of the children is the order of the results. When both halves are null the
// concatenation has no children, and callers find that out through Done().
StatusOr<std::unique_ptr<SearchResultIterator>> OfflineSearcher::RetrieveResults(
    const QueryContext& context, const zud::VelkinSearchRequestProto& request, DebugData* debug) {
  ZUD_ASSIGN_OR_RETURN(QueryResults found, ExecuteQuery(context, request, false, debug));
  std::vector<std::unique_ptr<SearchResultIterator>> children;
  if (found.first != nullptr) {
    children.push_back(MakeCachedSearchIterator(NewCachedWriter(), ToCachedHits(*found.first),
                                                context.language, context.region,
                                                debug != nullptr));
  }
  if (found.second != nullptr) {
    children.push_back(MakeIndexSearchIterator(
        std::make_unique<ResultWriter>(feature_store_.get(), FeatureFormatter::Create()),
        std::move(found.second), context.language, context.region, debug != nullptr));
  }
  return std::unique_ptr<SearchResultIterator>(
      std::make_unique<ConcatResultIterator<SearchResultSlot>>(std::move(children)));
}

Status OfflineSearcher::Search(const RequestContext& context,
                               const zud::VelkinSearchRequestProto& request,
                               zud::VelkinSearchResponseProto* response, DebugData* debug) {
  zud::VelkinPlaceProto place;
  // A query that reads as coordinates is answered here with a single place and its camera, without
  // running the index.
  if (ParseCoordinateQuery(request.query(), *cameras_,
                           request.has_camera() ? &request.camera() : nullptr, &place)) {
    *response->mutable_camera() = place.camera();
    *response->add_places() = place;
    response->set_has_more_results(false);
    if (debug != nullptr) debug->add_places()->set_is_coordinate(true);
    return Status();
  }
  const QueryContext query_context = MakeQueryContext(context);
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<SearchResultIterator> results,
                       RetrieveResults(query_context, request, debug));
  // Finding nothing is not an error: the status is OK and the response is left as it came in.
  if (results->Done()) return Status();
  return result_writer_factory_->FillSearch(request, *results, response, debug);
}

// Unlike ExecuteQuery, this has no early return for a complete cached match: the index is queried
// each time and its suggestions follow the cached ones.
Status OfflineSearcher::Suggest(const RequestContext& context,
                                const zud::VelkinSuggestRequestProto& request,
                                zud::VelkinSuggestResponseProto* response, DebugData* debug) {
  const std::string& text = request.query();
  // The request counts the cursor in characters while the tokenizer is given a byte offset.
  // Without a cursor position, the end of the text is used.
  const size_t cursor =
      request.has_cursor_position() ? CursorOffset(text, request.cursor_position()) : text.size();
  const QueryContext query_context = MakeQueryContext(context);
  const TokenizedQuery tokens = tokenizer_->Tokenize(text, true, static_cast<int32_t>(cursor));
  const lumo_shared::geom::Camera* camera = request.has_camera() ? &request.camera() : nullptr;

  std::vector<std::unique_ptr<SuggestResultIterator>> children;
  if (cached_places_ != nullptr) {
    std::unique_ptr<CameraViewport> scorer = ViewportScorer(camera);
    ZUD_ASSIGN_OR_RETURN(std::unique_ptr<std::vector<SearchHit>> hits,
                         cached_places_->SuggestPlaces(tokens, scorer.get()));
    // A null hit list is turned into an empty one, so the cached child is present whenever there
    // is a cached places source.
    children.push_back(MakeCachedSuggestIterator(
        NewCachedWriter(), hits != nullptr ? ToCachedHits(*hits) : std::vector<CachedHit>(),
        query_context.language, query_context.region, debug != nullptr));
  }
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<AddressInterpreter> interpreter,
                       Interpreter(tokens, query_context));
  const S2LatLngRect surroundings = Surroundings(context);
  std::vector<std::unique_ptr<QueryNode>> nodes;
  const std::vector<CandidateBoost> boosts = BoostList(surroundings, camera, &nodes);
  // Selection per group happens only when a debug request asks for it; ExecuteQuery passes false
  // at this point.
  const bool per_group = debug != nullptr && debug->candidates_per_group();
  const std::vector<uint64_t> candidates = SelectCandidates(*interpreter, boosts, per_group);
  std::unique_ptr<ViewportRanker> ranker = ranker_factory_->ForSuggest(request, surroundings);
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ScoredInterpretationIterator> found,
                       ExecuteInterpretations(*interpreter, true, ranker.get(),
                                              duplicate_filter_.get(), candidates));
  children.push_back(MakeIndexSuggestIterator(
      std::make_unique<ResultWriter>(feature_store_.get(), FeatureFormatter::Create()),
      std::move(found), query_context.language, query_context.region, debug != nullptr));
  ConcatResultIterator<SuggestResultSlot> all(std::move(children));
  return result_writer_factory_->FillSuggestions(request, kMaxSuggestions, all, response, debug);
}

// Tries the place id in the index, then in the cached places, and turns to the query text only if
// the id did not settle the request. An id that does not parse fails the request even when a query
// is present.
Status OfflineSearcher::GetPlaceDetails(const RequestContext& context,
                                        const zud::VelkinPlaceDetailsRequestProto& request,
                                        zud::VelkinPlaceDetailsResponseProto* response) {
  ZUD_ASSIGN_OR_RETURN(const auto id, ParseFeatureIdPair(request.place_id()));
  const uint64_t fingerprint = id.second;
  const QueryContext query_context = MakeQueryContext(context);
  bool found = false;
  // A zero fingerprint skips both lookups and leaves `found` false, so the query decides.
  if (fingerprint != 0) {
    uint64_t document = 0;
    ZUD_RETURN_IF_ERROR(
        FindFeatureByFingerprint(term_source_.get(), feature_store_.get(), fingerprint, &document));
    // Document 0 means that the index has no such feature.
    if (document != 0) {
      zud::VelkinPlaceProto place;
      ResultWriter writer(feature_store_.get(), FeatureFormatter::Create());
      // The writer fills a local place, so the response is touched only when it reports success.
      // If it reports false, the query below still gets its turn.
      ZUD_ASSIGN_OR_RETURN(found, writer.WritePlaceDetails(document, query_context.language,
                                                           query_context.region, &place));
      if (found) *response->mutable_place() = place;
    } else {
      if (cached_places_ != nullptr) {
        ZUD_ASSIGN_OR_RETURN(std::unique_ptr<SearchHit> hit,
                             cached_places_->LookupPlace(fingerprint));
        if (hit != nullptr) {
          ZUD_RETURN_IF_ERROR(
              NewCachedWriter()->WritePlaceDetails(ToCachedHit(*hit), response->mutable_place()));
        }
      }
      // Kept as it always was: an unknown fingerprint ends the search here, found or not.
      found = true;
    }
  }
  // Reached with `found` false for a zero fingerprint or for an indexed feature that could not be
  // written. Without a query the answer is then OK with no place set.
  if (found || !request.has_query()) return Status();

  zud::VelkinPlaceProto place;
  if (ParseCoordinateQuery(request.query(), *cameras_, nullptr, &place)) {
    *response->mutable_place() = place;
    return Status();
  }
  // The fallback is an ordinary search built from the query and camera of this request, so it goes
  // through the same cached places, candidates and ranking as Search.
  zud::VelkinSearchRequestProto search;
  search.set_query(request.query());
  if (request.has_camera()) *search.mutable_camera() = request.camera();
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<SearchResultIterator> results,
                       RetrieveResults(query_context, search, nullptr));
  if (results->Done()) return Status();
  return result_writer_factory_->FillPlaceDetails(*results, FeatureIdText(fingerprint), response);
}

// Needs neither the index nor the cached places: the place is built from the given coordinates,
// and the status is always OK.
Status OfflineSearcher::GetLocationDetails(const RequestContext& /*context*/,
                                           const zud::VelkinLocationDetailsRequestProto& request,
                                           zud::VelkinLocationDetailsResponseProto* response) {
  BuildCoordinatePlace(*cameras_, request.has_camera() ? &request.camera() : nullptr,
                       response->mutable_place(), request.location().lat_degrees(),
                       request.location().lng_degrees());
  return Status();
}

// Tries the feature id first and the search query second. In contrast to GetPlaceDetails, a
// fingerprint that neither the index nor the cached places know does not end the request but falls
// through to the query.
Status OfflineSearcher::ResolveWaypoints(const RequestContext& context,
                                         const WaypointRequestProto& request,
                                         WaypointResponseProto* response) {
  const QueryContext query_context = MakeQueryContext(context);
  if (request.has_feature_id()) {
    ZUD_ASSIGN_OR_RETURN(const auto id, ParseFeatureIdPair(request.feature_id()));
    uint64_t document = 0;
    ZUD_RETURN_IF_ERROR(
        FindFeatureByFingerprint(term_source_.get(), feature_store_.get(), id.second, &document));
    if (document != 0) {
      WaypointPlace place;
      ResultWriter writer(feature_store_.get(), FeatureFormatter::Create());
      ZUD_ASSIGN_OR_RETURN(const bool written,
                           writer.WriteWaypointForFeature(document, query_context.language,
                                                          query_context.region, &place));
      // An indexed feature that cannot be written as a waypoint also falls through to the query.
      if (written) {
        *response->add_places() = place;
        return Status();
      }
    } else if (cached_places_ != nullptr) {
      // The cached places are asked only when the index does not have the feature. A hit here ends
      // the request with the writer's status.
      ZUD_ASSIGN_OR_RETURN(std::unique_ptr<SearchHit> hit, cached_places_->LookupPlace(id.second));
      if (hit != nullptr) {
        WaypointResultRecord record;
        Status written = NewCachedWriter()->WriteWaypointPlace(
            ToCachedHit(*hit), query_context.language, query_context.region, &record);
        *response->add_places() = record.place;
        return written;
      }
    }
  }
  // With no query left to try this is a failure, whereas a query that finds nothing returns OK
  // further down.
  if (!request.has_search_query()) return Status(kCodeFailure, 0);

  zud::VelkinPlaceProto place;
  if (ParseCoordinateQuery(request.search_query().query(), *cameras_, nullptr, &place)) {
    // Only the title and the position of a coordinate place are carried over to the waypoint.
    WaypointPlace* waypoint = response->add_places();
    waypoint->set_title(place.title());
    waypoint->mutable_lat_lng()->set_lat_degrees(place.location().lat_degrees());
    waypoint->mutable_lat_lng()->set_lng_degrees(place.location().lng_degrees());
    return Status();
  }
  zud::VelkinSearchRequestProto search;
  search.set_query(request.search_query().query());
  if (request.search_query().has_camera()) *search.mutable_camera() = request.search_query().camera();
  // The `true` has no effect on the result, since ExecuteQuery leaves that parameter unnamed and
  // unread.
  ZUD_ASSIGN_OR_RETURN(QueryResults found, ExecuteQuery(query_context, search, true, nullptr));
  std::vector<std::unique_ptr<WaypointResultIterator>> children;
  if (found.first != nullptr) {
    children.push_back(MakeCachedWaypointIterator(NewCachedWriter(), ToCachedHits(*found.first),
                                                  query_context.language, query_context.region));
  }
  if (found.second != nullptr) {
    children.push_back(MakeIndexWaypointIterator(
        std::make_unique<ResultWriter>(feature_store_.get(), FeatureFormatter::Create()),
        std::move(found.second), query_context.language, query_context.region));
  }
  ConcatResultIterator<WaypointResultSlot> all(std::move(children));
  if (all.Done()) return Status();
  // A request that named a feature gets at most one waypoint and passes the id text on to the
  // filler; a plain query gets up to kMaxWaypoints. The id is parsed again because the first
  // result is local to the block above.
  if (request.has_feature_id()) {
    ZUD_ASSIGN_OR_RETURN(const auto id, ParseFeatureIdPair(request.feature_id()));
    return result_writer_factory_->FillWaypoints(1, all, FeatureIdText(id.second), response);
  }
  return result_writer_factory_->FillWaypoints(kMaxWaypoints, all, "", response);
}

}  // namespace zud
