// Restrict nodes for the searcher from term-source answers: the documents of one feature
// fingerprint ("fprint") and the spherical cells of a viewport ("s2").
#ifndef ZUD_OFFLINE_SEARCH_QUERY_RESTRICT_HELPERS_H_
#define ZUD_OFFLINE_SEARCH_QUERY_RESTRICT_HELPERS_H_

#include <memory>
#include <string>
#include <vector>

#include "offline/search/query/restrict_node.h"
#include "offline/search/query/term_lookup_cache.h"
#include "util/status.h"

namespace zud {

// Looks `fingerprint` (lower-case hexadecimal) up under "fprint". No answer leaves `*slot` as
// it was (the caller must test it); one "fprint" node replaces `*slot`. A failing source or
// any other answer (another name, several pairs) is Status(kCodeFailure, 0).
Status BuildFingerprintRestrict(TermSource* source, const std::string& fingerprint,
                                std::unique_ptr<RestrictNode>* slot);

// Moves the nodes of the leading "s2" pairs of `answer` to the end of `nodes`; the first pair
// of another name stops the walk with Status(kCodeFailure, 0), leaving it and the rest in
// place.
Status CollectS2Restricts(TermAnswer* answer, std::vector<std::unique_ptr<RestrictNode>>* nodes);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_QUERY_RESTRICT_HELPERS_H_
