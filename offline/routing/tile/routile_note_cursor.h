// The notes of one kind attached to a road segment: RoutileNoteIterator walks the segment's
// note list (array 4 of its tile) and parses each note of the wanted kind (array 3);
// RoutileNoteCursor is the NoteCursor the describer and the snap tiles use over it.
//
// Note record at byte offset o of array 3: one kind byte, a prefix-varint length, then the
// serialized corvid.RoutileNote without its kind. Every read stays inside the note's block
// and the list's array: a bad note reads as absent. Not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_TILE_ROUTILE_NOTE_CURSOR_H_
#define ZUD_OFFLINE_ROUTING_TILE_ROUTILE_NOTE_CURSOR_H_

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "offline/routing/tile/road_segment_handle.h"
#include "proto/routing/describer.pb.h"
#include "proto/routing/routile.pb.h"

namespace zud {

// Where a note applies, for notes without position lists: entries of its field 1.
class NoteListMatcher {
 public:
  void set_note(const corvid::RoutileNote* note) { note_ = note; }
  // Whether entry i of field 1 names `handle`'s canonical segment in `tile`.
  bool Matches(const RoadSegmentHandle& handle, int i, RoadGraphTile* tile) const;

 private:
  const corvid::RoutileNote* note_ = nullptr;
};

// Where a note applies, for notes with position lists (fields 2 backward, 3 forward): the
// path of segments reached from the note's own segment by the k-th arcs the lists give.
class NotePathResolver {
 public:
  void Reset(RoadGraphTile* tile, const corvid::RoutileNote* note, uint32_t canonical);
  // The segment index at path position p, or -1.
  int32_t Resolve(int32_t p);
  // Resolve(p) turned into its canonical detail's index (local segments); 0xFFFFFFFF for none.
  uint32_t CanonicalAt(int32_t p);
  bool Matches(const RoadSegmentHandle& handle, int32_t p, RoadGraphTile* tile, bool strict);
  int32_t base() const { return base_; }

 private:
  RoadGraphTile* tile_ = nullptr;
  const corvid::RoutileNote* note_ = nullptr;
  int32_t base_ = 0;
  std::vector<int32_t> memo_;
};

class RoutileNoteIterator {
 public:
  RoutileNoteIterator(const RoadSegmentHandle& handle, int32_t kind);
  RoutileNoteIterator(const RoutileNoteIterator&) = delete;
  RoutileNoteIterator& operator=(const RoutileNoteIterator&) = delete;

  bool done() const { return current_ == kNoNoteList; }
  // Steps past the current note to the next one of the wanted kind.
  void Advance();
  const corvid::RoutileNote& note() const { return note_; }
  // The reference word of the current note.
  uint32_t word() const { return word_; }
  const RoadSegmentHandle& handle() const { return handle_; }
  bool has_positions() const { return note_.field_2_size() > 0 || note_.field_3_size() > 0; }
  NoteListMatcher& matcher() { return matcher_; }
  NotePathResolver& resolver() { return resolver_; }

 private:
  void Find();

