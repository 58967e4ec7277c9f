// OpenTermDictionary: opens the term dictionary of an inverted-index file in the encoding its
// trailing descriptor names. Stateless.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_TERM_DICTIONARY_OPENER_H_
#define ZUD_OFFLINE_SEARCH_INDEX_TERM_DICTIONARY_OPENER_H_

#include <memory>

#include "offline/common/io/byte_source.h"
#include "offline/search/index/term_dictionary.h"
#include "proto/search/inverted_index.pb.h"
#include "util/statusor.h"

namespace zud {

// Splits the trailing descriptor off `file` into *descriptor, then opens the payload as a
// labelled trie when format.trie_dictionary is set (tested first; the trie owns the file and
// its bytes), else as a paged dictionary when format.paged_dictionary is set. Every failure is
// Status(kCodeFailure, 0): no source, no descriptor framing, a descriptor that does not parse,
// neither flag, or a dictionary that does not open. *descriptor keeps what was parsed.
//
// With `trie_region` given, a labelled trie is opened over *trie_region when that holds a region
// of the payload's size (one read of the same file earlier: the caller vouches for that), and
// otherwise over the payload read now, which then goes into *trie_region as bytes of its own
// (no view into a cache), so that another opening of the same file can take it over.
StatusOr<std::unique_ptr<TermDictionary>> OpenTermDictionary(
    std::unique_ptr<ByteSource> file,
    lumo_zud_offline::search::InvertedIndexDescriptorProto* descriptor,
    std::shared_ptr<const MemBlock>* trie_region = nullptr);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_TERM_DICTIONARY_OPENER_H_
