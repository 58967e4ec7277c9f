/*
 * Turns a stored frustum file back into its payload as the reader asks for bytes. Read empties
 * output_ and calls Produce when nothing is left; Produce copies the header chunk on its first
 * call and then inflates one record per call, feeding its group to builder_. The builder's
 * callback appends the re-cut groups to output_ and sets end_ with the last one. The file is read
 * strictly forward, with position_ marking the next unread byte.
 */
#include "offline/paint/frustum_delta_base_stream.h"

#include <algorithm>
#include <cstring>

#include "offline/paint/paint_detail_codes.h"
#include "offline/paint/paint_inflate.h"

namespace zud {

using ::lumo_zud_offline::paint::OfflineTileFrustumMetadata;

namespace {

void AppendVarint32(uint32_t value, std::string* out) {
  while (value >= 0x80) {
    out->push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out->push_back(static_cast<char>(value));
}

}  // namespace

StatusOr<std::unique_ptr<FrustumDeltaBaseStream>> FrustumDeltaBaseStream::Create(
    std::unique_ptr<ByteSource> file, const OfflineTileFrustumMetadata& metadata) {
  ZUD_ASSIGN_OR_RETURN(PaintIndexTable index, PaintIndexTable::Build(metadata));
  // The stream is re-cut in groups of tiles_per_group, one of which is held whole.
  if (!PaintIndexTable::BuildStream(metadata.frustum_id(), metadata.tiles_per_group()).ok()) {
    return Status(kCodeFailure, kPaintBadMetadata);
  }
  return std::unique_ptr<FrustumDeltaBaseStream>(
      new FrustumDeltaBaseStream(std::move(file), std::move(index), metadata.tiles_per_group()));
}

FrustumDeltaBaseStream::FrustumDeltaBaseStream(std::unique_ptr<ByteSource> file,
                                               PaintIndexTable index, int32_t tiles_per_group)
    : file_(std::move(file)), index_(std::move(index)) {
  // A negative size would pass through the minimum, and ReadVarint32 then fails on its first byte.
  file_size_ = std::min(file_->Size(), kTotalBytesLimit);
  // The builder keeps the address of index_ and the callback keeps `this`, so the object must stay
  // where it is; the deleted copy operations see to that. index_ is declared before builder_ and
  // so outlives it.
  builder_ = std::make_unique<TileGroupBuilder>(
      &index_, tiles_per_group, 0, [this](const std::string& bytes, int32_t, bool last) {
        AppendVarint32(static_cast<uint32_t>(bytes.size()), &output_);
        output_.append(bytes);
        // Read tests for unread output before it looks at end_, so this last chunk is still
        // delivered.
        if (last) end_ = true;
        return Status();
      },
      TileGroupBuilder::SizeRecord::kNotKept);
}

bool FrustumDeltaBaseStream::ReadVarint32(uint32_t* value) {
  *value = 0;
  // Five groups of seven bits cover 32 bits; a fifth byte that still has its continuation bit set
  // is refused. The bytes 0xAC 0x02 give 0x2C + (2 << 7) = 300.
  for (int i = 0; i < 5; ++i) {
    if (position_ >= file_size_) return false;
    char byte = 0;
    if (file_->Read(position_, 1, &byte).IsError()) return false;
    ++position_;
    *value |= static_cast<uint32_t>(static_cast<uint8_t>(byte) & 0x7F) << (7 * i);
    if ((static_cast<uint8_t>(byte) & 0x80) == 0) return true;
  }
  return false;
}

bool FrustumDeltaBaseStream::ReadBytes(uint32_t n, std::string* out) {
  // The length is checked against the rest of the file before its buffer is made.
  if (file_size_ < 0 || n > file_size_ - position_) return false;
  out->assign(n, '\0');
  if (n > 0 && file_->Read(position_, n, out->data()).IsError()) return false;
  position_ += n;
  return true;
}

// Does one step of work. It can succeed without adding output, when the builder has no finished
// group to give yet.
bool FrustumDeltaBaseStream::Produce() {
  uint32_t length = 0;
  std::string bytes;
  if (!header_done_) {
    if (!ReadVarint32(&length) || !ReadBytes(length, &bytes)) return false;
    AppendVarint32(length, &output_);
    output_.append(bytes);
    header_done_ = true;
    return true;
  }
  // A stored record has two lengths before its bytes, deflated and then inflated; the payload's
  // chunks carry one.
  uint32_t size = 0;
  if (!ReadVarint32(&length) || !ReadVarint32(&size) || !ReadBytes(length, &bytes)) return false;
  std::string group;
  if (!InflateRecord(bytes, size, &group)) return false;
  return builder_->AddGroup(group).ok();
}

int FrustumDeltaBaseStream::Read(void* buffer, int size) {
  if (buffer == nullptr || size < 0) {
    end_ = true;
    return -1;
  }
  // Loops because a successful Produce may leave output_ empty.
  while (read_position_ >= output_.size() && !end_) {
    if (!Produce()) {
      end_ = true;
      output_.clear();
      read_position_ = 0;
      return -1;
    }
  }
  const size_t available = output_.size() - read_position_;
  const size_t count = std::min(available, static_cast<size_t>(size));
  std::memcpy(buffer, output_.data() + read_position_, count);
  read_position_ += count;
  // Starting over once drained keeps output_ to what a single Produce call appended.
  if (read_position_ >= output_.size()) {
    output_.clear();
    read_position_ = 0;
  }
  return static_cast<int>(count);
}

int FrustumDeltaBaseStream::Skip(int count) {
  char scratch[kSkipPiece];
  int skipped = 0;
  while (skipped < count) {
    const int got = Read(scratch, std::min(kSkipPiece, count - skipped));
    // Both the end and a failure stop the skip, and the caller gets the smaller count.
    if (got < 1) break;
    skipped += got;
  }
  return skipped;
}

}  // namespace zud
