/*
 * Turns term-source answers into restrict nodes by moving them out of the answer to the caller. A
 * pair under an unexpected name is reported as a failure rather than skipped.
 */
#include "offline/search/query/restrict_helpers.h"

#include <utility>

namespace zud {

Status BuildFingerprintRestrict(TermSource* source, const std::string& fingerprint,
                                std::unique_ptr<RestrictNode>* slot) {
  TermAnswer answer;
  if (!source->LookupExact(fingerprint, {"fprint"}, &answer)) return Status(kCodeFailure, 0);
  if (answer.empty()) return Status();
  if (answer.size() != 1 || answer[0].first != "fprint") return Status(kCodeFailure, 0);
  *slot = std::move(answer[0].second);
  return Status();
}

Status CollectS2Restricts(TermAnswer* answer, std::vector<std::unique_ptr<RestrictNode>>* nodes) {
  // An empty answer adds nothing and succeeds.
  for (auto& [name, node] : *answer) {
    if (name != "s2") return Status(kCodeFailure, 0);
    nodes->push_back(std::move(node));
  }
  return Status();
}

}  // namespace zud
