#include "offline/paint/frustum_file_writer.h"

#include "offline/paint/paint_detail_codes.h"

namespace zud {

using ::lumo_zud_offline::paint::OfflineTileFrustumHeader;

namespace {

Status Refused() { return Status(kCodeFailure, kPaintFrustumWriteFailed); }

// True when data[0, size) begins with a whole chunk (a varint32 and all the bytes it counts),
// with the body's offset and length.
bool WholeChunk(const char* data, size_t size, size_t* body, uint32_t* length) {
  uint32_t value = 0;
  for (size_t i = 0; i < 5 && i < size; ++i) {
    const uint8_t byte = static_cast<uint8_t>(data[i]);
    value |= static_cast<uint32_t>(byte & 0x7F) << (7 * i);
    if ((byte & 0x80) != 0) continue;
    if (size - (i + 1) < value) return false;
    *body = i + 1;
    *length = value;
    return true;
  }
  return false;
}

}  // namespace

FrustumFileWriter::FrustumFileWriter(ZeroCopyOutputStream* file) : records_(file, this) {}

std::vector<int32_t> FrustumFileWriter::GroupSizes() const {
  return builder_ != nullptr ? builder_->group_sizes() : std::vector<int32_t>();
}

bool FrustumFileWriter::Write(const void* buffer, int size) {
  if (status_.IsError()) return false;
  if (size < 0 || (finished_ && size > 0)) {
    status_ = Refused();
    return false;
  }
  pending_.append(static_cast<const char*>(buffer), static_cast<size_t>(size));
  size_t used = 0;
  size_t body = 0;
  uint32_t length = 0;
  while (WholeChunk(pending_.data() + used, pending_.size() - used, &body, &length)) {
    Status status;
    if (finished_) {
      status = Refused();  // a chunk after the last group
    } else if (!header_seen_) {
      status = StartFrustum(pending_.data() + used, body, length);
    } else {
      status = builder_->AddGroup(pending_.substr(used + body, length));
    }
    if (status.IsError()) {
      status_ = std::move(status);
      return false;
    }
    used += body + length;
  }
  if (records_.output()->HadError()) {
    status_ = Refused();
    return false;
  }
  pending_.erase(0, used);
  return true;
}

Status FrustumFileWriter::StartFrustum(const char* chunk, size_t body, uint32_t length) {
  OfflineTileFrustumHeader header;
  if (!header.ParseFromArray(chunk + body, static_cast<int>(length)) ||
      !header.has_frustum_id()) {
    return Refused();
  }
  // A grouping that never ends, a frustum past 2^31 - 1 tiles, or groups larger than a stored
  // group are refused here, so no file is stored whose payload could not be re-created.
  StatusOr<PaintIndexTable> index =
      PaintIndexTable::BuildStream(header.frustum_id(), header.tiles_per_group());
  if (!index.ok()) return Refused();
  index_.emplace(std::move(index.value()));
  header_seen_ = true;
  records_.mutable_index()->set_tiles_per_group(header.tiles_per_group());
  *records_.mutable_index()->mutable_frustum_id() = header.frustum_id();
  builder_ = std::make_unique<TileGroupBuilder>(
      &*index_, kMaxGroupTiles, kMaxGroupBytes,
      [this](const std::string& bytes, int32_t number, bool last) {
        return WriteGroupRecord(bytes, number, last);
      });
  records_.output()->WriteRaw(chunk, static_cast<int>(body + length));
  return Status();
}

Status FrustumFileWriter::WriteGroupRecord(const std::string& bytes, int32_t number, bool last) {
  ZUD_RETURN_IF_ERROR(records_.AppendPaintRecord(bytes, number, last));
  if (last) {
    finished_ = true;
    // Hands the coded stream's unused buffer back, so the file's adaptor can be flushed.
    records_.output()->Trim();
  }
  return Status();
}

}  // namespace zud
