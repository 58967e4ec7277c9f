// Test-only writers of term dictionaries from a term-to-value map.
#ifndef ZUD_OFFLINE_SEARCH_TESTING_TERM_DICTIONARY_WRITER_H_
#define ZUD_OFFLINE_SEARCH_TESTING_TERM_DICTIONARY_WRITER_H_

#include <map>
#include <string>

namespace zud {

// The labelled-trie region: values size, values in pre-order, the trie's nodes in pre-order
// with the subtree bit sizes and value sizes of every child but the last.
std::string WriteLabelledTrie(const std::map<std::string, std::string>& terms);

// The paged front-coded region with its trailing header: leaf blocks of at most
// `entries_per_block` terms, inner blocks of at most that many children (the root takes all
// that remain), `levels` >= 1 levels. A child whose first and last terms differ is preceded by
// an empty-valued entry holding its first term (none for the very first child), so that a
// prefix whose terms continue into it reaches it. Non-empty blocks start with gamma(1); a
// block's last entry drops its term's length + 1.
std::string WritePagedDictionary(const std::map<std::string, std::string>& terms,
                                 size_t entries_per_block, int levels);

// The fewest levels at which the root of a paged dictionary of `terms` terms, too, holds at
// most `entries_per_block` (>= 2) children, as a dictionary of any size is laid out.
int PagedLevelsFor(size_t terms, size_t entries_per_block);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_TESTING_TERM_DICTIONARY_WRITER_H_
