// Parses arbitrary bytes as each of the three answers the viewer receives from the photo
// services (the metadata answer on an arena too), and checks that what parses re-serializes to
// bytes that parse to the same message.
#include <cstddef>
#include <cstdint>
#include <string>

#include "proto/photo/metadataservice.pb.h"
#include "serialization/arena.h"

namespace {

template <typename M>
void ParseAndRoundTrip(M* message, const uint8_t* data, size_t size) {
  if (!message->ParseFromArray(data, static_cast<int>(size))) return;
  const std::string once = message->SerializeAsString();
  M again;
  if (!again.ParseFromString(once)) __builtin_trap();
  if (again.SerializeAsString() != once) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  geo_photo_service::MetadataResponse metadata;
  ParseAndRoundTrip(&metadata, data, size);
  geo_photo_service::SingleImageSearchResponse search;
  ParseAndRoundTrip(&search, data, size);
  geo_photo_service::AreaConnectivityResponse page;
  ParseAndRoundTrip(&page, data, size);
  zud::Arena arena;
  ParseAndRoundTrip(zud::Arena::CreateMessage<geo_photo_service::MetadataResponse>(&arena), data,
                    size);
  return 0;
}
