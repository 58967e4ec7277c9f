/*
 * Turns a spec into one string of length-prefixed chunks, which FrustumResourceFile can then wrap
 * as a download. PaintIndexTable decides which tiles belong to a group, while the spec decides
 * which groups appear, in what order and with which marks.
 */
#include "offline/paint/testing/frustum_payloads.h"

#include "offline/paint/paint_index_table.h"
#include "offline/paint/testing/frustum_test_files.h"
#include "proto/paint/paint_protos.pb.h"

namespace zud {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::OfflineTileFrustumHeader;
using ::lumo_zud_offline::paint::PaintResourceHeader;
using ::lumo_zud_offline::paint::TileFrustumId;
using ::lumo_zud_offline::paint::TileGroup;

std::string Chunk(const std::string& body) {
  std::string out;
  uint32_t value = static_cast<uint32_t>(body.size());
  // Seven bits per byte, low bits first, with the high bit set while more follow: 300 becomes AC
  // 02. An empty body becomes a single zero byte.
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
  return out + body;
}

std::string BuildFrustumPayload(const FrustumPayloadSpec& spec) {
  OfflineTileFrustumHeader header;
  if (spec.with_frustum_id) *header.mutable_frustum_id() = spec.id;
  header.set_tiles_per_group(spec.tiles_per_group);
  std::string payload = Chunk(header.SerializeAsString());
  StatusOr<PaintIndexTable> table = PaintIndexTable::BuildUniform(spec.id, spec.tiles_per_group);
  // Without a grouping there are no tiles to list, so the payload is the header chunk alone and
  // extra_chunks are left out too.
  if (!table.ok()) return payload;

  std::vector<int> sent(spec.sent_groups.begin(), spec.sent_groups.end());
  // A non-empty sent_groups stops this loop at once, so omitted_groups then has no effect.
  for (int g = 0; spec.sent_groups.empty() && g < table.value().group_count(); ++g) {
    if (spec.omitted_groups.count(g) == 0) sent.push_back(g);
  }
  // Resolved before the repeats are added, so -1 means the last regular group. A repeat of that
  // group carries the mark again; -2 matches no group.
  const int last = spec.last_group == -1 ? (sent.empty() ? -1 : sent.back()) : spec.last_group;
  std::vector<int> order = sent;
  order.insert(order.end(), spec.repeated_groups.begin(), spec.repeated_groups.end());
  int previous = -1;
  for (int g : order) {
    TileGroup group;
    for (int32_t j = 0; j < table.value().BlockItemCount(g); ++j) {
      TileCoordinateProto tile;
      table.value().GetItem(g, j, &tile);
      group.add_tiles(spec.tile_bytes ? spec.tile_bytes(tile) : TileName(tile));
    }
    // Sending 0, 2, 3 and then 0 again numbers the 2 and the second 0; the 3 follows its
    // predecessor and stays unnumbered.
    if (spec.explicit_index || g != previous + 1) group.set_group_index(g);
    if (g == last) group.set_last_group(true);
    previous = g;
    payload += Chunk(group.SerializeAsString());
  }
  for (const std::string& body : spec.extra_chunks) payload += Chunk(body);
  return payload;
}

// The id goes only into the paint header and is not compared with the one inside the payload, so a
// test can make them differ.
ResourceFile FrustumResourceFile(const TileFrustumId& id, const std::string& payload,
                                 ResourceFileSpec file_spec) {
  PaintResourceHeader paint;
  paint.set_type(PaintResourceHeader::TILE_FRUSTUM);
  *paint.mutable_frustum_id() = id;
  file_spec.paint_header = paint;
  file_spec.content = payload;
  return BuildResourceFile(file_spec);
}

}  // namespace zud
