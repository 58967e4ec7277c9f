/*
 * Decodes UTF-8 one code point at a time and encodes each again in the form JNI takes.
 */
#include "learning/wharle/jni/modified_utf8.h"

#include "util/utf8/utf8.h"

namespace zud {

std::string ToModifiedUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char buffer[kUtf8MaxBytes];
  size_t i = 0;
  while (i < text.size()) {
    char32 rune = 0;
    int length = Utf8DecodeRune(&rune, text.data() + i, text.size() - i);
    i += static_cast<size_t>(length);
    if (rune == 0) {
      out += "\xC0\x80";
    } else if (rune > 0xFFFF) {
      // For U+1F600 the offset is 0xF600, so the halves are 0xD800 + 0x3D = 0xD83D and 0xDC00 +
      // 0x200 = 0xDE00.
      char32 offset = rune - 0x10000;
      out.append(buffer, static_cast<size_t>(Utf8EncodeRune(buffer, 0xD800 + (offset >> 10))));
      out.append(buffer,
                 static_cast<size_t>(Utf8EncodeRune(buffer, 0xDC00 + (offset & 0x3FF))));
    } else {
      out.append(buffer, static_cast<size_t>(Utf8EncodeRune(buffer, rune)));
    }
  }
  return out;
}

}  // namespace zud
