/*
 * Matches queries against application-supplied places by comparing token sequences, then scores,
 * orders and links the hits. The constructor tokenizes each place into an entry at the same
 * position as the place, and suggestion and search walk the entries and use that shared index to
 * get back to the place. Suggestion matches by prefix and trims the sorted hits; search wants full
 * matches and may stop at the first conclusive one. Search and lookup also attach the index
 * feature of the place's id, while suggestion leaves that link null. Hits point into the owned
 * places, so they must not outlive the source.
 */
#include "offline/search/cached_places_source.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "offline/search/query/index_term_source.h"
#include "offline/search/searcher_request_helpers.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::CachedPlaceProto;
using ::lumo_zud_offline::search::CachedPlacesProto;

constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kEarthRadiusMeters = 6371010.0;

// Cached places carry degrees, while the geometry calls here work in radians.
S2LatLng PlacePoint(const CachedPlaceProto& place) {
  return S2LatLng::FromRadians(place.latitude() * kRadiansPerDegree,
                               place.longitude() * kRadiansPerDegree);
}

// The tokens of `lists` read as one sequence against `query`: equal normalised texts, and in
// prefix mode the last query token may begin its sequence token. Exact mode needs equal counts.
bool MatchTokenSequence(const TokenList& query, std::initializer_list<const TokenList*> lists,
                        bool prefix) {
  std::vector<const QueryToken*> sequence;
  for (const TokenList* list : lists) {
    for (const QueryToken& token : list->tokens) sequence.push_back(&token);
  }
  const size_t n = query.tokens.size();
  // In prefix mode an empty query would pass this check and match everything, which is why the
  // public callers return early when there are no tokens.
  if (n > sequence.size() || (!prefix && n != sequence.size())) return false;
  for (size_t j = 0; j < n; ++j) {
    const std::string& want = query.tokens[j].text;
    const std::string& have = sequence[j]->text;
    if (want == have) continue;
    // Only the last query token may be incomplete: against "main street", the tokens "main", "st"
    // match in prefix mode, but "ma", "street" do not.
    if (prefix && j + 1 == n && have.starts_with(want)) continue;
    return false;
  }
  return true;
}

int32_t ByteLength(const std::string& text) { return static_cast<int32_t>(text.size()); }

}  // namespace

bool IsDefinitiveHit(const CachedPlaceProto& place) {
  // The unsigned cast shuts out negative kinds: -1 becomes 4294967295, which is not <= 1.
  return place.has_kind() && static_cast<uint32_t>(place.kind()) <= 1;
}

bool SearchHitLess(const SearchHit& a, const SearchHit& b) {
  const bool a_definitive = IsDefinitiveHit(*a.place);
  const bool b_definitive = IsDefinitiveHit(*b.place);
  if (a_definitive != b_definitive) return a_definitive;
  if (a.place->has_kind() != b.place->has_kind()) return a.place->has_kind();
  return a.score > b.score;
}

S2LatLng CachedPlaceFeature::Location() const { return PlacePoint(*place_); }

S2LatLngRect CachedPlaceFeature::Viewport() const {
  return S2LatLngRect::FromPoint(PlacePoint(*place_));
}

std::string CachedPlaceFeature::IdString() const {
  char text[32];
  // The longest result is 6 characters of prefix, 16 hexadecimal digits and the terminator, 23
  // bytes in all, so it fits the buffer.
  std::snprintf(text, sizeof(text), "0x0:0x%" PRIx64, place_->id());
  return text;
}

StatusOr<std::vector<NameHit>> CachedPlaceFeature::MatchNames(const NameQuery&) const {
  return Status(kCodeFailure, 0);
}

