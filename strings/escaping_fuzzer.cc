// Decodes arbitrary bytes as URL-safe base64: a text that decodes must come back from the
// decoder again after being re-encoded, with the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "strings/escaping.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string decoded;
  if (!zud::Base64Unescape(zud::StringPiece(reinterpret_cast<const char*>(data), size), &decoded)) {
    if (!decoded.empty()) std::abort();
    return 0;
  }
  std::string encoded, again;
  zud::WebSafeBase64Escape(decoded, &encoded);
  if (!zud::Base64Unescape(encoded, &again) || again != decoded) std::abort();
  return 0;
}
