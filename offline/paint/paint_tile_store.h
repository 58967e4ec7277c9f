// PaintTileStore: the frustum files of the tile directory, one per stored tile frustum, and
// the reading of the group of tiles that holds one tile. The file format is in
// doc/formats/paint_frustum_file.md; the numbering and grouping in paint_index_table.h.
//
// Thread-safe. The store's mutex guards the metadata cache (the trailers of the 32 frustum
// files read last, by file name) and the metadata reads that fill it; group records are read
// outside it, each read opening the file anew.
#ifndef ZUD_OFFLINE_PAINT_PAINT_TILE_STORE_H_
#define ZUD_OFFLINE_PAINT_PAINT_TILE_STORE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/port/mutex.h"
#include "base/thread_annotations.h"
#include "offline/common/io/byte_source.h"
#include "offline/common/io/local_directory.h"
#include "offline/common/io/resource_reader.h"
#include "offline/common/io/system_calls.h"
#include "proto/client/tile_coordinate.pb.h"
#include "proto/paint/paint_protos.pb.h"
#include "util/cache/deleting_lru_cache.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// The tiles of one group, in the group's tile order; an empty payload is a tile without data.
using PaintTileList = std::vector<std::pair<lumo_util::TileCoordinateProto, std::string>>;

class PaintTileStore {
 public:
  // Plain bytes per sealed segment of an encrypted frustum file.
  static constexpr int32_t kSegmentSize = 4080;
  static constexpr int64_t kMetadataCacheUnits = 32;

  // `directory` is the tile directory. `encrypt` makes written frustum files encrypted.
  // `holder` (which must outlive the store) serves the syncs and the random source.
  PaintTileStore(std::unique_ptr<LocalDirectory> directory, bool encrypt,
                 SystemCalls::Holder* holder = SystemCalls::Default());
  PaintTileStore(const PaintTileStore&) = delete;
  PaintTileStore& operator=(const PaintTileStore&) = delete;
  virtual ~PaintTileStore();

  // Replaces *tiles by every tile of the group that holds `key` in the frustum file of
  // `resource`, with their bytes (all empty when the group has no record). Errors, each with
  // canonical code kCodeFailure and *tiles to be discarded:
  //   1021  a file name that is not a bare name, or no such file;
  //   1025  the file's size is unknown;
  //   1020  the trailer or the metadata is broken (see ReadFrustumMetadata), the grouping is
  //         refused by PaintIndexTable::Build (a group of more than 400 tiles among its
  //         refusals, so at most 400 tiles are listed), or the group's range is negative or
  //         ends past the file;
  //   1019  the key lies outside the frustum or its groups;
  //   1059  the record lacks its two length varints;
  //   1022  the record does not inflate to its stated length, or states more than its bytes
  //         can inflate to;
  //   1003  the inflated bytes are no TileGroup;
  //   1012  the group holds fewer tiles than its size;
  // and the failures of reading and decryption as they come. Metadata enters the cache only
  // once it parsed and its table built.
  virtual Status ReadTileGroup(const lumo_zud_offline::paint::OfflinePaintFrustumResource& resource,
                               const lumo_util::TileCoordinateProto& key, PaintTileList* tiles);

  // Stores the frustum that `reader` delivers as the file named after `resource_id`, and
  // returns its resource (encrypted under a fresh key when the store encrypts). With a
  // `base`, the download is a delta against that stored frustum, whose payload is re-created
  // for the reader: the reader reads that stream only during this call and is not to be read
  // after it (it may be destroyed at any time). The file goes through "<name>.tmp", synced
  // and renamed (tried twice) over any file of that name, whose cached metadata is dropped,
  // then the directory is synced.
  // Errors: the reader's own failure; 1013 when the base file cannot be opened (and the base's
  // metadata and decryption failures); 1010/1011 from the name; 1015 when the ".tmp" file
  // cannot be opened; 1016 when the payload was refused, incomplete (no last_group) or could
  // not be written, synced or closed (the ".tmp" file is then deleted); 1017 when both renames
  // fail (the ".tmp" file stays); the directory sync's failure, with the file in place.
  virtual StatusOr<lumo_zud_offline::paint::OfflinePaintFrustumResource> WriteFrustum(
      const lumo_zud_offline::paint::OfflinePaintFrustumResource* base,
      const std::string& resource_id, ResourceReader* reader);

  // Whether the frustum file of `resource` reads whole: its trailer and metadata, its header
  // chunk (a frustum header with frustum_id), and every record, each decoding to at least its
  // group's tiles. The errors of ReadFrustumMetadata, ReadTileGroup and OpenFrustumFile; 1020
  // for a broken header chunk or a record past the groups. Reads the whole file, uncached.
  Status CheckFrustumFile(const lumo_zud_offline::paint::OfflinePaintFrustumResource& resource);

  // Removes the frustum file named after `resource_id` and its cache entry. A file already
  // gone is success. 1010/1011 from the name; 1018 when the delete fails.
  virtual Status DeleteFrustum(const std::string& resource_id);

  // The trailer of the file: 1021, 1025 as above; 1020 for a file shorter than its 4-byte
  // trailer, a metadata length above the size less 4, or metadata that does not parse.
  // Uncached; the caller serialises with the file's writers.
  Status ReadFrustumMetadata(const lumo_zud_offline::paint::OfflinePaintFrustumResource& resource,
                             lumo_zud_offline::paint::OfflineTileFrustumMetadata* metadata);

  // The file of `resource`, plain or through the decrypter of its encryption_type (when it
  // has an encryption_key). 1021 when the name is refused or the file cannot be opened; the
  // cipher factories' errors (322 for a key with type NONE) otherwise.
  StatusOr<std::unique_ptr<ByteSource>> OpenFrustumFile(
      const lumo_zud_offline::paint::OfflinePaintFrustumResource& resource);

  // Drops every cached metadata.
  void ClearMetadataCache();
  // Names of the frustum files whose metadata is cached.
  size_t metadata_cache_size();
  bool IsMetadataCached(const std::string& file_name);

  LocalDirectory* directory() const { return directory_.get(); }
  bool encrypt() const { return encrypt_; }

 private:
  using MetadataCache =
      DeletingLRUCache<std::string, lumo_zud_offline::paint::OfflineTileFrustumMetadata>;

  // The cached metadata of `resource`, read and cached on a miss.
  Status CachedMetadata(const lumo_zud_offline::paint::OfflinePaintFrustumResource& resource,
                        lumo_zud_offline::paint::OfflineTileFrustumMetadata* metadata);

  // Copies the reader's payload into a new ".tmp" file of `name` and finishes it; `resource`
  // receives the key material when the store encrypts.
  Status WriteTemporaryFile(const std::string& temporary, ResourceReader* reader,
                            lumo_zud_offline::paint::OfflinePaintFrustumResource* resource);

  const std::unique_ptr<LocalDirectory> directory_;
  const bool encrypt_;
  SystemCalls::Holder* const holder_;
  Mutex mutex_;
  MetadataCache metadata_cache_ ZUD_GUARDED_BY(mutex_);
};

// The encryption_key of a frustum resource stores the key material as the 16-byte key followed
// by the nonce (12 bytes for AES_GCM, the 8-byte prefix for AES_GCM_SEGMENTED).
std::string FrustumKeyMaterial(const std::string& key, const std::string& nonce);

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_PAINT_TILE_STORE_H_
