// Decodes arbitrary bytes as the blocks of one tile: the first 12 bytes cut the rest into an
// arc area, a segment block, a detail block, an external-reference block and a polyline
// block and give their record counts; then every segment's costs, arcs in both directions
// (with the reverse index), details, polylines and references are read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "offline/routing/tile/bytes_block_source_internal.h"
#include "offline/routing/tile/packed_arc.h"
#include "offline/routing/tile/road_graph_tile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  const uint8_t* cuts = data;
  data += 12;
  size -= 12;
  zud::BytesBlockSource source(data, size);
  lumo_zud_offline::routing::RCellHeader header;
  // Five consecutive blocks: arcs, segments, details, external references, polylines.
  lumo_zud_offline::routing::MemoryRegionProto* regions[5] = {
      header.mutable_region_2(), header.mutable_region_3(), header.mutable_region_7(),
      header.mutable_region_1(), header.mutable_region_5()};
  uint32_t start = 0;
  for (int i = 0; i < 5; ++i) {
    const uint32_t end = std::min<uint32_t>(start + cuts[i] * 2u, static_cast<uint32_t>(size));
    regions[i]->add_block_start(start);
    regions[i]->add_block_end(end);
    if (i > 0) regions[i]->add_block_record_count(cuts[5 + i] % 64);
    start = end;
  }
  header.mutable_region_8()->add_block_start(0);
  header.mutable_region_8()->add_block_end(std::min<uint32_t>(cuts[10] * 4u, size & ~3u));
  header.mutable_cell_header()->set_field_3(cuts[11] % 64);
  zud::RoadGraphTile tile(&header, &source, 0, 5, 0);
  const uint32_t segments = tile.array(zud::kArraySegments).size();
  for (uint32_t s = 0; s < segments; ++s) {
    zud::SegmentCost(0, &tile, s);
    for (int d = 0; d < 2; ++d) {
      int32_t cost;
      for (zud::ArcIterator it(&tile, s, d); !it.done(); it.Next()) {
        zud::RoadGraphArc::Decode(d, &tile, it.arc(), it.owner(), &cost);
        zud::PackedArcRecord::FlagField(it.arc());
        zud::RoadSegmentId id;
        tile.ResolveSegment(zud::PackedArcRecord::IndexField(it.arc()), &id);
      }
      zud::FindCheapestArc(0, &tile, s, zud::MakeRoadSegmentId(tile.key(), 0), d, &cost);
    }
  }
  for (uint32_t i = 0; i < tile.array(zud::kArrayDetails).size(); ++i) {
    const zud::SegmentDetail* detail = tile.DetailAt(i);
    if (detail == nullptr) continue;
    std::vector<std::pair<int32_t, int32_t>> points;
    zud::GetPolylineE5(&tile, *detail, &points, (i & 1) != 0);
  }
  tile.GetSmallData();
  return 0;
}
