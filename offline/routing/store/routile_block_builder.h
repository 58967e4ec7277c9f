// RoutileBlockBuilder: collects the encoded sections of one stored road-graph tile into
// blocks, one block per routile slot and section group, and records where each section's
// run lies in the tile header's memory regions.
//
// A section's MemoryRegionProto gets one run per slot:
//   block_start[k]  offset of run k's first byte within its block (after alignment padding)
//   block_end[k]    offset after run k's last byte
//   block_slice[k]  index of the slice holding run k's block; written from the first run whose
//                   slice is above 0 on, with zeros for the earlier runs
//   block_record_count[k]  sections 1, 3, 5 and 7 only: the run's element count
// Elements are numbered across the whole tile: the first element of run k has the index
// (sum of the lengths of runs 0..k-1) / record size.
//
// Protocol per slot and group: BeginSlot, then for each section BeginSection, the encoder's
// appends, EndSection; then FlushPendingBlock hands the block to the slice writer. The tile-
// wide tables the encoders share (shared attribute words, note blob offsets, note-set element
// indexes, twin table, countries) live in tile(). One builder per tile build; not thread-safe.
#ifndef ZUD_OFFLINE_ROUTING_STORE_ROUTILE_BLOCK_BUILDER_H_
#define ZUD_OFFLINE_ROUTING_STORE_ROUTILE_BLOCK_BUILDER_H_

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "offline/routing/store/routile_block_writer.h"
#include "offline/routing/store/tile_data_file_writer.h"
#include "proto/routing/routile.pb.h"
#include "proto/routing/routing.pb.h"
#include "util/status.h"

namespace zud {

// Section numbers. 11 marks "no section"; 12 is written only by the reroute tile store.
constexpr int kSectionSharedAttributeWords = 0;
constexpr int kSectionExternalRefs = 1;
constexpr int kSectionArcs = 2;
constexpr int kSectionNodes = 3;
constexpr int kSectionNoteBlobs = 4;
constexpr int kSectionPolylines = 5;
constexpr int kSectionNoteSets = 6;
constexpr int kSectionSegments = 7;
constexpr int kSectionSharedSegmentCountries = 8;
constexpr int kSectionFeatureIds = 9;
constexpr int kSectionRawBytes = 10;
constexpr int kSectionNone = 11;
constexpr int kSectionSnaptile = 12;

// Bytes per element of a section (1 for byte streams); -1 for kSectionNone.
int RoutileSectionRecordSize(int section);

// The format version written into every stored tile header.
constexpr int32_t kStoredTileFormatVersion = 11;

// What the encoders of one tile share across slots and sections.
struct RoutileTileState {
  // The routiles of the cell, in slot order (borrowed).
  std::vector<const corvid::Routile*> routiles;
  // Shared attribute words in index order, and each word's index.
  std::vector<uint32_t> shared_words;
  std::unordered_map<uint32_t, int32_t> shared_word_index;
  bool shared_words_written = false;
  int32_t shared_segment_count = 0;
  int32_t feature_id_count = 0;
  // One entry per note of the tile, in slot order: the element index of its blob in section 4,
  // or -1 for a note without blob.
  std::vector<int32_t> note_blob_offsets;
  // One entry per note set of the tile: its element index in section 6.
  std::vector<int32_t> note_set_indexes;
  // (shared segment index, reversed) of each segment without reference, to its tile-wide index.
  std::map<std::pair<int32_t, bool>, int32_t> twins;
  // The countries of every routile; written once as the first blob of section 4.
  lumo_zud_offline::routing::RCellSmallData small_data;
  bool small_data_written = false;
};

class RoutileBlockBuilder {
 public:
  RoutileBlockBuilder() = default;
  RoutileBlockBuilder(const RoutileBlockBuilder&) = delete;
  RoutileBlockBuilder& operator=(const RoutileBlockBuilder&) = delete;

  // Prepares the builder for one tile whose header is `header` (borrowed, and the header's
  // cell_header already set): the two payload file names and read-ahead flags go to the
  // header's lists, its format field gets kStoredTileFormatVersion. The writers are borrowed
  // for the build.
  void Init(int32_t slot_count, int32_t encryption_kind, const std::string file_names[2],
            const bool prefetch[2], TileDataFileWriter* writers[2],
            lumo_zud_offline::routing::RCellHeader* header);

  // Starts the block of one slot: its payload file (0 or 1), its compression request
  // (kSliceZlib or kSliceXz); the slice index is the number of slices recorded so far.
  void BeginSlot(int32_t file_index, int32_t compression);

  // Starts a run of `section`: pads the block to the section's alignment (1, 2 or 4) and
  // records the run's start. kStoreSectionProtocol when no slot is prepared or the section is
  // kSectionNone or above kSectionSnaptile.
  Status BeginSection(int section);
  // Ends the current run: records its end, its slice and, for sections 1, 3, 5 and 7, the
  // element count set by SetRunElementCount. kStoreSectionProtocol without a current
  // section.
  Status EndSection();
  // Index of the next element of the current section across the tile; -1 without one.
  int32_t ElementIndex() const;
  void AppendPending(const char* bytes, size_t n) { pending_.append(bytes, n); }
  void AppendPending(const std::string& bytes) { pending_.append(bytes); }
  // The region of `section`, created in the header on first use; null for kSectionNone and
  // above kSectionSnaptile.
  lumo_zud_offline::routing::MemoryRegionProto* MemoryRegionForSection(int section);

  // The element count that EndSection records for the run (sections 1, 3, 5, 7).
  void SetRunElementCount(int32_t count) { run_element_count_ = count; }

  int current_section() const { return current_section_; }
  int32_t slot_count() const { return slot_count_; }
  int32_t cell_x() const { return cell_x_; }
  int32_t cell_y() const { return cell_y_; }
  int32_t cell_level() const { return cell_level_; }
  const std::string& pending() const { return pending_; }
  lumo_zud_offline::routing::RCellHeader* header() { return header_; }
  RoutileTileState& tile() { return tile_; }
  // The slice writer's context (tests point its random source at a fake).
  SliceWriterContext* writer_context() { return &writer_context_; }

 private:
  friend Status FlushPendingBlock(RoutileBlockBuilder* builder);

  int current_section_ = kSectionNone;
  int32_t slot_count_ = 0;
  int32_t run_base_ = 0;
  int32_t run_start_ = 0;
  int32_t record_size_ = -1;
  int32_t file_index_ = -1;
  int32_t slice_index_ = -1;
  int32_t run_element_count_ = 0;
  int32_t compression_ = kSliceXz;
  lumo_zud_offline::routing::RCellHeader* header_ = nullptr;
  SliceWriterContext writer_context_;
  std::string pending_;
  int32_t cell_x_ = 0;
  int32_t cell_y_ = 0;
  int32_t cell_level_ = 0;
  RoutileTileState tile_;
};

// Hands a non-empty pending block, with its file index and compression, to
// WriteRoutileBlock and returns its error; then (also for an empty block) clears the slot.
Status FlushPendingBlock(RoutileBlockBuilder* builder);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_ROUTILE_BLOCK_BUILDER_H_
