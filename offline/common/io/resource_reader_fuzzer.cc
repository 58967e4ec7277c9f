// Feeds arbitrary resource files to the resource reader. The first byte picks the block size
// of the verification information (made from the input itself, so that reading gets past
// the digests), whether a key is given, and the base of a delta. The reader may fail, but
// never read out of bounds, and after the end its status must stay put.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "offline/common/io/resource_reader.h"
#include "offline/common/io/resource_test_writer.h"
#include "serialization/zero_copy_stream_impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  const int32_t block_size = 1 << (flags & 0x0F);
  const std::string key = (flags & 0x10) ? "0123456789abcdef" : "";
  const std::string verification = zud::VerificationFor(file, block_size);
  // Declared before the reader, so that the base is destroyed after it.
  const std::string base(300, 'b');
  zud::ArrayInputStream base_stream(base.data(), static_cast<int>(base.size()));
  auto stream = std::make_unique<zud::ArrayInputStream>(file.data(), static_cast<int>(file.size()),
                                                        (flags >> 5) + 1);
  std::unique_ptr<zud::ResourceReader> reader =
      zud::ResourceReader::CreateFromStream(std::move(stream), key, verification);
  if (reader->delta_pending()) reader->SetBaseStream(&base_stream);
  const void* chunk;
  int length;
  int64_t total = 0;
  while (reader->Next(&chunk, &length)) {
    volatile uint8_t sink = 0;
    for (int i = 0; i < length; ++i) sink = sink ^ static_cast<const uint8_t*>(chunk)[i];
    total += length;
    if (total > (int64_t{1} << 26)) break;
  }
  const int detail = reader->status().logged_code();
  if (reader->Next(&chunk, &length) && detail != 9999) std::abort();
  return 0;
}
