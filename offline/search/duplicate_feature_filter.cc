/*
 * Thins out the scored interpretations of one query in four steps: it drops postal-code
 * mismatches, sorts the rest into groups by flag and fingerprint, merges equal signatures within a
 * group, and picks what the group keeps. The candidate map is both input and output: filtered
 * kinds are copied into the groups, erased, and the chosen ones put back group by group.
 * Fingerprints are shared between the steps through a cache that lives for one call. Ties are
 * settled by map and signature order, so changing a key type or its field order can change the
 * result.
 */
#include "offline/search/duplicate_feature_filter.h"

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "offline/search/index/feature.h"

namespace zud {
namespace {

// Feature types are tested for membership in these families, not for equality; the tests use type
// 0xB12 as a member of 0xB1.
constexpr uint32_t kPostalCodeFamily = 0xB1;
constexpr uint32_t kStreetFamily = 0x11;

using Candidate = std::pair<const QueryInterpretation*, double>;

// Interpretation kinds 1 to 5 are the ones the grammar makes; others pass the filter unchanged.
bool IsFilteredKind(InterpretationKind kind) { return kind >= kPlain && kind <= kOnStreet; }

// The flag of the term at `index`, false for an index outside the reading.
bool TermIsDirect(const QueryInterpretation& interpretation, uint32_t index) {
  // The size check comes first, so an index past the last term counts as not direct and is never
  // used to read the list.
  return index < interpretation.terms.size() && interpretation.terms[index].IsDirect();
}

StatusOr<std::shared_ptr<const Feature>> Fetch(FeatureStore* store, uint64_t key) {
  return store->GetFeature(key);
}

// Group keys: (flag, fingerprint), flag false first.
using GroupKey = std::pair<bool, uint64_t>;

// (kind, head fingerprint, fingerprints of every term's document), in this order.
using Signature = std::tuple<int32_t, uint64_t, std::set<uint64_t>>;

}  // namespace

StatusOr<uint64_t> FingerprintCache::Get(uint64_t key) {
  auto it = fingerprints_.find(key);
  if (it != fingerprints_.end()) return it->second;
  // A failed fetch returns from here, before anything is stored, so a later call with the same key
  // asks the store again.
  ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature, store_->GetFeature(key));
  fingerprints_.emplace(key, feature->Fingerprint());
  return feature->Fingerprint();
}

DuplicateFeatureFilter::DuplicateFeatureFilter(FeatureStore* store,
                                               const ShardPriorityMap* priorities,
                                               ParseCandidateOrder parse_less)
    : store_(store), priorities_(priorities), parse_less_(std::move(parse_less)) {}

// The shard number is the top 16 bits of the key: (1 << 48) | 2 belongs to shard 1. A shard
// missing from the map gets 0, the lowest priority.
uint64_t DuplicateFeatureFilter::PriorityOf(uint64_t key) const {
  auto it = priorities_->find(static_cast<uint16_t>(key >> 48));
  return it == priorities_->end() ? 0 : it->second;
}

