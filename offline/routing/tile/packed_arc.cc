#include "offline/routing/tile/packed_arc.h"

#include <algorithm>

namespace zud {

namespace {

bool IsCostModifier(uint32_t word) { return (word & 0x1E) == 0x1E; }

}  // namespace

bool RoadGraphArc::DecodeWithWords(int mode, RoadGraphTile* tile, const char* record,
                                   int32_t* cost) {
  *cost = static_cast<int32_t>(PackedArcRecord::CostField(record));
  const ArcAttributeWords words = PackedArcRecord::AttributeWords(record);
  for (int i = 0; i < words.count; ++i) {
    uint32_t word;
    if (words.shared) {
      const char* shared = tile->array(kArraySharedWords).At4(words.shared_index);
      if (shared == nullptr) continue;
      word = LoadU32(shared);
    } else {
      word = LoadU32(words.inline_words + 4 * i);
    }
    if (!IsCostModifier(word)) continue;
    if (mode == 1 && (word & 1)) continue;
    const int32_t delta = static_cast<int32_t>(word) >> 5;
    if (delta == 0) {
      *cost = static_cast<int32_t>(kUnreachedCost);
      return false;
    }
    *cost += delta;
  }
  return true;
}

ArcIterator::ArcIterator(RoadGraphTile* tile, uint32_t segment, int direction)
    : tile_(tile), direction_(direction) {
  const auto located = tile->array(kArraySegments).Locate(segment);
  const SegmentTableEntry* e = tile->SegmentAtPair(located);
  if (e != nullptr) Start(located, e);
}

void ExtendReverseArcIndex(RoadGraphTile* tile, uint32_t k) {
  ReverseArcIndex& index = tile->reverse_index();
  LazyBlockArray& segments = tile->array(kArraySegments);
  const uint32_t first_new = index.blocks_indexed;
  if (k < first_new || k >= segments.block_count()) return;
  // Places for the new blocks that decode, after the places given already. Targets in
  // [low, high) are the new blocks' segments; when every new block decoded their places are
  // contiguous from `old`.
  const uint32_t old = static_cast<uint32_t>(index.lists.size());
  const uint32_t low = segments.first_index(first_new);
  const uint32_t high = segments.cumulative_end(k);
  index.block_places.resize(k + 1, ReverseArcIndex::kNoPlace);
  uint32_t places = old;
  bool contiguous = true;
  for (uint32_t j = first_new; j <= k; ++j) {
    if (segments.LoadBlock(j) == nullptr) {
      contiguous = false;
      continue;
    }
    index.block_places[j] = places;
    places += segments.block_size(j);
  }
  index.lists.resize(places, {-1, -1});
  auto place_of = [&](uint32_t target) -> uint32_t {
    if (target < low || target >= high) return ReverseArcIndex::kNoPlace;
    if (contiguous) return old + (target - low);
    const auto [block, offset] = segments.Locate(target);
    return index.PlaceOf(block, offset);
  };
  for (uint32_t j = 0; j <= k; ++j) {
    const uint32_t first = segments.first_index(j);
    const uint32_t count = segments.block_size(j);
    if (count == 0 || index.block_places[j] == ReverseArcIndex::kNoPlace) continue;
    const auto* owners = reinterpret_cast<const SegmentTableEntry*>(segments.LoadBlock(j));
    if (owners == nullptr) continue;
    // The arc records of a block lie back to back: at most (area bytes / 4) of them. Room
    // grows at least twofold, so that extending block by block stays linear.
    if (owners[count - 1].arcs_end != nullptr && owners[0].arcs_begin != nullptr) {
      const size_t needed =
          index.records.size() +
          static_cast<size_t>(owners[count - 1].arcs_end - owners[0].arcs_begin) / 4;
      if (needed > index.records.capacity()) {
        index.records.reserve(std::max(needed, 2 * index.records.capacity()));
      }
    }
    for (uint32_t i = 0; i < count; ++i) {
      const SegmentTableEntry& owner = owners[i];
      const uint32_t o = first + i;
      for (const char* r = owner.arcs_begin; r != nullptr && r < owner.arcs_end;
           r = PackedArcRecord::Next(r)) {
        if (PackedArcRecord::HasFlagField(r) && !PackedArcRecord::ReverseAccess(r)) continue;
        const uint32_t place = place_of(PackedArcRecord::IndexField(r));
        if (place == ReverseArcIndex::kNoPlace) continue;
        const int32_t id = static_cast<int32_t>(index.records.size());
        index.records.push_back({-1, static_cast<int32_t>(o), r, r >= owner.arcs_mid});
        auto& list = index.lists[place];
        if (list.second == -1) {
          list.first = id;
        } else {
          index.records[list.second].next = id;
        }
        list.second = id;
      }
    }
  }
  // Each extension lists the reverse arcs of its new places only, all of them: their groups
  // follow the groups of the earlier places.
  for (uint32_t place = old; place < places; ++place) {
    ReverseArcGroup& group = index.groups.back();
    for (int side = 0; side < 2; ++side) {
      if (side == 1) group.mid = static_cast<uint32_t>(index.grouped.size());
      for (int32_t r = index.lists[place].first; r != -1; r = index.records[r].next) {
        const ReverseArcRecord& record = index.records[r];
        if (static_cast<int>(record.in_direction_1) == side) {
          index.grouped.push_back({record.arc, record.owner});
        }
      }
    }
    index.groups.push_back({static_cast<uint32_t>(index.grouped.size()), 0});
  }
  index.blocks_indexed = k + 1;
}

std::pair<int32_t, const char*> FindCheapestArc(int mode, RoadGraphTile* tile, uint32_t segment,
                                                RoadSegmentId target, int direction,
                                                int32_t* cost) {
  std::pair<int32_t, const char*> kept{-1, nullptr};
  int32_t kept_cost = static_cast<int32_t>(kUnreachedCost);
  const auto consider = [&](int32_t owner, const char* arc) {
    if (kept.second == nullptr) {
      kept = {owner, arc};
      return;
    }
    if (kept_cost == static_cast<int32_t>(kUnreachedCost)) {
      RoadGraphArc::Decode(mode, tile, kept.second, kept.first, &kept_cost);
    }
    int32_t new_cost;
    RoadGraphArc::Decode(mode, tile, arc, owner, &new_cost);
    if (new_cost < kept_cost) {
      kept = {owner, arc};
      kept_cost = new_cost;
    }
  };
  LazyBlockArray& segments = tile->array(kArraySegments);
  const auto located = segments.Locate(segment);
  const SegmentTableEntry* entry = tile->SegmentAtPair(located);
  if (entry != nullptr) {
    const char* const own_end = direction == 0 ? entry->arcs_mid : entry->arcs_end;
    for (const char* r = direction == 0 ? entry->arcs_begin : entry->arcs_mid;
         r != nullptr && r < own_end; r = PackedArcRecord::Next(r)) {
      RoadSegmentId id;
      if (tile->ResolveSegment(PackedArcRecord::IndexField(r), &id) && id == target) {
        consider(-1, r);
      }
    }
    // The reverse arcs to `target` are the target's own: those of its run of the other
    // direction that name this segment, where the reverse index would hold them (the target
    // is local, in a block not after this segment's, and the record is open to reverse
    // access), in the index's order. Reading them there spares the index, which would read
    // every block of the tile up to this segment's.
    const uint32_t other = static_cast<uint32_t>(SegmentIndexOf(target));
    if (SegmentTileKey(target) == tile->key() && other < tile->local_segment_count()) {
      const auto other_located = segments.Locate(other);
      const SegmentTableEntry* owner =
          other_located.first <= located.first ? tile->SegmentAtPair(other_located) : nullptr;
      if (owner != nullptr) {
        const char* const end = direction == 0 ? owner->arcs_end : owner->arcs_mid;
        for (const char* r = direction == 0 ? owner->arcs_mid : owner->arcs_begin;
             r != nullptr && r < end; r = PackedArcRecord::Next(r)) {
          if (PackedArcRecord::HasFlagField(r) && !PackedArcRecord::ReverseAccess(r)) continue;
          if (PackedArcRecord::IndexField(r) == segment) consider(static_cast<int32_t>(other), r);
        }
      }
    }
  }
  if (cost != nullptr) *cost = kept_cost;
  return kept;
}

}  // namespace zud
