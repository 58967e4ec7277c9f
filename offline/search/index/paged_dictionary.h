// The paged front-coded encoding of a term dictionary: a tree of blocks of fixed depth, read
// block by block from a byte source, one range read per block; a lookup reads of its leaf
// block only the entry stream and then the one value it answers.
//
//   region = blocks ... | header | header length (uint32)
//   header = L (levels, 1 to 64) | root block pointer          (prefix varints, 64-bit)
//   block pointer = a | b | c     (exactly filling the pointer): the block is bytes
//                                 [a, a + b + c): b value bytes, then a c-byte entry stream
//   entry stream (bit stream) = gamma(g) (2: no entries) | first entry | next entries ...
//     first entry = gamma(m), m - 1 term bytes | gamma(l + 1) value length | gamma(d)
//     next entry  = the previous term less its d last bytes, then gamma(m) and m - 1 bytes
//                   appended | gamma(l + 1) | gamma(d); the block ends at the first entry
//                   whose d exceeds its term's length.
//
// Leaf blocks (level 0) hold the terms and their values in term order. An entry of a block of
// level >= 1 holds as its term the last term of its child block and as its value the child's
// block pointer; an entry with an empty value has no child (the terms that follow it are
// reached through the next entry). Thread-safety as term_dictionary.h: lookups keep no state;
// the byte source must allow concurrent reads when lookups run on several threads.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_PAGED_DICTIONARY_H_
#define ZUD_OFFLINE_SEARCH_INDEX_PAGED_DICTIONARY_H_

#include <memory>

#include "offline/common/io/byte_source.h"
#include "offline/search/index/term_dictionary.h"

namespace zud {

// The most levels a dictionary may have.
inline constexpr uint64_t kMaxPagedDictionaryLevels = 64;

// Takes the region (the bytes before the index's trailing descriptor). Null when its trailing
// header cannot be split off or holds a level count of 0 or above 64.
std::unique_ptr<TermDictionary> OpenPagedDictionary(std::unique_ptr<ByteSource> region);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_PAGED_DICTIONARY_H_
