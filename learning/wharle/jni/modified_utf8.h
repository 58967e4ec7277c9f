// Text for JNI's NewStringUTF, which takes modified UTF-8 and nothing else.
#ifndef ZUD_LEARNING_WHARLE_JNI_MODIFIED_UTF8_H_
#define ZUD_LEARNING_WHARLE_JNI_MODIFIED_UTF8_H_

#include <string>
#include <string_view>

namespace zud {

// The modified-UTF-8 form of UTF-8 text: NUL becomes 0xC0 0x80, a code point above U+FFFF
// becomes its two surrogates of three bytes each, and every byte that does not start a
// well-formed sequence becomes U+FFFD. Well-formed text without NUL or supplementary code
// points comes back unchanged.
std::string ToModifiedUtf8(std::string_view text);

}  // namespace zud

#endif  // ZUD_LEARNING_WHARLE_JNI_MODIFIED_UTF8_H_