CachedPlacesSource::CachedPlacesSource(std::unique_ptr<CachedPlacesProto> places,
                                       const QueryTokenizer* tokenizer,
                                       const MultiShardIndex* index, FeatureStore* store)
    : places_(places != nullptr ? std::move(places) : std::make_unique<CachedPlacesProto>()),
      tokenizer_(tokenizer),
      index_(index),
      store_(store) {
  entries_.reserve(places_->places_size());
  // Entries are pushed in the order of the places, without skipping one; the later lookups by
  // index depend on this.
  for (const CachedPlaceProto& place : places_->places()) {
    Entry entry;
    entry.name_tokens = tokenizer_->Tokenize(place.name(), false, 0);
    std::string aliases;
    for (int i = 0; i < place.aliases_size(); ++i) {
      // The aliases are joined into one text and so form a single token sequence: an exact match
      // on them has to name them all, in their stored order.
      if (i > 0) aliases += ' ';
      aliases += place.aliases(i);
    }
    if (!aliases.empty()) entry.alias_tokens = tokenizer_->Tokenize(aliases, false, 0);
    entry.has_kind = place.has_kind();
    entries_.push_back(std::move(entry));
  }
}

CachedPlacesSource::~CachedPlacesSource() = default;

bool CachedPlacesSource::MatchEntry(const TokenList& query, const Entry& entry,
                                    bool prefix) const {
  if (!entry.alias_tokens.tokens.empty()) {
    // With aliases present, the aliases alone count only for a place with a kind; otherwise the
    // sequence is the name followed by the aliases. In exact mode the name alone therefore fails
    // here, and SearchPlaces tests that case itself.
    if (entry.has_kind && MatchTokenSequence(query, {&entry.alias_tokens}, prefix)) return true;
    return MatchTokenSequence(query, {&entry.name_tokens, &entry.alias_tokens}, prefix);
  }
  return MatchTokenSequence(query, {&entry.name_tokens}, prefix);
}

double CachedPlacesSource::ScorePlace(const CachedPlaceProto& place,
                                      const CameraViewport* viewport) const {
  double score = 1.0;
  // The adapter is a temporary that borrows `place` for the duration of this call.
  if (viewport != nullptr) score += viewport->Score(CachedPlaceFeature(&place));
  return score;
}

int32_t CachedPlacesSource::SuggestMatchedLength(const TokenList& query, const Entry& entry,
                                                 const std::string& name) const {
  const std::vector<QueryToken>& names = entry.name_tokens.tokens;
  // The query must hold at least one token, or this subtraction wraps around; SuggestPlaces
  // guarantees it.
  const size_t k = query.tokens.size() - 1;
  // A query can have more tokens than the name when it ran on into the aliases. Here, and wherever
  // the query does not line up with the name, the whole name counts as matched.
  if (names.size() < query.tokens.size()) return ByteLength(name);
  for (size_t j = 0; j < k; ++j) {
    if (query.tokens[j].text != names[j].text) return ByteLength(name);
  }
  const QueryToken& name_token = names[k];
  // Token offsets come from tokenizing `name` itself, so they lie inside it.
  const int64_t gap = k == 0 ? 0 : int64_t{name_token.begin} - int64_t{names[k - 1].end};
  // The length is the bytes up to the previous token's end, the gap after it, and the matched part
  // of the current token. With name tokens at bytes 0-4 and 5-11 and a last query token "st" that
  // begins the second one, that is 4 + 1 + 2 = 7.
  const int64_t head = k == 0 ? 0 : int64_t{names[k - 1].end} - int64_t{names[0].begin};
  const std::string normalized =
      tokenizer_->Normalize(name.data() + name_token.begin, name_token.end - name_token.begin);
  const QueryToken& last = query.tokens[k];
  int64_t length = 0;
  if (normalized.starts_with(last.text)) {
    length = head + static_cast<int64_t>(last.text.size()) + gap;
  } else if (last.begin <= last.end && last.end <= query.text.size()) {
    const std::string typed =
        tokenizer_->Normalize(query.text.data() + last.begin, last.end - last.begin);
    if (normalized.starts_with(typed)) length = head + static_cast<int64_t>(typed.size()) + gap;
  }
  // Zero means that neither attempt matched, or that nothing was covered.
  if (length <= 0 || length > INT32_MAX) return ByteLength(name);
  return static_cast<int32_t>(length);
}

