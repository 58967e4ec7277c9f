// Test helper: the payloads of frustum downloads (a header chunk, then TileGroup chunks) from a
// function of the tile, in any grouping, with groups left out or numbered explicitly, the
// last_group mark anywhere and raw chunks of any content; and downloaded resource files that
// carry them.
#ifndef ZUD_OFFLINE_PAINT_TESTING_FRUSTUM_PAYLOADS_H_
#define ZUD_OFFLINE_PAINT_TESTING_FRUSTUM_PAYLOADS_H_

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "offline/common/io/resource_test_writer.h"
#include "proto/client/offline_api_protos.pb.h"
#include "proto/client/tile_coordinate.pb.h"

namespace zud {

struct FrustumPayloadSpec {
  lumo_zud_offline::paint::TileFrustumId id;
  int32_t tiles_per_group = 4;
  bool with_frustum_id = true;
  // The bytes of each tile; TileName when empty.
  std::function<std::string(const lumo_util::TileCoordinateProto&)> tile_bytes;
  // Groups not sent.
  std::set<int> omitted_groups;
  // When not empty, the only groups sent (and walked), for frustums too large to walk.
  std::set<int> sent_groups;
  // Every group carries group_index, not only those after a gap.
  bool explicit_index = false;
  // The group that carries last_group: -1 the last one sent, -2 none.
  int last_group = -1;
  // Groups sent again, in this order, after the regular ones (a number not above the previous).
  std::vector<int> repeated_groups;
  // Raw chunk bodies appended at the end.
  std::vector<std::string> extra_chunks;
};

// A varint32 length and `body`.
std::string Chunk(const std::string& body);
std::string BuildFrustumPayload(const FrustumPayloadSpec& spec);

// A downloaded TILE_FRUSTUM file of `payload` for `id`, in `file_spec`'s form (its content and
// paint header are set here).
ResourceFile FrustumResourceFile(const lumo_zud_offline::paint::TileFrustumId& id,
                                 const std::string& payload, ResourceFileSpec file_spec = {});

}  // namespace zud

#endif  // ZUD_OFFLINE_PAINT_TESTING_FRUSTUM_PAYLOADS_H_
