// The labelled (path-compressed) trie encoding of a term dictionary, held whole in memory.
//
//   +---------------------------+----------------------+-----------------------------+
//   | L: prefix varint (32-bit) | values: L bytes, in  | trie: bit stream of nodes   |
//   |                           | pre-order of nodes   | in pre-order                |
//   +---------------------------+----------------------+-----------------------------+
//
//   node = gamma(v)       1: not a term; v >= 2: a term whose value is the next v - 2 bytes
//          gamma(k + 1)   k children, ascending by the first byte of their labels
//          per child:     gamma(n) and n label bytes (8 bits each); for all but the last
//                         also gamma(s), the bits of its subtree, and gamma(w + 1), the value
//                         bytes of its subtree
//          the children's subtrees in order
//
// Lookups and iterators check every size against the region. Thread-safety as term_dictionary.h.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_LABELLED_TRIE_DICTIONARY_H_
#define ZUD_OFFLINE_SEARCH_INDEX_LABELLED_TRIE_DICTIONARY_H_

#include <memory>

#include "offline/search/index/term_dictionary.h"
#include "strings/memblock.h"
#include "util/statusor.h"

namespace zud {

// Takes the region. Status(kCodeFailure, 0) when it is empty or the values size and the values
// do not fit in it.
StatusOr<std::unique_ptr<TermDictionary>> OpenLabelledTrieDictionary(
    std::unique_ptr<MemBlock> region);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_LABELLED_TRIE_DICTIONARY_H_
