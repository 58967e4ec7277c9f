// Reads arbitrary bytes as a stored index file: the container, then the index message, then
// each superblock entry's file name, as the index loader does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "offline/routing/store/stored_message_file.h"
#include "proto/routing/routing.pb.h"
#include "proto/routing/routing_store_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string message;
  if (zud::DecompressStoredFile(std::string_view(reinterpret_cast<const char*>(data), size),
                                &message)
          .IsError()) {
    return 0;
  }
  lumo_zud_offline::routing::RCellIndex index;
  if (!index.ParseFromString(message)) return 0;
  for (const auto& entry : index.superblock()) {
    (void)zud::SuperblockFilePath("/store", entry.file_suffix());
  }
  lumo_zud_offline::routing::RCellSuperblock superblock;
  (void)superblock.ParseFromString(message);
  return 0;
}
