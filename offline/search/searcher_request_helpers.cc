/*
 * Turns request text into typed values and a fingerprint into a document. Parsing works on views
 * of the caller's text and reports each malformed form as the same failure. The fingerprint search
 * goes from the cheapest evidence to the dearest: the fingerprint's own list, then the
 * intersection of its bucket lists, then the stored features themselves.
 */
#include "offline/search/searcher_request_helpers.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "offline/routing/describer/localizer.h"
#include "offline/search/query/query_node.h"
#include "offline/search/query/restrict_helpers.h"

namespace zud {
namespace {

constexpr uint64_t kBucketMask = 0x1f78a4f3d9b2a95cULL;

uint64_t Bucket(uint64_t v) { return (v ^ kBucketMask) % kFingerprintBuckets; }

std::string Hex(uint64_t v) {
  // 64 bits need at most 16 digits and the terminator, 17 characters.
  char text[24];
  std::snprintf(text, sizeof(text), "%" PRIx64, v);
  return text;
}

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Above every base used here, so the digit >= base test refuses it.
  return 99;
}

// One unsigned number taking all of `text`: "0x"/"0X" and hexadecimal digits, a leading 0 and
// octal digits, or decimal digits. Unlike strtoull, blanks and signs are refused and a value
// past 2^64 - 1 fails instead of saturating.
std::optional<uint64_t> ParseUnsigned(std::string_view text) {
  // A lone "0" stays decimal, while "08" turns octal and fails at its 8.
  uint64_t base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.size() >= 2 && text[0] == '0') {
    base = 8;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    const uint64_t digit = static_cast<uint64_t>(DigitValue(c));
    if (digit >= base) return std::nullopt;
    // Tests before multiplying, so value never wraps: after 1844674407370955161 a decimal 5 still
    // fits and a 6 is refused.
    if (value > (UINT64_MAX - digit) / base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

}  // namespace

QueryContext MakeQueryContext(const lumo_zud_offline::common::RequestContext& context) {
  QueryContext query;
  query.request_context = &context;
  if (!NormalizeLanguageCodeForDescriber(context.locale(), &query.language, &query.region)) {
    // Both fields are set again, so nothing a failed split left in them survives.
    query.language = "en";
    query.region.clear();
  }
  return query;
}

StatusOr<std::pair<uint64_t, uint64_t>> ParseFeatureIdPair(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 >= text.size()) {
    return Status(kCodeFailure, 0);
  }
  const std::string_view all(text);
  const std::optional<uint64_t> first = ParseUnsigned(all.substr(0, colon));
  // A second colon ends up in this half and fails there as a non-digit.
  const std::optional<uint64_t> second = ParseUnsigned(all.substr(colon + 1));
  if (!first || !second) return Status(kCodeFailure, 0);
  return std::make_pair(*first, *second);
}

std::vector<std::string> FingerprintBucketTerms(uint64_t f) {
  const uint64_t first = Bucket(f);
  // For f = 2227 the first bucket is 400 and k = 3 gives 336, so the terms are "190" and "150".
  for (uint64_t k = 3; k <= 19; k += 2) {
    const uint64_t second = Bucket(k * f);  // modulo 2^64 by unsigned arithmetic
    if (second != first) return {Hex(first), Hex(second)};
  }
  return {Hex(f)};
}

Status FindFeatureByFingerprint(TermSource* source, FeatureStore* store, uint64_t f,
                                uint64_t* document) {
  *document = 0;
  if (f == 0) return Status();
  // Below 2251 the text of f could be a bucket's term: 400 is "190", the list that 2227 is under.
  if (f >= kFingerprintBuckets) {
    std::unique_ptr<RestrictNode> own;
    ZUD_RETURN_IF_ERROR(BuildFingerprintRestrict(source, Hex(f), &own));
    if (own != nullptr) {
      if (own->done()) return Status(kCodeFailure, 0);
      *document = own->doc();
      return Status();
    }
  }
  QueryNodeList lists;
  for (const std::string& term : FingerprintBucketTerms(f)) {
    std::unique_ptr<RestrictNode> list;
    ZUD_RETURN_IF_ERROR(BuildFingerprintRestrict(source, term, &list));
    // A feature must be in every list, so one absent list settles that there is no match.
    if (list == nullptr) return Status();
    lists.push_back(std::move(list));
  }
  std::unique_ptr<QueryNode> both = MakeAndQueryNode(std::move(lists));
  for (; !both->done(); both->Next()) {
    ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature, store->GetFeature(both->doc()));
    // Different fingerprints can share both buckets, so the stored one decides.
    if (feature != nullptr && feature->Fingerprint() == f) {
      *document = both->doc();
      return Status();
    }
  }
  return Status();
}

}  // namespace zud
