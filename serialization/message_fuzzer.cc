// Parses arbitrary bytes into the runtime's test message with every wire-format reader in
// play (scalars, strings, packed and unpacked repeated fields, sub-messages, enums, groups and
// extensions). A successful parse must serialize to bytes that parse back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "serialization/arena.h"
#include "serialization/testing/test_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1 << 20)) return 0;
  zud_test::TestMessage message;
  if (!message.ParsePartialFromArray(data, static_cast<int>(size))) return 0;
  std::string once = message.SerializeAsString();
  zud::Arena arena;
  auto* again = zud::Arena::CreateMessage<zud_test::TestMessage>(&arena);
  if (!again->ParsePartialFromArray(once.data(), static_cast<int>(once.size()))) abort();
  if (again->SerializeAsString() != once) abort();
  return 0;
}
