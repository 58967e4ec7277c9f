// Linked into every cryptography test: runs the capability probe as the library's static
// initialisation does, then lets the environment variable ZUD_TEST_CRYPTO_CAPS replace the
// word (for instance with 0, to run the portable paths on a processor with the instructions).
#include <cstdlib>

#include "crypto/cpu_caps.h"

namespace zud {
namespace {

const bool kCapsSet = [] {
  crypto_cpu_caps_init();
  if (const char* forced = getenv("ZUD_TEST_CRYPTO_CAPS")) {
    crypto_cpu_caps = static_cast<uint32_t>(strtoul(forced, nullptr, 0));
  }
  return true;
}();

}  // namespace
}  // namespace zud
