/*
 * Answers term lookups from a nested map that Add fills. The three lookup methods count the call,
 * stop if `fail` is set, and otherwise leave the work to Answer, which appends to the caller's
 * result. Tests can change `fail` between lookups to switch the outcome.
 */
#include "offline/search/query/testing/table_term_source.h"

#include <memory>
#include <set>
#include <utility>

namespace zud {

void TableTermSource::Add(const std::string& field, const std::string& word, PayloadDoc doc) {
  table_[field][word].emplace(doc.doc, std::move(doc));
}

void TableTermSource::Answer(const std::string& text, bool prefix,
                             const std::vector<std::string>& names, TermAnswer* out) const {
  // The set drops repeated names and puts the fields in name order.
  const std::set<std::string> asked(names.begin(), names.end());
  for (const std::string& field : asked) {
    auto words = table_.find(field);
    if (words == table_.end()) continue;
    // Keyed by document, which gives VectorRestrictNode the ascending, repeat-free list it
    // requires. When several words hold a document, insert keeps the payload of the word that
    // sorts first.
    std::map<uint64_t, PayloadDoc> docs;
    for (const auto& [word, postings] : words->second) {
      // A prefix hit must be strictly longer than the text: "main" as a prefix finds "mains" but
      // not "main" itself.
      const bool hit = prefix ? word.size() > text.size() && word.compare(0, text.size(), text) == 0
                              : word == text;
      if (hit) docs.insert(postings.begin(), postings.end());
    }
    // A field without hits adds no node, rather than an empty one.
    if (docs.empty()) continue;
    std::vector<PayloadDoc> list;
    for (const auto& entry : docs) list.push_back(entry.second);
    out->emplace_back(field, std::make_unique<VectorRestrictNode>(
                                 std::move(list), field + ":" + text + (prefix ? "*" : "")));
  }
}

bool TableTermSource::LookupExact(const std::string& text, const std::vector<std::string>& names,
                                  TermAnswer* out) {
  ++calls;
  if (fail) return false;
  Answer(text, false, names, out);
  return true;
}

bool TableTermSource::LookupPrefix(const std::string& prefix,
                                   const std::vector<std::string>& names, TermAnswer* out) {
  ++calls;
  if (fail) return false;
  Answer(prefix, true, names, out);
  return true;
}

bool TableTermSource::LookupExactAndPrefix(const std::string& text, const std::string& prefix,
                                           const std::vector<std::string>& names,
                                           TermAnswer* exact, TermAnswer* prefixed) {
  // The combined lookup counts as one call, although it fills two answers. A failed lookup is
  // counted too and leaves both untouched.
  ++calls;
  if (fail) return false;
  Answer(text, false, names, exact);
  Answer(prefix, true, names, prefixed);
  return true;
}

}  // namespace zud