Status DuplicateFeatureFilter::Filter(bool suggest, CandidateMap* candidates) const {
  FingerprintCache fingerprints(store_);

  // 1. A high-precision postal code after a document term must belong to a postal feature.
  for (auto it = candidates->begin(); it != candidates->end();) {
    const QueryInterpretation& interpretation = *it->first;
    const TermMatchList& terms = interpretation.terms;
    bool drop = false;
    if (IsFilteredKind(interpretation.kind)) {
      // Starts at 1 because each postal term is judged by the term just before it.
      for (size_t i = 1; i < terms.size(); ++i) {
        if (terms[i].kind != kHighPrecisionPostalCodeTerm || !terms[i - 1].HasDocs()) continue;
        ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature,
                             Fetch(store_, terms[i - 1].docs()));
        drop = !IsFeatureTypeInFamily(feature->Type(), kPostalCodeFamily);
        break;  // only the first such pair counts
      }
    }
    // Erasing from a map invalidates the iterator to the erased entry, so the loop goes on from
    // the one erase returns.
    it = drop ? candidates->erase(it) : std::next(it);
  }

  // 2. Grouping by (flag, fingerprint), in map order.
  std::map<GroupKey, std::vector<Candidate>> groups;
  for (const auto& [record, score] : *candidates) {
    const QueryInterpretation& interpretation = *record;
    if (!IsFilteredKind(interpretation.kind)) continue;
    const uint64_t head = interpretation.HeadDocId();
    GroupKey key;
    switch (interpretation.kind) {
      case kPlain:
      // These kinds need the feature's type for the flag, so the whole feature is fetched;
      // recording its fingerprint saves step 3 a second fetch.
      case kRelatedNumber: {
        ZUD_ASSIGN_OR_RETURN(std::shared_ptr<const Feature> feature, Fetch(store_, head));
        key = {IsFeatureTypeInFamily(feature->Type(), kStreetFamily), feature->Fingerprint()};
        fingerprints.Record(head, feature->Fingerprint());
        break;
      }
      case kNumberOnStreet: {
        ZUD_ASSIGN_OR_RETURN(uint64_t fingerprint, fingerprints.Get(head));
        key = {TermIsDirect(interpretation, interpretation.regexp_street_term), fingerprint};
        break;
      }
      case kHouseNumberRange: {
        // Groups by the street of the parse instead of the head document, so readings with
        // different heads compete when they name the same street.
        ZUD_ASSIGN_OR_RETURN(uint64_t fingerprint,
                             fingerprints.Get(interpretation.candidate.street_doc_id));
        key = {true, fingerprint};
        break;
      }
      default: {  // kOnStreet
        // Both conditions are needed to group by the street document. Otherwise the head is used,
        // and readings with different heads stay in separate groups.
        const bool postal = TermIsDirect(interpretation, interpretation.anchor_term) &&
                            interpretation.street_doc_id != 0;
        ZUD_ASSIGN_OR_RETURN(uint64_t fingerprint,
                             fingerprints.Get(postal ? interpretation.street_doc_id : head));
        key = {true, fingerprint};
        break;
      }
    }
    groups[key].emplace_back(record, score);
  }
  // Runs once grouping has succeeded for each candidate. If a fetch fails while grouping, the
  // function has already returned and these entries are still in the map.
  for (auto it = candidates->begin(); it != candidates->end();) {
    it = IsFilteredKind(it->first->kind) ? candidates->erase(it) : std::next(it);
  }

  for (const auto& [key, members] : groups) {
    // 3. Collapse interpretations with equal signatures.
    std::map<Signature, Candidate> held;
    for (const Candidate& candidate : members) {
      const QueryInterpretation& interpretation = *candidate.first;
      const uint64_t head = interpretation.HeadDocId();
      // The head's fingerprint through the cache: grouping fetched most heads already, and a
      // feature read twice gives the same fingerprint.
      ZUD_ASSIGN_OR_RETURN(const uint64_t head_fingerprint, fingerprints.Get(head));
      // A set of fingerprints ignores the order of terms and repeated documents, and copies of a
      // feature in two shards count as one.
      std::set<uint64_t> documents;
      for (const TermMatch& term : interpretation.terms) {
        if (!term.HasDocs()) continue;
        ZUD_ASSIGN_OR_RETURN(uint64_t fingerprint, fingerprints.Get(term.docs()));
        documents.insert(fingerprint);
      }
      Signature signature{static_cast<int32_t>(interpretation.kind),
                          head_fingerprint, std::move(documents)};
      auto [slot, inserted] = held.emplace(std::move(signature), candidate);
      if (inserted) continue;
      Candidate& representative = slot->second;
      const uint64_t priority = PriorityOf(head);
      const uint64_t held_priority = PriorityOf(representative.first->HeadDocId());
      // Priority is compared before score: a copy from a shard of priority 9 with score 0.1
      // replaces one of priority 7 with score 0.9. When both are equal the earlier candidate
      // stays.
      if (priority > held_priority ||
          (priority == held_priority && candidate.second > representative.second)) {
        representative = candidate;
      }
    }
    std::vector<Candidate> survivors;
    survivors.reserve(held.size());
    for (const auto& [signature, candidate] : held) survivors.push_back(candidate);

    // 4. Choice within the group.
    std::vector<Candidate> kept;
    if (!key.first) {
      // A group is created by adding a member, so there is at least one survivor and front() is
      // valid. The strict comparison below keeps the first of equal scores in signature order.
      const Candidate* best = &survivors.front();
      for (const Candidate& s : survivors) {
        if (s.second > best->second) best = &s;
      }
      kept.push_back(*best);
    } else {
      const Candidate* best = &survivors.front();
      std::vector<Candidate> on_street;
      for (const Candidate& s : survivors) {
        const QueryInterpretation& a = *s.first;
        if (a.kind == kOnStreet) on_street.push_back(s);
        if (&s == best) continue;
        const QueryInterpretation& b = *best->first;
        bool replace;
        // The higher kind number wins whatever the scores; parse order and score count only
        // between equal kinds.
        if (static_cast<int32_t>(a.kind) != static_cast<int32_t>(b.kind)) {
          replace = static_cast<int32_t>(a.kind) > static_cast<int32_t>(b.kind);
        } else if (a.kind == kHouseNumberRange) {
          // The order is asked both ways, because two parses may rank equal; only then does the
          // score decide.
          if (parse_less_(a.candidate, b.candidate)) {
            replace = true;
          } else if (parse_less_(b.candidate, a.candidate)) {
            replace = false;
          } else {
            replace = s.second > best->second;
          }
        } else {
          replace = s.second > best->second;
        }
        if (replace) best = &s;
      }
      // Suggest mode keeps on-street readings only and drops the group's other kinds, even a
      // better scored one. Sorting by falling score first means that the reading kept for each
      // head fingerprint is its best.
      if (suggest && !on_street.empty()) {
        std::stable_sort(on_street.begin(), on_street.end(),
                         [](const Candidate& a, const Candidate& b) { return a.second > b.second; });
        std::set<uint64_t> heads;
        for (const Candidate& s : on_street) {
          ZUD_ASSIGN_OR_RETURN(uint64_t fingerprint, fingerprints.Get(s.first->HeadDocId()));
          if (heads.insert(fingerprint).second) kept.push_back(s);
        }
      } else {
        kept.push_back(*best);
      }
    }
    // Emplace cannot meet an existing entry: filtered kinds were erased above, and each record
    // belongs to one group.
    for (const Candidate& c : kept) candidates->emplace(c.first, c.second);
  }
  return Status();
}

}  // namespace zud
