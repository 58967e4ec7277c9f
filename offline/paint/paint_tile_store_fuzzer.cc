// Reads every tile of a frustum file made of the input bytes (as many groups as a small
// frustum holds), plain and as the content of an encrypted file with a fixed key.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "offline/paint/paint_index_table.h"
#include "offline/paint/paint_tile_store.h"
#include "testing/temp_directory.h"

namespace {

using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::OfflineTileFrustumMetadata;

// Enough for every group of a five-level frustum at one tile per group.
constexpr int kMaxGroups = 400;

void ReadAll(zud::PaintTileStore* store, const OfflinePaintFrustumResource& resource) {
  OfflineTileFrustumMetadata metadata;
  if (store->ReadFrustumMetadata(resource, &metadata).IsError()) return;
  zud::StatusOr<zud::PaintIndexTable> table = zud::PaintIndexTable::Build(metadata);
  if (!table.ok()) return;
  for (int g = 0; g < table.value().group_count() && g < kMaxGroups; ++g) {
    lumo_util::TileCoordinateProto key;
    if (!table.value().GetItem(g, 0, &key)) continue;
    zud::PaintTileList tiles;
    store->ReadTileGroup(resource, key, &tiles);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Removed with its file when the process exits.
  static const zud::TempDirectory dir;
  if (dir.path().empty()) return 0;
  if (!dir.WriteFile("FRUSTUM", std::string(reinterpret_cast<const char*>(data), size))) return 0;
  zud::PaintTileStore store(
      std::make_unique<zud::LocalDirectory>(dir.path(), zud::SystemCalls::Default()), false);
  OfflinePaintFrustumResource resource;
  resource.set_file_name("FRUSTUM");
  ReadAll(&store, resource);
  store.ClearMetadataCache();
  resource.set_encryption_key(std::string(16, 'k') + std::string(8, 'n'));
  resource.set_encryption_type(OfflinePaintFrustumResource::AES_GCM_SEGMENTED);
  ReadAll(&store, resource);
  return 0;
}
