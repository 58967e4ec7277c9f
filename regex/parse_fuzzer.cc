// Parses and simplifies arbitrary patterns under flags taken from the first two bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "regex/regexp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zud::quorl::Regexp;
  if (size < 2 || size > 4096) return 0;
  int flags = (data[0] | (data[1] << 8)) & 0x1FFF;
  std::string_view pattern(reinterpret_cast<const char*>(data + 2), size - 2);
  Regexp* re = Regexp::Parse(pattern, static_cast<Regexp::ParseFlags>(flags), nullptr);
  if (re == nullptr) return 0;
  Regexp* sre = re->Simplify();
  if (sre != nullptr) sre->Decref();
  re->Decref();
  return 0;
}
