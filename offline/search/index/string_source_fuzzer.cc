// Feeds arbitrary bytes to the string-source readers and converters: opening a grouped file
// and reading its strings, ungrouping it, and grouping bytes taken as an ungrouped file.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "offline/common/io/memory_byte_source.h"
#include "offline/search/index/string_source.h"
#include "offline/search/index/string_source_converters.h"
#include "offline/search/index/trailing_descriptor.h"
#include "serialization/zero_copy_stream_impl.h"

namespace {

// The count bounds the work for one input, whatever number of chunks a stream yields.
void Drain(zud::ChunkedInputStream* stream) {
  const void* data;
  int size;
  for (int i = 0; i < 100000 && stream->Next(&data, &size); ++i) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  // The first byte steers the run and the rest is the file. For example, mode 4 gives 4 % 3 = 1,
  // which ungroups the bytes in blocks of 1 + 4 = 5.
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  using ::lumo_zud_offline::search::StringSourceProto;
  if (mode % 3 == 0) {
    std::unique_ptr<zud::ByteSource> source = zud::MemoryByteSource::FromString(bytes);
    std::string descriptor;
    if (!zud::SplitTrailingDescriptor(&source, &descriptor)) return 0;
    StringSourceProto::Grouped grouped;
    // Bit 2 of the mode picks one of two compression values: mode 6 opens the bytes as a grouped
    // file with value 1, mode 0 with value 0.
    grouped.set_compression(static_cast<lumo_zud_offline::search::StringGroupCompression>(
        (mode >> 2) & 1));
    auto opened = zud::OpenGroupedStringSource(grouped, &source);
    if (!opened.ok()) return 0;
    // Failed reads are expected on arbitrary bytes, so results are dropped. The last ordinal tried
    // is the largest one.
    for (uint32_t k = 0; k < 64; ++k) (void)opened.value()->Get(k);
    (void)opened.value()->Get(0xFFFFFFFFu);
  } else if (mode % 3 == 1) {
    // Blocks of 1 to 64 bytes make varints and strings straddle buffer ends.
    zud::ArrayInputStream input(bytes.data(), static_cast<int>(bytes.size()), 1 + mode % 64);
    zud::StringSourceUngrouper ungrouper(&input);
    Drain(&ungrouper);
  } else {
    zud::ArrayInputStream input(bytes.data(), static_cast<int>(bytes.size()), 1 + mode % 64);
    auto grouper = zud::StringSourceGrouper::Create(&input, (mode >> 2) & 1);
    if (grouper.ok()) Drain(grouper.value().get());
  }
  return 0;
}
