// Validates and repairs arbitrary bytes: what UnicodeText makes of them is always fit for
// interchange, and text that was fit already is borrowed unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "util/utf8/unicodetext.h"
#include "util/utf8/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  int length = static_cast<int>(size > 1 << 20 ? 1 << 20 : size);
  size_t valid = 0;
  int code = zud::SpanInterchangeValid(bytes, static_cast<size_t>(length), &valid);
  zud::UnicodeText text;
  text.PointToUTF8(bytes, length);
  if ((code == zud::kInterchangeValid) == text.owns_buffer()) std::abort();
  if (zud::SpanInterchangeValid(text.utf8_data(), static_cast<size_t>(text.utf8_length()),
                                nullptr) != zud::kInterchangeValid) {
    std::abort();
  }
  zud::Utf8RuneCount(bytes, static_cast<size_t>(length));
  for (zud::char32 c : text) {
    if (c < 0 || c > zud::kMaxCodePoint) std::abort();
  }
  return 0;
}
