// Character classes of the tokenizer, looked up per code point. Thread-safe (constant sets).
#ifndef ZUD_TOKENIZER_CHAR_CLASSES_H_
#define ZUD_TOKENIZER_CHAR_CLASSES_H_

#include "util/utf8/utf8.h"

namespace zud {

// Ideographic: Hangul, CJK ideographs, kana, bopomofo and their marks (30 ranges from U+1100).
bool IsCjkRune(char32 r);
// The word set: letters, marks and numbers of Unicode 6.3, "_" and U+FF3F, and "&", "*",
// U+200C, U+200D, U+309B, U+309C, U+30A0, U+FF06, U+FF0B.
bool IsInWordSet(char32 r);
// Word set or ideographic.
bool IsWordChar(char32 r);
// Thai: U+0E01-U+0E3A and U+0E3F-U+0E5B.
bool IsThaiRune(char32 r);
// Ideographic or Thai: stretches of these are cut into words by segmentation.
bool NeedsSegmentation(char32 r);
// ASCII space, tab, line feed, vertical tab, form feed, carriage return.
bool IsAsciiSpace(char32 r);
bool IsAsciiLetter(char32 r);

}  // namespace zud

#endif  // ZUD_TOKENIZER_CHAR_CLASSES_H_
