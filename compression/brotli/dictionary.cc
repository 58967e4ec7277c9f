/*
 * Gives index widths and start offsets per word length: 1024 words of length 4 put length 5 at
 * 4096, and length 24 ends at 122016 + 24 * 32 = 122784.
 */
#include "compression/brotli/dictionary.h"

namespace zud {

const uint8_t kDictionarySizeBits[kMaxDictionaryWordLength + 1] = {
    0, 0, 0, 0, 10, 10, 11, 11, 10, 10, 10, 10, 10, 9, 9, 8, 7, 7, 8, 7, 7, 6, 6, 5, 5};

const uint32_t kDictionaryOffsets[kMaxDictionaryWordLength + 1] = {
    0,     0,     0,     0,     0,     4096,  9216,  21504, 35840,  44032,  53248,  63488, 74752,
    87040, 93696, 100864, 104704, 106752, 108928, 113536, 115968, 118528, 119872, 121280, 122016};

}  // namespace zud
