/*
 * Hands each lookup to the index with a local output and turns the iterators found into query
 * nodes only once the index has reported success, so a failed call leaves the caller's answers as
 * they were. Append does this for all three lookups, moving names and iterators out of that local
 * output.
 */
#include "offline/search/query/index_term_source.h"

#include <memory>
#include <utility>

#include "offline/search/query/posting_query_node.h"

namespace zud {
namespace {

void Append(IndexLookupOutput* found, TermAnswer* out) {
  for (auto& [name, iterator] : *found) {
    // A pair without an iterator is dropped, because PostingQueryNode reads its iterator as soon
    // as it is constructed.
    if (iterator == nullptr) continue;
    out->emplace_back(std::move(name), std::make_unique<PostingQueryNode>(std::move(iterator)));
  }
}

}  // namespace

bool IndexTermSource::LookupExact(const std::string& text, const std::vector<std::string>& names,
                                  TermAnswer* out) {
  if (names.empty()) return true;
  IndexLookupOutput found;
  if (!index_->LookupExact(text, names, &found)) return false;
  Append(&found, out);
  return true;
}

bool IndexTermSource::LookupPrefix(const std::string& prefix,
                                   const std::vector<std::string>& names, TermAnswer* out) {
  if (names.empty()) return true;
  IndexLookupOutput found;
  if (!index_->LookupPrefix(prefix, names, &found)) return false;
  Append(&found, out);
  return true;
}

bool IndexTermSource::LookupExactAndPrefix(const std::string& text, const std::string& prefix,
                                           const std::vector<std::string>& names,
                                           TermAnswer* exact, TermAnswer* prefixed) {
  if (names.empty()) return true;
  IndexLookupOutput found_exact;
  IndexLookupOutput found_prefix;
  if (!index_->LookupExactAndPrefix(text, prefix, names, &found_exact, &found_prefix)) {
    return false;
  }
  // One index call fills both outputs, so a failure on either form leaves both answers unchanged.
  Append(&found_exact, exact);
  Append(&found_prefix, prefixed);
  return true;
}

}  // namespace zud
