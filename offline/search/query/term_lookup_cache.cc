/*
 * Answers term lookups from two maps, one for exact texts and one for prefixes, and asks the
 * source only on a miss. Every question carries all defined names, so one stored entry serves
 * later lookups of the same text under any of them. Names should therefore be defined before
 * lookups start, since a new one empties both maps.
 */
#include "offline/search/query/term_lookup_cache.h"

namespace zud {

void TermLookupCache::Define(const std::string& name) {
  if (!name_set_.insert(name).second) return;
  // Stored answers were asked without the new name; if kept, they would report it as having no
  // documents.
  exact_.clear();
  prefix_.clear();
  name_list_.push_back(name);
}

void TermLookupCache::Clear() {
  exact_.clear();
  prefix_.clear();
}

StatusOr<std::unique_ptr<RestrictNode>> TermLookupCache::Lookup(const std::string& name,
                                                                const std::string& text,
                                                                bool prefix) {
  // Checked before the cache, because Find returns null for an unknown name just as for a text
  // without documents.
  if (name_set_.count(name) == 0) return Status(kCodeFailure, 0);
  Cache* cache = prefix ? &prefix_ : &exact_;
  auto found = cache->find(text);
  if (found != cache->end()) return Find(found->second, name);
  TermAnswer answer;
  const bool ok = prefix ? source_->LookupPrefix(text, name_list_, &answer)
                         : source_->LookupExact(text, name_list_, &answer);
  if (!ok) return Status(kCodeFailure, 0);
  return Find(Insert(text, std::move(answer), cache), name);
}

// Asks only for what is missing: with "main" cached as exact but "mai" not as prefix, just
// LookupPrefix runs. When both are missing, a single combined call fetches them, and neither is
// stored if it fails.
StatusOr<std::pair<std::unique_ptr<RestrictNode>, std::unique_ptr<RestrictNode>>>
TermLookupCache::LookupBoth(const std::string& name, const std::string& text,
                            const std::string& prefix) {
  auto exact_entry = exact_.find(text);
  auto prefix_entry = prefix_.find(prefix);
  const bool have_exact = exact_entry != exact_.end();
  const bool have_prefix = prefix_entry != prefix_.end();
  // These pointers stay valid across the inserts below, since std::map does not move its elements.
  const NameMap* exact_map = have_exact ? &exact_entry->second : nullptr;
  const NameMap* prefix_map = have_prefix ? &prefix_entry->second : nullptr;
  if (have_exact && !have_prefix) {
    TermAnswer answer;
    if (!source_->LookupPrefix(prefix, name_list_, &answer)) return Status(kCodeFailure, 0);
    prefix_map = &Insert(prefix, std::move(answer), &prefix_);
  } else if (!have_exact && have_prefix) {
    TermAnswer answer;
    if (!source_->LookupExact(text, name_list_, &answer)) return Status(kCodeFailure, 0);
    exact_map = &Insert(text, std::move(answer), &exact_);
  } else if (!have_exact && !have_prefix) {
    TermAnswer exact_answer;
    TermAnswer prefix_answer;
    if (!source_->LookupExactAndPrefix(text, prefix, name_list_, &exact_answer, &prefix_answer)) {
      return Status(kCodeFailure, 0);
    }
    exact_map = &Insert(text, std::move(exact_answer), &exact_);
    prefix_map = &Insert(prefix, std::move(prefix_answer), &prefix_);
  }
  return std::make_pair(Find(*exact_map, name), Find(*prefix_map, name));
}

const TermLookupCache::NameMap& TermLookupCache::Insert(const std::string& text,
                                                        TermAnswer answer, Cache* cache) {
  // An empty answer is stored as an empty entry, so a text without documents is not asked again.
  NameMap entry;
  for (auto& [name, node] : answer) entry[name] = std::move(node);
  return cache->emplace(text, std::move(entry)).first->second;
}

std::unique_ptr<RestrictNode> TermLookupCache::Find(const NameMap& entry,
                                                    const std::string& name) {
  auto found = entry.find(name);
  if (found == entry.end() || found->second == nullptr) return nullptr;
  // Callers own the copy; the cached node itself stays in the map for the next lookup.
  return found->second->Copy();
}

}  // namespace zud
