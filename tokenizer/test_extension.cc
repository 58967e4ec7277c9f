// A word-breaking extension for the tests: it exports the extension's entry points. Its breaker
// cuts a stretch into words of two code points each; its detector reports language 7.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

size_t CodePointLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) size_t PebraExtBreakIntoWordsV2(const char* text,
                                                                        size_t length,
                                                                        uint32_t** bounds) {
  size_t words = 0;
  uint32_t* out = static_cast<uint32_t*>(std::malloc(2 * (length + 1) * sizeof(uint32_t)));
  if (out == nullptr) return 0;
  for (size_t pos = 0; pos < length; ++words) {
    size_t start = pos;
    for (int k = 0; k < 2 && pos < length; ++k) {
      pos += CodePointLength(static_cast<unsigned char>(text[pos]));
    }
    if (pos > length) pos = length;
    out[2 * words] = 0;
    out[2 * words + 1] = static_cast<uint32_t>(pos - start);
  }
  *bounds = out;
  return words;
}

__attribute__((visibility("default"))) int32_t PebraExtLidraDetectLanguage(const char*, size_t,
                                                                           void* result) {
  if (result != nullptr) std::memset(result, 0, sizeof(int32_t));
  return 7;
}

__attribute__((visibility("default"))) size_t PebraExtGetLidraData(const void** data) {
  static const char kModel[] = "model";
  *data = kModel;
  return sizeof(kModel);
}

}  // extern "C"
