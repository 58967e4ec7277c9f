// Decodes arbitrary bytes as a columnar payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "offline/routing/store/columnar_payload.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string out;
  zud::DecodeColumnarPayload(std::string_view(reinterpret_cast<const char*>(data), size), &out);
  return 0;
}
