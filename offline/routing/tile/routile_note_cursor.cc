/*
 * Walks a segment's note list for one kind and tells which segments the current note applies to.
 * RoutileNoteIterator stops at the next note that has the right kind byte and parses, then
 * prepares one of two helpers: NotePathResolver when the note has position lists, NoteListMatcher
 * otherwise. RoutileNoteCursor makes the same choice on each pattern query. Both helpers point at
 * the iterator's own note, so they describe the current note and change when it advances.
 */
#include "offline/routing/tile/routile_note_cursor.h"

#include "offline/routing/tile/packed_arc.h"

namespace zud {
namespace {

// The index of the detail holding segment i's data, or 0xFFFFFFFF when unreadable.
uint32_t CanonicalIndex(RoadGraphTile* tile, uint32_t i) {
  const SegmentDetail* detail = tile->DetailAt(i);
  if (detail == nullptr) return 0xFFFFFFFF;
  return detail->has_twin ? detail->twin : i;
}

}  // namespace

bool NoteListMatcher::Matches(const RoadSegmentHandle& handle, int i, RoadGraphTile* tile) const {
  if (note_ == nullptr || i < 0 || i >= note_->field_1_size()) return false;
  const uint32_t e = static_cast<uint32_t>(note_->field_1(i));
  // An entry of -1 names no segment. Others are indexes in the note's tile, so `tile` must be that
  // tile; comparing packed ids lets `handle` belong to another one.
  if (e == 0xFFFFFFFF) return false;
  const RoadSegmentHandle canonical = handle.Canonical();
  RoadSegmentId id;
  if (!canonical.IsValid() || !tile->ResolveSegment(e, &id)) return false;
  return id == canonical.PackedId();
}

void NotePathResolver::Reset(RoadGraphTile* tile, const corvid::RoutileNote* note,
                             uint32_t canonical) {
  tile_ = tile;
  note_ = note;
  base_ = note->field_2_size();
  // One slot per path position, -1 while unresolved. Two backward and three forward entries give
  // six slots with the note's own segment at 2.
  memo_.assign(static_cast<size_t>(note->field_2_size()) + note->field_3_size() + 1, -1);
  memo_[base_] = static_cast<int32_t>(canonical);
}

int32_t NotePathResolver::Resolve(int32_t p) {
  if (tile_ == nullptr || p < 0 || static_cast<size_t>(p) >= memo_.size()) return -1;
  // Successes are remembered and failures are not, so a failed position is walked again on the
  // next call.
  if (memo_[p] >= 0) return memo_[p];
  if (p == base_) return -1;
  const bool backward = p < base_;
  // Walk outward from the note's own segment; iterative so that long lists cannot exhaust
  // the stack.
  for (int32_t i = backward ? base_ - 1 : base_ + 1; backward ? i >= p : i <= p;
       backward ? --i : ++i) {
    if (memo_[i] >= 0) continue;
    const int32_t r = memo_[backward ? i + 1 : i - 1];
    if (r < 0) return -1;
    // Both lists run outward from the base. With base 2, position 1 uses field_2(0), position 0
    // field_2(1), and position 4 field_3(1).
    const int32_t k = backward ? note_->field_2(base_ - i - 1) : note_->field_3(i - base_ - 1);
    const uint32_t segment = CanonicalIndex(tile_, static_cast<uint32_t>(r));
    if (segment == 0xFFFFFFFF || k < 0) return -1;
    int32_t target = -1;
    int32_t seen = 0;
    for (ArcIterator it(tile_, segment, backward ? 1 : 0); !it.done(); it.Next()) {
      // Flagged arcs are skipped before counting, so k counts the remaining ones. GetSuccessors
      // filters further, so k is not an index into its result.
      if (PackedArcRecord::HasFlagField(it.arc())) continue;
      if (seen++ == k) {
        target = it.owner() >= 0 ? it.owner()
                                 : static_cast<int32_t>(PackedArcRecord::IndexField(it.arc()));
        break;
      }
    }
    if (target < 0) return -1;
    // Backward steps store the canonical index, while forward steps keep the arc's target as
    // found; CanonicalAt evens this out. Targets at or above the local count have no local detail
    // to look up.
    if (backward && static_cast<uint32_t>(target) < tile_->local_segment_count()) {
      const uint32_t canonical = CanonicalIndex(tile_, static_cast<uint32_t>(target));
      if (canonical == 0xFFFFFFFF) return -1;
      target = static_cast<int32_t>(canonical);
    }
    memo_[i] = target;
  }
  return memo_[p];
}

uint32_t NotePathResolver::CanonicalAt(int32_t p) {
  const int32_t r = Resolve(p);
  if (r < 0) return 0xFFFFFFFF;
  if (static_cast<uint32_t>(r) >= tile_->local_segment_count()) return static_cast<uint32_t>(r);
  return CanonicalIndex(tile_, static_cast<uint32_t>(r));
}

bool NotePathResolver::Matches(const RoadSegmentHandle& handle, int32_t p, RoadGraphTile* tile,
                               bool strict) {
  const int32_t r = Resolve(p);
  RoadSegmentId id;
  if (r < 0 || !tile_->ResolveSegment(static_cast<uint32_t>(r), &id)) return false;
  if (id == handle.PackedId()) return true;
  // A twin is an index in the handle's own tile, so the canonical comparison cannot succeed across
  // tiles.
  if (handle.tile() == nullptr || SegmentTileKey(id) != handle.tile()->key()) return false;
  const RoadSegmentHandle canonical = handle.Canonical();
  if (!canonical.IsValid()) return false;
  // Strict mode wants a handle with a twin and compares the two details field by field, so
  // direction counts. If the resolved segment lies outside `tile`, the canonical comparison below
  // decides.
  if (strict) {
    const SegmentDetail* own = handle.GetRecord();
    if (own == nullptr || !own->has_twin) return false;
    if (tile != nullptr && SegmentTileKey(id) == tile->key()) {
      const SegmentDetail* other = tile->DetailAt(static_cast<uint32_t>(SegmentIndexOf(id)));
      return other != nullptr && other->direction == own->direction &&
             other->has_twin == own->has_twin && other->flag2 == own->flag2 &&
             other->reserved == own->reserved && other->shared_segment == own->shared_segment;
    }
  }
  return id == canonical.PackedId();
}

RoutileNoteIterator::RoutileNoteIterator(const RoadSegmentHandle& handle, int32_t kind)
    : handle_(handle), kind_(kind) {
  // current_ still holds kNoNoteList here, so the iterator starts out done.
  if (handle_.tile() == nullptr) return;
  RoadSegmentHandle list_owner = handle_;
  first_ = handle_.NoteList(kind, &list_owner);
  current_ = first_;
  Find();
}

void RoutileNoteIterator::Find() {
  RoadGraphTile* tile = handle_.tile();
  while (current_ != kNoNoteList) {
    uint32_t word;
    if (NoteWordAt(tile, current_, &word) && NoteKindAt(tile, word) == kind_) {
      note_.Clear();
      if (ParseNoteAt(tile, word, &note_)) {
        // The stored body carries no kind, so it is set after parsing, and only when the enum
        // knows the value.
        if (corvid::RoutileNoteKind_IsValid(kind_)) {
          note_.set_kind(static_cast<corvid::RoutileNoteKind>(kind_));
        }
        word_ = word;
        if (has_positions()) {
          resolver_.Reset(tile, &note_, handle_.Canonical().index());
        } else {
          matcher_.set_note(&note_);
        }
        return;
      }
    }
    current_ = NextNotePosition(tile, current_);
  }
}

// Find reuses note_, so references taken from note() or from the cursor's Name() do not keep the
// old note.
void RoutileNoteIterator::Advance() {
  if (current_ == kNoNoteList) return;
  current_ = NextNotePosition(handle_.tile(), current_);
  Find();
}

int32_t NoteTypeOfKind(int32_t kind) {
  for (int32_t type = 1; type <= 10; ++type) {
    if (NoteKindCode(type) == kind) return type;
  }
  if (kind == 23 || kind == 100 || kind == 101 || kind < 0) return 0;
  // Kinds above 10 that the table lacks are their own type, so 40 gives 40. Small ones it lacks,
  // such as 5 and 9, give 0.
  return kind > 10 ? kind : 0;
}

const void* RoutileNoteCursor::PositionObject() {
  if (it_.has_positions()) return &it_.resolver();
  return &it_.matcher();
}

int32_t RoutileNoteCursor::PatternSize() {
  const corvid::RoutileNote& note = it_.note();
  if (!it_.has_positions()) return note.field_1_size();
  return note.field_2_size() + note.field_3_size() + 1;
}

bool RoutileNoteCursor::PatternMatches(const RoadSegmentHandle& handle, int32_t p,
                                       bool forwards) {
  // After the end the iterator may still hold the last note, so done() is tested as well as the
  // range. `forwards` becomes the resolver's strict flag and has no effect on list notes.
  if (it_.done() || p < 0 || p >= PatternSize()) return false;
  RoadGraphTile* tile = it_.handle().tile();
  if (it_.has_positions()) return it_.resolver().Matches(handle, p, tile, forwards);
  return it_.matcher().Matches(handle, p, tile);
}

int32_t RoutileNoteCursor::PatternSegment(int32_t p) {
  if (it_.done() || p < 0 || p >= PatternSize()) return -1;
  if (it_.has_positions()) return it_.resolver().Resolve(p);
  return it_.note().field_1(p);
}

uint64_t RoutileNoteCursor::IdOf(uint32_t note_id) {
  const RoadSegmentHandle& handle = it_.handle();
  const uint64_t key = handle.tile() == nullptr ? kNoTileKey : handle.tile()->key();
  return ((uint64_t{note_id} << 32) | key) * 16 + handle.CountryIndex();
}

// Bit 31 is masked off so that the id does not depend on whether another note follows in the list.
uint64_t RoutileNoteCursor::Id() { return IdOf(it_.word() & 0x7FFFFFFF); }

uint64_t RoutileNoteCursor::IdAt(uint32_t k) { return IdOf((it_.word() & 0x7FFFFFFF) + 1 + k); }

// The table keeps ownership; the pointer lasts until the key is replaced or Destroy runs.
OwnedObject* OwnedObjectTable::Get(uint64_t key) const {
  auto it = map_.find(key);
  return it == map_.end() ? nullptr : it->second.get();
}

void OwnedObjectTable::Destroy() {
  map_.clear();
  // Resetting one by one fixes the front-to-back order, which clear() alone does not promise.
  for (auto& object : list_) object.reset();
  list_.clear();
  list_.shrink_to_fit();
}

}  // namespace zud
