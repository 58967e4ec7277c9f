// Test helper: frustum files of the tile directory written by the store's own record writer,
// plain or sealed with the segmented encryptor, from a function of the tile; a ByteSource over a
// string.
#ifndef ZUD_OFFLINE_PAINT_TESTING_FRUSTUM_TEST_FILES_H_
#define ZUD_OFFLINE_PAINT_TESTING_FRUSTUM_TEST_FILES_H_

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "offline/common/io/byte_source.h"
#include "offline/common/io/system_calls.h"
#include "proto/client/offline_api_protos.pb.h"
#include "proto/client/tile_coordinate.pb.h"
#include "proto/paint/paint_protos.pb.h"
#include "util/statusor.h"

namespace zud {

// The frustum of root (zoom, x, y) and `levels`.
lumo_zud_offline::paint::TileFrustumId MakeFrustumId(int32_t zoom, int32_t x, int32_t y,
                                                     const std::vector<int32_t>& levels);

lumo_util::TileCoordinateProto MakeTile(int32_t zoom, int32_t x, int32_t y);

// "z/x/y", the payload the fixtures give a tile by default.
std::string TileName(const lumo_util::TileCoordinateProto& tile);

struct FrustumFileSpec {
  lumo_zud_offline::paint::TileFrustumId id;
  int32_t tiles_per_group = 4;
  // The bytes of each tile; TileName when empty.
  std::function<std::string(const lumo_util::TileCoordinateProto&)> tile_bytes;
  // Groups written without a record.
  std::set<int> omitted_groups;
  // Stores the group sizes in the metadata instead of relying on tiles_per_group.
  bool group_sizes = false;
  // When not empty, the only groups written with a record, and no other group is walked
  // unless group_sizes asks for the sizes: for frustums too large to walk.
  std::set<int> written_groups;
  // The tiles_per_group of the header and the metadata, when not that of the grouping (0).
  int32_t stored_tiles_per_group = 0;
  // Marks the groups as the store's writer does, so that the payload can be re-created:
  // group_index on a group after a gap, last_group on the last one.
  bool marked = false;
};

// The bytes of a plain frustum file: the header chunk, a record per group (all groups of the
// uniform grouping, less the omitted ones), the metadata and its trailer.
std::string BuildFrustumFile(const FrustumFileSpec& spec);
// Every group of `id` at `tiles_per_group`, each tile holding TileName.
std::string BuildFrustumFile(const lumo_zud_offline::paint::TileFrustumId& id,
                             int32_t tiles_per_group);

// The bytes of a string as a ByteSource.
class StringByteSource : public ByteSource {
 public:
  explicit StringByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
  Status Read(int64_t offset, int64_t n, char* buf) override;
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }

 private:
  std::string bytes_;
};

struct SealedFrustumFile {
  std::string bytes;
  std::string key_material;  // the resource's encryption_key
};
// `plain` sealed with segmented AES-GCM in the store's segment size under a fresh key.
StatusOr<SealedFrustumFile> SealFrustumFile(const std::string& plain,
                                            SystemCalls::Holder* holder = SystemCalls::Default());

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_TESTING_FRUSTUM_TEST_FILES_H_
