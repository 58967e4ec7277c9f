// Walks the notes of arbitrary regions: the first 8 bytes cut the rest into a segment-detail
// block, a note-reference area and a note byte area and give the detail count; then every
// segment's cursors of every note type, its note-code prefix and its path resolvers run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "offline/routing/tile/bytes_block_source_internal.h"
#include "offline/routing/tile/road_segment_handle.h"
#include "offline/routing/tile/routile_note_cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint8_t* cuts = data;
  data += 8;
  size -= 8;
  zud::BytesBlockSource source(data, size);
  lumo_zud_offline::routing::RCellHeader header;
  header.mutable_region_2()->add_block_start(0);
  header.mutable_region_2()->add_block_end(0);
  uint32_t start = 0;
  lumo_zud_offline::routing::MemoryRegionProto* regions[3] = {
      header.mutable_region_7(), header.mutable_region_6(), header.mutable_region_4()};
  for (int i = 0; i < 3; ++i) {
    const uint32_t length = i == 2 ? static_cast<uint32_t>(size) : cuts[i] * 4u;
    const uint32_t end = std::min<uint32_t>(start + length, static_cast<uint32_t>(size));
    regions[i]->add_block_start(start);
    regions[i]->add_block_end(end);
    start = end;
  }
  header.mutable_region_7()->add_block_record_count(cuts[3] % 32);
  header.mutable_cell_header()->set_field_3(cuts[4] % 32);
  zud::RoadGraphTile tile(&header, &source, 0, 5, 0);
  for (uint32_t s = 0; s < static_cast<uint32_t>(cuts[3] % 32); ++s) {
    zud::RoadSegmentHandle handle(&tile, s);
    for (int32_t type = 0; type <= 12; ++type) {
      std::unique_ptr<zud::NoteCursor> cursor = handle.NewNoteCursor(type);
      for (int n = 0; !cursor->Done() && n < 64; ++n) {
        cursor->Id();
        cursor->IdAt(static_cast<uint32_t>(n));
        cursor->NoteType();
        cursor->Next();
      }
      zud::RoutileNoteIterator it(handle, zud::NoteKindCode(type));
      if (!it.done() && it.has_positions()) {
        for (int32_t p = 0; p < 8; ++p) {
          it.resolver().CanonicalAt(p);
          it.resolver().Matches(handle, p, &tile, (p & 1) != 0);
        }
      }
    }
    handle.HasNoteCodePrefix(static_cast<int32_t>(cuts[5]) - 128);
    handle.GetRoadKey();
  }
  return 0;
}
