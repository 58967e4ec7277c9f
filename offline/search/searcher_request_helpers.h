// Small steps every search request takes: the language and region of the request, the
// textual feature id of place-details and waypoint requests, and the document of a feature
// found from its fingerprint through the index's "fprint" bucket terms.
//
// Stateless functions; safe on any thread as long as the source and store are.
#ifndef ZUD_OFFLINE_SEARCH_SEARCHER_REQUEST_HELPERS_H_
#define ZUD_OFFLINE_SEARCH_SEARCHER_REQUEST_HELPERS_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/index/feature_store.h"
#include "offline/search/query/term_lookup_cache.h"
#include "proto/client/offline_api_protos.pb.h"
#include "util/statusor.h"

namespace zud {

// The language and region of one request. Lives for the request only.
struct QueryContext {
  std::string language;
  std::string region;
  const lumo_zud_offline::common::RequestContext* request_context = nullptr;  // borrowed
};

// Splits the request's locale text into language and region; a locale that cannot be split
// (absent, empty, not a language tag) gives "en" and "".
QueryContext MakeQueryContext(const lumo_zud_offline::common::RequestContext& context);

// Reads "<number>:<number>", each number decimal, "0x"/"0X" hexadecimal or 0-led octal and
// at most 2^64 - 1. Anything else (no colon, an empty side, blanks, signs, trailing
// characters, an overflowing value) is Status(kCodeFailure, 0).
StatusOr<std::pair<uint64_t, uint64_t>> ParseFeatureIdPair(const std::string& text);

// The number of fingerprint buckets of the index.
constexpr uint64_t kFingerprintBuckets = 2251;

// The "fprint" terms a feature of fingerprint `f` is listed under: the lower-case hexadecimal
// texts of its first bucket (f ^ 0x1f78a4f3d9b2a95c) % 2251 and of the bucket of k * f for the
// first odd k of 3..19 that lands elsewhere; when none does, the hexadecimal text of f alone.
std::vector<std::string> FingerprintBucketTerms(uint64_t f);

// The document of the feature whose fingerprint is `f`, 0 when none is found (or f is 0;
// then the source is not asked). A fingerprint of 2251 or more listed under its own text
// answers that list's first document unchecked, or Status(kCodeFailure, 0) for an empty list.
// Otherwise the documents under both bucket terms are walked in order and the first whose
// feature carries `f` answers. Failures of the source and the store pass unchanged.
Status FindFeatureByFingerprint(TermSource* source, FeatureStore* store, uint64_t f,
                                uint64_t* document);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_SEARCHER_REQUEST_HELPERS_H_
