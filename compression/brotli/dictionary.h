// The static dictionary of RFC 7932 (Appendix A): 122,784 bytes of words grouped by length,
// embedded at build time from the reference file. Read-only data, safe from any thread.
#ifndef ZUD_COMPRESSION_BROTLI_DICTIONARY_H_
#define ZUD_COMPRESSION_BROTLI_DICTIONARY_H_

#include <cstddef>
#include <cstdint>

namespace zud {

constexpr size_t kBrotliDictionarySize = 122784;
constexpr int kMinDictionaryWordLength = 4;
constexpr int kMaxDictionaryWordLength = 24;

extern const uint8_t kBrotliDictionary[kBrotliDictionarySize];

// Per word length 0..24: the number of index bits (0 below length 4) and the offset of the
// first word of that length; offset(n + 1) = offset(n) + n * 2^bits(n).
extern const uint8_t kDictionarySizeBits[kMaxDictionaryWordLength + 1];
extern const uint32_t kDictionaryOffsets[kMaxDictionaryWordLength + 1];

}  // namespace zud

#endif  // ZUD_COMPRESSION_BROTLI_DICTIONARY_H_
