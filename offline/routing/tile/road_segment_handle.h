// RoadSegmentHandle: a value naming one road segment of a decoded tile, copied freely and
// owning nothing. It answers what the matcher, the shortcut expansion and the describer ask
// of a segment: polyline, length, country, notes and the segments that follow it. A handle
// is valid only while its road graph keeps the tile; operations on unreadable data give
// empty or false results. Not thread-safe (the length cache is the only state it changes).
#ifndef ZUD_OFFLINE_ROUTING_TILE_ROAD_SEGMENT_HANDLE_H_
#define ZUD_OFFLINE_ROUTING_TILE_ROAD_SEGMENT_HANDLE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "offline/routing/tile/road_graph_tile.h"
#include "offline/routing/tile/tile_key.h"
#include "proto/routing/routile.pb.h"

namespace zud {

class NoteCursor;

// Mean Earth radius of segment lengths, in meters.
constexpr double kEarthRadiusMeters = 6371010.0;

// The kind byte a note-kind number stands for: 0 -> -1, 1..4 -> 1..4, 5 -> 6, 6 -> 7,
// 7 -> 8, 8 -> 12, 9 -> 16, 10 -> 22; numbers above 10 unchanged.
int32_t NoteKindCode(int32_t number);

class RoadSegmentHandle {
 public:
  RoadSegmentHandle() = default;
  RoadSegmentHandle(RoadGraphTile* tile, uint32_t index) : tile_(tile), index_(index) {}
  virtual ~RoadSegmentHandle() = default;
  RoadSegmentHandle(const RoadSegmentHandle&) = default;
  RoadSegmentHandle& operator=(const RoadSegmentHandle&) = default;

  // The polyline in radians (latitude, longitude), appended to *out.
  virtual void GetPolyline(std::vector<std::pair<double, double>>* out);
  // The shared segment's feature id; false when the tile stores none or it is unreadable.
  virtual bool GetFeatureId(std::pair<uint64_t, uint64_t>* out);
  virtual std::string GetCountryCode();
  // A cursor over the notes of kind NoteKindCode(number) of this segment.
  virtual std::unique_ptr<NoteCursor> NewNoteCursor(int32_t number);
  virtual bool HasNoteOfKind(int32_t number);
  // The polyline's length in meters, computed once.
  virtual float GetLengthMeters();
  virtual uint64_t GetRoadKey();
  // Whether the kind-23 note's code, shifted right by 4 while above `code`, equals it.
  virtual bool HasNoteCodePrefix(int32_t code);
  virtual bool ExtraPredicate1() { return false; }
  // The segments reached by direction-0 arcs without shortcut field: valid, without twin,
  // and not this segment's other direction; in arc order.
  virtual std::vector<std::unique_ptr<RoadSegmentHandle>> GetSuccessors();
  virtual bool ExtraPredicate2() { return false; }

  RoadGraphTile* tile() const { return tile_; }
  uint32_t index() const { return index_; }

  const SegmentDetail* GetRecord() const;
  bool IsValid() const { return tile_ != nullptr && GetRecord() != nullptr; }
  // The handle of the detail holding this segment's data (its twin's when it has one).
  RoadSegmentHandle Canonical() const;
  RoadSegmentId PackedId() const {
    return MakeRoadSegmentId(tile_ == nullptr ? kNoTileKey : tile_->key(), index_);
  }
  // The array-4 index of the first note-reference word of the segment's list for `kind`, or
  // kNoNoteList for an empty or unreadable list; *out_handle (when given) becomes the handle
  // whose detail the list came from.
  uint32_t NoteList(int32_t kind, RoadSegmentHandle* out_handle) const;
  bool GetPolylineE5(std::vector<std::pair<int32_t, int32_t>>* out) const;
  // The segment's country, or the default country when unreadable.
  const corvid::RoutileCountry& GetCountry() const;
  // The low four bits of the shared segment's country word; 0 when unreadable.
  uint32_t CountryIndex() const;

 private:
  RoadGraphTile* tile_ = nullptr;
  uint32_t index_ = 0xFFFFFFFF;
  float length_ = -1.0f;
};

// No note list.
constexpr uint32_t kNoNoteList = 0xFFFFFFFF;

// The reference word at array-4 index `position`, or nullopt when unreadable.
bool NoteWordAt(RoadGraphTile* tile, uint32_t position, uint32_t* word);
// The position after `position` in its list: position + 1 when bit 31 of its word is set,
// else kNoNoteList.
uint32_t NextNotePosition(RoadGraphTile* tile, uint32_t position);
// The kind byte of the note a reference word points at, or -1 when unreadable.
int32_t NoteKindAt(RoadGraphTile* tile, uint32_t word);
// Parses the note a reference word points at; its prefix-varint length and bytes must lie
// inside the note's block. False when unreadable or malformed.
bool ParseNoteAt(RoadGraphTile* tile, uint32_t word, corvid::RoutileNote* note);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_TILE_ROAD_SEGMENT_HANDLE_H_