  RoadSegmentHandle handle_;
  int32_t kind_;
  uint32_t first_ = kNoNoteList;
  uint32_t current_ = kNoNoteList;
  uint32_t word_ = 0;
  corvid::RoutileNote note_;
  NoteListMatcher matcher_;
  NotePathResolver resolver_;
};

// The note types of kinds: type n names kind NoteKindCode(n); kinds 23, 100, 101 and -1
// have none (0).
int32_t NoteTypeOfKind(int32_t kind);

class NoteCursor {
 public:
  virtual ~NoteCursor() = default;
  virtual bool Done() = 0;
  virtual void Next() = 0;
  virtual int32_t NoteType() = 0;
  virtual int32_t ConstantValue() = 0;
  // The matcher for notes without position lists, else the path resolver.
  virtual const void* PositionObject() = 0;
  virtual uint64_t Id() = 0;
  virtual uint64_t IdAt(uint32_t k) = 0;
  virtual const corvid::PDataName& Name() = 0;
  virtual const corvid::PDataSign& Sign() = 0;
  virtual const corvid::BorderLocationName& BorderLocationName() = 0;
  virtual const corvid::PDataName& SecondName() = 0;
  virtual const RepeatedPtrField<corvid::ManeuverAttributes>& ManeuverAttributes() = 0;
  virtual const corvid::PDataToll& Toll() = 0;
  virtual const corvid::PDataName& ThirdName() = 0;
  // The current note's segment pattern: its number of positions, and whether position p names
  // `handle` when a path is compared forwards (or backwards) from the note's segment.
  virtual int32_t PatternSize() { return 0; }
  virtual bool PatternMatches(const RoadSegmentHandle& /*handle*/, int32_t /*p*/,
                              bool /*forwards*/) {
    return false;
  }
  // The segment (an index or entry of the note's tile) at position p of the current note's
  // pattern; -1 when p lies outside it or the position cannot be resolved.
  virtual int32_t PatternSegment(int32_t /*p*/) { return -1; }
};

class RoutileNoteCursor : public NoteCursor {
 public:
  RoutileNoteCursor(const RoadSegmentHandle& handle, int32_t kind) : it_(handle, kind) {}

  bool Done() override { return it_.done(); }
  void Next() override { it_.Advance(); }
  int32_t NoteType() override { return NoteTypeOfKind(static_cast<int32_t>(it_.note().kind())); }
  int32_t ConstantValue() override { return 255; }
  const void* PositionObject() override;
  // ((note id << 32) | tile key) * 16 + the shared segment's country index (0 when its word
  // cannot be read).
  uint64_t Id() override;
  uint64_t IdAt(uint32_t k) override;
  const corvid::PDataName& Name() override { return it_.note().name(); }
  const corvid::PDataSign& Sign() override { return it_.note().sign(); }
  const corvid::BorderLocationName& BorderLocationName() override {
    return it_.note().border_location_name();
  }
  const corvid::PDataName& SecondName() override { return it_.note().second_name(); }
  const RepeatedPtrField<corvid::ManeuverAttributes>& ManeuverAttributes() override {
    return it_.note().maneuver_attributes();
  }
  const corvid::PDataToll& Toll() override { return it_.note().toll(); }
  const corvid::PDataName& ThirdName() override { return it_.note().third_name(); }
  // Notes without position lists: the entries of field 1; others: field 2, the note's own
  // segment, field 3.
  int32_t PatternSize() override;
  bool PatternMatches(const RoadSegmentHandle& handle, int32_t p, bool forwards) override;
  // Notes without position lists: entry p of field 1; others: the resolved segment index.
  int32_t PatternSegment(int32_t p) override;

 private:
  uint64_t IdOf(uint32_t note_id);
  RoutileNoteIterator it_;
};

// Objects owned by key, and further owned objects.
class OwnedObject {
 public:
  virtual ~OwnedObject() = default;
};

class OwnedObjectTable {
 public:
  OwnedObjectTable() = default;
  OwnedObjectTable(const OwnedObjectTable&) = delete;
  OwnedObjectTable& operator=(const OwnedObjectTable&) = delete;
  ~OwnedObjectTable() { Destroy(); }

  // Stores `object` under `key`, destroying an object stored there before.
  void Put(uint64_t key, std::unique_ptr<OwnedObject> object) { map_[key] = std::move(object); }
  OwnedObject* Get(uint64_t key) const;
  void Keep(std::unique_ptr<OwnedObject> object) { list_.push_back(std::move(object)); }
  size_t size() const { return map_.size(); }
  // Releases every object, keyed ones first, then the list in order.
  void Destroy();

 private:
  std::unordered_map<uint64_t, std::unique_ptr<OwnedObject>> map_;
  std::vector<std::unique_ptr<OwnedObject>> list_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TILE_ROUTILE_NOTE_CURSOR_H_
