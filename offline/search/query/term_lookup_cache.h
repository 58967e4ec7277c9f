// TermSource, the index's answer to "which documents carry this text under these field
// names", and TermLookupCache, the per-query cache between the grammar's terminals and it.
//
// The cache asks the source at most once per (text, mode) for all defined field names at
// once and hands out copies of the cached restrict nodes, which keep their own positions.
// One cache serves one query on one thread; the source must outlive it.
#ifndef ZUD_OFFLINE_SEARCH_QUERY_TERM_LOOKUP_CACHE_H_
#define ZUD_OFFLINE_SEARCH_QUERY_TERM_LOOKUP_CACHE_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "offline/search/query/restrict_node.h"
#include "util/statusor.h"

namespace zud {

// (field name, restrict node) pairs; a name may occur several times or not at all.
using TermAnswer = std::vector<std::pair<std::string, std::unique_ptr<RestrictNode>>>;

class TermSource {
 public:
  virtual ~TermSource() = default;
  // Each answers for every name of `names` at once and returns false on failure.
  virtual bool LookupExact(const std::string& text, const std::vector<std::string>& names,
                           TermAnswer* out) = 0;
  virtual bool LookupPrefix(const std::string& prefix, const std::vector<std::string>& names,
                            TermAnswer* out) = 0;
  virtual bool LookupExactAndPrefix(const std::string& text, const std::string& prefix,
                                    const std::vector<std::string>& names, TermAnswer* exact,
                                    TermAnswer* prefixed) = 0;
};

class TermLookupCache {
 public:
  explicit TermLookupCache(TermSource* source) : source_(source) {}
  virtual ~TermLookupCache() = default;

  // Adds a field name; a new name clears both caches (their answers lack it).
  virtual void Define(const std::string& name);
  // A copy of the node of `text` under `name` (exact or prefix), null when none. Fails with
  // Status(kCodeFailure, 0) for an undefined name or a failing source (nothing is cached).
  virtual StatusOr<std::unique_ptr<RestrictNode>> Lookup(const std::string& name,
                                                         const std::string& text, bool prefix);
  // The exact node of `text` and the prefix node of `prefix` under `name`, each possibly null
  // (an undefined name finds nothing). A failing source fails the call; what was already
  // cached stays.
  virtual StatusOr<std::pair<std::unique_ptr<RestrictNode>, std::unique_ptr<RestrictNode>>>
  LookupBoth(const std::string& name, const std::string& text, const std::string& prefix);

  // Drops every cached answer (and with it every node the cache holds); the defined names
  // stay. A cache kept with its grammar for many queries starts each query this way.
  void Clear();

  const std::vector<std::string>& names() const { return name_list_; }

 private:
  using NameMap = std::map<std::string, std::unique_ptr<RestrictNode>>;
  using Cache = std::map<std::string, NameMap>;

  // Groups the answer by name, a later node replacing an earlier one; keeps an existing entry.
  static const NameMap& Insert(const std::string& text, TermAnswer answer, Cache* cache);
  static std::unique_ptr<RestrictNode> Find(const NameMap& entry, const std::string& name);

  TermSource* source_;
  std::set<std::string> name_set_;
  std::vector<std::string> name_list_;
  Cache exact_;
  Cache prefix_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_TERM_LOOKUP_CACHE_H_
