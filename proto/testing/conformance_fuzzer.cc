// Parses arbitrary bytes into one of the conformance classes (chosen by the first byte) with
// the generated parsers, on the heap. A successful parse must serialize to bytes that parse
// back, on an arena, to the same bytes; merging and clearing must agree with them too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "proto/testing/conformance.pb.h"
#include "serialization/arena.h"

namespace {

template <typename M>
void RoundTrip(const uint8_t* data, size_t size) {
  M message;
  if (!message.ParsePartialFromArray(data, static_cast<int>(size))) return;
  const std::string once = message.SerializeAsString();
  zud::Arena arena;
  M* again = zud::Arena::CreateMessage<M>(&arena);
  if (!again->ParsePartialFromArray(once.data(), static_cast<int>(once.size()))) abort();
  if (again->SerializeAsString() != once) abort();
  M merged(message);
  merged.MergeFrom(*again);
  if (merged.ByteSizeLong() < once.size()) abort();
  merged.Clear();
  if (merged.ByteSizeLong() != 0) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1 << 20)) return 0;
  const uint8_t* body = data + 1;
  const size_t length = size - 1;
  switch (data[0] % 11) {
    case 0: RoundTrip<msgc_testing::Scalars>(body, length); break;
    case 1: RoundTrip<msgc_testing::Defaults>(body, length); break;
    case 2: RoundTrip<msgc_testing::Enums>(body, length); break;
    case 3: RoundTrip<msgc_testing::Packed>(body, length); break;
    case 4: RoundTrip<msgc_testing::Shape>(body, length); break;
    case 5: RoundTrip<msgc_testing::Node>(body, length); break;
    case 6: RoundTrip<msgc_testing::Extendable>(body, length); break;
    case 7: RoundTrip<msgc_testing::ArenaExtendable>(body, length); break;
    case 8: RoundTrip<msgc_testing::Choice>(body, length); break;
    case 9: RoundTrip<msgc_testing::Ping>(body, length); break;
    default: RoundTrip<msgc_testing::Many>(body, length); break;
  }
  return 0;
}
