/*
 * Encodes one cell into the builder's sections in two stages. The pre-passes read the whole cell
 * and fill the builder's tile state with routile pointers, shared attribute words, countries and
 * twin keys; the section encoders run after that, slot by slot, because their records refer to
 * tile-wide indexes. Checks that need final totals come last. The tile state keeps pointers into
 * the cell, so the cell must stay alive and unchanged while the builder uses them.
 */
#include "offline/routing/store/routile_tile_encoder.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "offline/routing/store/detail_codes.h"
#include "offline/routing/store/routile_arc_encoding.h"
#include "offline/routing/store/routile_section_encoders.h"

namespace zud {
namespace {

// The first cost model's node_count takes precedence over the node list. The bound matters because
// the word count below visits nodes only up to segment_size: with 2 segments, a third node would
// be passed over.
Status CheckNodeBound(const corvid::Routile& routile) {
  const int64_t nodes = routile.cost_model_size() > 0 ? routile.cost_model(0).node_count()
                                                      : routile.node_size();
  if (nodes > routile.segment_size()) return Status(kCodeFailure, kStoreBadTileData);
  return Status();
}

// Spends the small attribute indexes on the most frequent single attribute words: first up
// to 30 words of short arcs, then up to 62 in all with medium arcs, then up to 1016 with
// long arcs.
Status ChooseSharedAttributeWords(RoutileTileState* tile) {
  std::map<uint32_t, int64_t> counts[3];
  for (const corvid::Routile* routile : tile->routiles) {
    for (int i = 0; i < routile->segment_size(); ++i) {
      const corvid::RoutileNode& node = RoutileNodeOrDefault(*routile, i);
      for (const auto* arcs : {&node.outgoing_arc(), &node.incoming_arc()}) {
        for (const corvid::RoutileArc& arc : *arcs) {
          if (arc.cost_modifier_size() != 1) continue;
          ZUD_ASSIGN_OR_RETURN(ArcAttributes attributes, GetArcAttributes(arc));
          // A modifier that cannot be packed fails the arc when it is encoded.
          if (arc.cost_modifier(0).has_field_3()) continue;
          const int arc_class = ChooseArcEncodingClass(attributes);
          const int table = arc_class == kArcClassMedium ? 1 : arc_class == kArcClassLong ? 2 : 0;
          ++counts[table][PackAttributeWord(arc.cost_modifier(0))];
        }
      }
    }
  }
  // Runs on across the three tables, so each limit is a total: with 10 short words kept, medium
  // arcs can add 62 - 10 = 52.
  int32_t next = 0;
  for (int table = 0; table < 3; ++table) {
    std::vector<std::pair<int64_t, uint32_t>> ranked;
    for (const auto& [word, count] : counts[table]) {
      // A word already indexed by an earlier table keeps that lower index and takes no second
      // place.
      if (tile->shared_word_index.count(word) == 0) ranked.push_back({count, word});
    }
    // Decreasing count; equal counts by increasing word, so the choice is reproducible.
    std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) {
      return x.first != y.first ? x.first > y.first : x.second < y.second;
    });
    const size_t keep = std::min<size_t>(ranked.size(), kSharedWordLimits[table] - next);
    for (size_t k = 0; k < keep; ++k) {
      tile->shared_word_index[ranked[k].second] = next++;
      tile->shared_words.push_back(ranked[k].second);
    }
  }
  return Status();
}

// Maps (shared segment, direction) to the tile-wide number of the segment whose field_2 is -1. A
// second such segment with the same key is an error, even in another routile.
Status BuildTwinTable(RoutileTileState* tile) {
  int32_t g = 0;
  for (const corvid::Routile* routile : tile->routiles) {
    for (const corvid::RoutileSegment& segment : routile->segment()) {
      if (segment.field_2() == -1) {
        auto inserted =
            tile->twins.insert({{segment.shared_segment_index(), segment.reversed()}, g});
        if (!inserted.second) return Status(kCodeFailure, kStoreBadTileData);
      }
      // Counts references too, so after a routile of 40 segments the next one starts at 40.
      ++g;
    }
  }
  return Status();
}

// An empty slot still opens and closes each section, which gives it an empty run. Routiles are
// taken in list order: with indexes 2 then 1 in three slots, the second is never reached and the
// cursor check fails.
Status RunGroup(const corvid::RoutilesForCell& cell, const RoutileSectionGroup& group,
                RoutileBlockBuilder* builder) {
  const corvid::RoutileCellHeader& cell_header = builder->header()->cell_header();
  int cursor = 0;
  for (int32_t slot = 0; slot < builder->slot_count(); ++slot) {
    const corvid::Routile* routile = nullptr;
    if (cursor < cell.routile_size() && cell.routile(cursor).header().routile_index() == slot) {
      routile = &cell.routile(cursor++);
    }
    const int32_t file_index =
        routile != nullptr && group.leading_slots_to_file_1 && slot < cell_header.field_5() ? 1 : 0;
    builder->BeginSlot(file_index, slot < cell_header.field_6() ? kSliceZlib : kSliceXz);
    for (const auto& [section, encoder] : group.sections) {
      ZUD_RETURN_IF_ERROR(builder->BeginSection(section));
      if (routile != nullptr) ZUD_RETURN_IF_ERROR(encoder(builder, *routile));
      ZUD_RETURN_IF_ERROR(builder->EndSection());
    }
    ZUD_RETURN_IF_ERROR(FlushPendingBlock(builder));
  }
  if (cursor != cell.routile_size()) return Status(kCodeFailure, kStoreBadTileData);
  return Status();
}

}  // namespace

Status EncodeRoutileTile(const corvid::RoutilesForCell& cell, RoutileBlockBuilder* builder) {
  if (builder->slot_count() < 0 || builder->slot_count() > kMaxRoutileSlots) {
    return Status(kCodeFailure, kStoreBadTileData);
  }
  RoutileTileState& tile = builder->tile();
  for (const corvid::Routile& routile : cell.routile()) {
    ZUD_RETURN_IF_ERROR(CheckNodeBound(routile));
    tile.routiles.push_back(&routile);
  }
  ZUD_RETURN_IF_ERROR(ChooseSharedAttributeWords(&tile));
  for (const corvid::Routile& routile : cell.routile()) {
    for (const corvid::RoutileCountry& country : routile.country()) {
      *tile.small_data.add_country() = country;
    }
  }
  ZUD_RETURN_IF_ERROR(BuildTwinTable(&tile));

  for (const RoutileSectionGroup& group : BuildRoutileSectionEncoders()) {
    ZUD_RETURN_IF_ERROR(RunGroup(cell, group, builder));
  }
  // Both counts are complete only after the section loop. No ids at all is allowed; 1 id for 2
  // shared segments is not.
  if (tile.feature_id_count != 0 && tile.feature_id_count != tile.shared_segment_count) {
    return Status(kCodeFailure, kStoreBadTileData);
  }
  for (int section = kSectionSharedAttributeWords; section <= kSectionRawBytes; ++section) {
    const auto* region = builder->MemoryRegionForSection(section);
    if (region->block_start_size() != builder->slot_count() ||
        region->block_end_size() != builder->slot_count()) {
      return Status(kCodeFailure, kStoreSectionProtocol);
    }
  }
  return Status();
}

}  // namespace zud
