/*
 * Gathers the sections of one stored tile into byte blocks and records in the tile header where
 * each run of a section starts and ends. Init prepares a tile, BeginSlot opens a block, and
 * BeginSection and EndSection bracket the bytes appended to the pending buffer. FlushPendingBlock
 * passes the buffer to the slice writer and closes the slot, so a new BeginSlot is needed before
 * further sections. Element numbers continue from one block to the next because each new run
 * derives its base from the runs already in the header.
 */
#include "offline/routing/store/routile_block_builder.h"

#include <climits>

#include "offline/routing/store/detail_codes.h"

namespace zud {

using lumo_zud_offline::routing::MemoryRegionProto;
using lumo_zud_offline::routing::RCellHeader;

// Sections of size 1 are byte streams, for which an element index is a byte offset. The size also
// determines the padding in BeginSection.
int RoutileSectionRecordSize(int section) {
  switch (section) {
    case kSectionSharedAttributeWords:
    case kSectionArcs:
    case kSectionNoteSets:
    case kSectionSharedSegmentCountries:
      return 4;
    case kSectionFeatureIds:
      return 16;
    case kSectionExternalRefs:
    case kSectionNodes:
    case kSectionNoteBlobs:
    case kSectionPolylines:
    case kSectionSegments:
    case kSectionRawBytes:
    case kSectionSnaptile:
      return 1;
    default:
      return -1;
  }
}

// File names and read-ahead flags are appended to the header's lists, so the header should arrive
// with those lists empty. The cell position and level are copied now, which is why the cell header
// must be filled in beforehand.
void RoutileBlockBuilder::Init(int32_t slot_count, int32_t encryption_kind,
                               const std::string file_names[2], const bool prefetch[2],
                               TileDataFileWriter* writers[2], RCellHeader* header) {
  current_section_ = kSectionNone;
  slot_count_ = slot_count;
  run_base_ = 0;
  run_start_ = 0;
  record_size_ = -1;
  file_index_ = -1;
  slice_index_ = -1;
  run_element_count_ = 0;
  compression_ = kSliceXz;
  header_ = header;
  writer_context_.encryption_kind = encryption_kind;
  writer_context_.header = header;
  writer_context_.writers[0] = writers[0];
  writer_context_.writers[1] = writers[1];
  writer_context_.keys_stored = false;
  pending_.clear();
  cell_x_ = header->cell_header().cell_id().x();
  cell_y_ = header->cell_header().cell_id().y();
  cell_level_ = header->cell_header().level();
  // Drops the shared words, offsets and twins of a previous tile, whose indexes would be
  // meaningless in this one.
  tile_ = RoutileTileState();
  for (int i = 0; i < 2; ++i) {
    header->add_data_file_name(file_names[i]);
    header->add_prefetch_file(prefetch[i]);
  }
  header->set_field_15(kStoredTileFormatVersion);
}

// Any bytes still pending are discarded, so the previous block must be flushed first. That order
// also matters for the slice index, which is taken from the number of slices in the header at this
// moment.
void RoutileBlockBuilder::BeginSlot(int32_t file_index, int32_t compression) {
  file_index_ = file_index;
  slice_index_ = header_->slice_size();
  compression_ = compression;
  pending_.clear();
}

MemoryRegionProto* RoutileBlockBuilder::MemoryRegionForSection(int section) {
  switch (section) {
    case kSectionSharedAttributeWords: return header_->mutable_region_0();
    case kSectionExternalRefs: return header_->mutable_region_1();
    case kSectionArcs: return header_->mutable_region_2();
    case kSectionNodes: return header_->mutable_region_3();
    case kSectionNoteBlobs: return header_->mutable_region_4();
    case kSectionPolylines: return header_->mutable_region_5();
    case kSectionNoteSets: return header_->mutable_region_6();
    case kSectionSegments: return header_->mutable_region_7();
    case kSectionSharedSegmentCountries: return header_->mutable_region_8();
    case kSectionFeatureIds: return header_->mutable_region_9();
    case kSectionRawBytes: return header_->mutable_region_10();
    case kSectionSnaptile: return header_->mutable_snaptile_region();
    default: return nullptr;
  }
}

Status RoutileBlockBuilder::BeginSection(int section) {
  // The slice index is -1 after Init and after each flush, so this refuses a section outside a
  // slot.
  if (slice_index_ == -1) return Status(kCodeFailure, kStoreSectionProtocol);
  MemoryRegionProto* region = MemoryRegionForSection(section);
  if (region == nullptr) return Status(kCodeFailure, kStoreSectionProtocol);
  // Offsets are 32-bit in the region records.
  if (pending_.size() > static_cast<size_t>(INT32_MAX) - 4) {
    return Status(kCodeFailure, kStoreSectionProtocol);
  }
  current_section_ = section;
  record_size_ = RoutileSectionRecordSize(section);
  // Sizes 4 and 16 both align to 4, byte streams to 1. The padding goes in before the run start is
  // taken, so it belongs to no run and does not disturb element numbers.
  const size_t alignment = (record_size_ & 1) ? 1 : (record_size_ & 2) ? 2 : 4;
  while (pending_.size() % alignment != 0) pending_.push_back('\0');

  // Sums the lengths of the completed runs of this section. For feature ids, runs of 32 and 48
  // bytes make 80, so with 16-byte records the new run begins at element 5.
  int64_t prior = 0;
  const int runs = region->block_start_size() < region->block_end_size()
                       ? region->block_start_size()
                       : region->block_end_size();
  for (int k = 0; k < runs; ++k) {
    prior += static_cast<int64_t>(region->block_end(k)) - region->block_start(k);
  }
  run_start_ = static_cast<int32_t>(pending_.size());
  run_base_ = static_cast<int32_t>(record_size_ == -1 ? -prior : prior / record_size_);
  run_element_count_ = 0;
  region->add_block_start(static_cast<uint32_t>(run_start_));
  return Status();
}

// Adds the whole records appended since the run began to the run's base. With base 5 and 32 bytes
// of 16-byte records so far, the next element is 7.
int32_t RoutileBlockBuilder::ElementIndex() const {
  if (record_size_ == -1 || current_section_ == kSectionNone) return -1;
  const int64_t in_run = static_cast<int64_t>(pending_.size()) - run_start_;
  return static_cast<int32_t>(run_base_ + in_run / record_size_);
}

Status RoutileBlockBuilder::EndSection() {
  MemoryRegionProto* region = MemoryRegionForSection(current_section_);
  if (current_section_ == kSectionNone || region == nullptr) {
    return Status(kCodeFailure, kStoreSectionProtocol);
  }
  if (pending_.size() > static_cast<size_t>(INT32_MAX)) {
    return Status(kCodeFailure, kStoreSectionProtocol);
  }
  // The end is an offset in the block, not a length, and excludes any padding that a following
  // section adds.
  region->add_block_end(static_cast<uint32_t>(pending_.size()));
  // While a section's runs lie in slice 0 the list stays empty. The first run in a later slice
  // fills in zeros for the earlier ones; if run 0 was in slice 0 and run 1 is in slice 2, the list
  // becomes 0, 2. The current run already has its start recorded, hence the - 1.
  if (slice_index_ > 0) {
    while (region->block_slice_size() < region->block_start_size() - 1) region->add_block_slice(0);
    region->add_block_slice(slice_index_);
  }
  // These sections are byte streams, so the run length does not reveal how many elements it holds.
  // The count must be set between BeginSection and EndSection, as both reset it to 0.
  switch (current_section_) {
    case kSectionExternalRefs:
    case kSectionNodes:
    case kSectionPolylines:
    case kSectionSegments:
      region->add_block_record_count(run_element_count_);
      break;
    default:
      break;
  }
  run_element_count_ = 0;
  current_section_ = kSectionNone;
  return Status();
}

// The slot is closed even when writing fails, so the block cannot be flushed again; the caller has
// the returned status as the sign of the loss. An empty block skips the writer and returns a
// default Status.
Status FlushPendingBlock(RoutileBlockBuilder* builder) {
  Status status;
  if (!builder->pending_.empty()) {
    status = WriteRoutileBlock(&builder->writer_context_, &builder->pending_,
                               builder->file_index_, builder->compression_);
  }
  builder->file_index_ = -1;
  builder->slice_index_ = -1;
  builder->pending_.clear();
  return status;
}

}  // namespace zud