StatusOr<std::unique_ptr<std::vector<SearchHit>>> CachedPlacesSource::SuggestPlaces(
    const TokenList& query, const CameraViewport* viewport) {
  auto hits = std::make_unique<std::vector<SearchHit>>();
  if (query.tokens.empty()) return hits;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!MatchEntry(query, entries_[i], true)) continue;
    const CachedPlaceProto& place = places_->places(static_cast<int>(i));
    hits->push_back(SearchHit{&place, ScorePlace(place, viewport),
                              SuggestMatchedLength(query, entries_[i], place.name()), nullptr});
  }
  if (hits->size() > 1) {
    // Stable, so equal hits keep the places' order.
    std::stable_sort(hits->begin(), hits->end(), SearchHitLess);
    // Trimming has to follow the sort, or the places' order rather than their rank would decide
    // which hits survive.
    if (hits->size() > kMaxSuggestions) hits->resize(kMaxSuggestions);
  }
  return hits;
}

StatusOr<std::pair<std::unique_ptr<std::vector<SearchHit>>, bool>>
CachedPlacesSource::SearchPlaces(const TokenList& query, const CameraViewport* viewport) {
  auto hits = std::make_unique<std::vector<SearchHit>>();
  if (query.tokens.empty()) return std::make_pair(std::move(hits), false);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    const bool exact = MatchEntry(query, entry, false);
    // Accepts the name alone even when the place has aliases, but such a hit is not exact: it ends
    // the search only if its kind is definitive.
    if (!exact && !(entry.has_kind && MatchTokenSequence(query, {&entry.name_tokens}, false))) {
      continue;
    }
    const CachedPlaceProto& place = places_->places(static_cast<int>(i));
    const double score = ScorePlace(place, viewport);
    // A link failure on one matching place ends the whole search with that error, dropping hits
    // already collected.
    ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> link, LinkCachedPlaceToIndex(place));
    SearchHit hit{&place, score, ByteLength(place.name()), std::move(link)};
    if (exact || IsDefinitiveHit(place)) {
      // The first conclusive place in stored order wins, and weaker hits found before it are
      // discarded.
      hits->clear();
      hits->push_back(std::move(hit));
      return std::make_pair(std::move(hits), true);
    }
    hits->push_back(std::move(hit));
  }
  // Hits that get this far all have a kind and are not definitive, so the score alone orders them.
  if (hits->size() > 1) std::stable_sort(hits->begin(), hits->end(), SearchHitLess);
  return std::make_pair(std::move(hits), false);
}

StatusOr<std::unique_ptr<SearchHit>> CachedPlacesSource::LookupPlace(uint64_t id) {
  for (const CachedPlaceProto& place : places_->places()) {
    if (place.id() != id) continue;
    ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> link, LinkCachedPlaceToIndex(place));
    // The score 1.0 equals what ScorePlace gives without a viewport.
    return std::make_unique<SearchHit>(
        SearchHit{&place, 1.0, ByteLength(place.name()), std::move(link)});
  }
  return std::unique_ptr<SearchHit>();
}

StatusOr<std::shared_ptr<const Feature>> CachedPlacesSource::LinkCachedPlaceToIndex(
    const CachedPlaceProto& place) {
  if (!place.has_id() || index_ == nullptr || store_ == nullptr) {
    return std::shared_ptr<const Feature>();
  }
  IndexTermSource source(index_);
  uint64_t document = 0;
  ZUD_RETURN_IF_ERROR(FindFeatureByFingerprint(&source, store_, place.id(), &document));
  // Document 0 stands for a fingerprint that was not found, which is a null link and not an error.
  if (document == 0) return std::shared_ptr<const Feature>();
  ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature, store_->GetFeature(document));
  if (feature == nullptr) return std::shared_ptr<const Feature>();
  // GetDistance yields an angle, and its radians times the earth's radius give metres; 50 m is
  // about 0.00000785 radians. The comparison below is strict, so a feature at exactly the limit is
  // not linked.
  const double meters = feature->Location().GetDistance(PlacePoint(place)).radians() *
                        kEarthRadiusMeters;
  if (meters < kLinkDistanceMeters) return feature;
  return std::shared_ptr<const Feature>();
}

}  // namespace zud
