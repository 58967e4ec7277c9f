/*
 * Reads, checks, writes and deletes the frustum files of one directory. A lookup goes from the
 * file's last four bytes to the metadata in front of them, then to a PaintIndexTable that turns a
 * tile key into a group number, and last to the one record holding that group. Parsed metadata is
 * shared between reads in metadata_cache_, keyed by file name and guarded by mutex_, so a write or
 * a delete must also drop its file's entry. Writing streams the download into a temporary file,
 * which takes the final name only once it is closed and synced.
 */
#include "offline/paint/paint_tile_store.h"

#include <algorithm>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/encrypting_writer.h"
#include "offline/common/io/whole_file.h"
#include "offline/paint/frustum_delta_base_stream.h"
#include "offline/paint/frustum_file_writer.h"
#include "offline/common/io/decrypting_byte_source.h"
#include "offline/common/io/detail_codes.h"
#include "offline/common/io/encryption_params.h"
#include "offline/paint/paint_detail_codes.h"
#include "offline/paint/paint_file_names.h"
#include "offline/paint/paint_file_output.h"
#include "offline/paint/paint_index_table.h"
#include "offline/paint/paint_inflate.h"
#include "serialization/coded_input_stream.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {

namespace {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::OfflinePaintFrustumResource;
using ::lumo_zud_offline::paint::OfflineTileFrustumHeader;
using ::lumo_zud_offline::paint::OfflineTileFrustumMetadata;
using ::lumo_zud_offline::paint::TileGroup;

// The last bytes of a file give the length of the metadata that ends right before them.
constexpr int64_t kTrailerSize = 4;

Status Failure(int detail) { return Status(kCodeFailure, detail); }

// The TileGroup stored in record bytes: two varint32 lengths, then the deflated group.
Status DecodeRecord(const std::string& record, TileGroup* group) {
  CodedInputStream in(reinterpret_cast<const uint8_t*>(record.data()),
                      static_cast<int>(record.size()));
  uint32_t deflated_size = 0;
  uint32_t size = 0;
  if (!in.ReadVarint32(&deflated_size) || !in.ReadVarint32(&size)) {
    return Failure(kPaintRecordLengthsMissing);
  }
  const size_t start = static_cast<size_t>(in.CurrentPosition());
  // What is left after the two varints is taken as the deflated data: a 50-byte record with two
  // one-byte lengths leaves 48 bytes, starting at offset 2.
  const size_t deflated = record.size() - start;
  std::string inflated;
  if (!InflateExactly(reinterpret_cast<const uint8_t*>(record.data()) + start, deflated, size,
                      &inflated)) {
    return Failure(kPaintGroupInflateFailed);
  }
  if (!group->ParseFromString(inflated)) return Failure(kPaintGroupUnparsable);
  return Status();
}

// The byte range of group g's record: false when the group has none (no range, or an empty
// one); 1020 for a negative range.
StatusOr<bool> RecordRange(const OfflineTileFrustumMetadata& metadata, int g, int64_t* begin,
                           int64_t* end) {
  const auto& offsets = metadata.group_offsets();
  // Group g runs from offset g to offset g + 1, so n offsets describe n - 1 groups. With offsets
  // {20, 50, 50, 90}, group 0 is [20, 50), group 1 has no record, group 2 is [50, 90), and group 3
  // has none because it has no end offset.
  if (g < 0 || g + 1 >= offsets.size() || offsets.Get(g) == offsets.Get(g + 1)) return false;
  *begin = offsets.Get(g);
  *end = offsets.Get(g + 1);
  // Equal offsets have returned above, so a range that passes here holds at least one byte, and
  // ReadRecord can size its buffer by end - begin.
  if (*begin < 0 || *end < *begin) return Failure(kPaintBadMetadata);
  return true;
}

// The record [begin, end) of `file`, decoded.
Status ReadRecord(ByteSource* file, int64_t begin, int64_t end, TileGroup* group) {
  const int64_t size = file->Size();
  if (size < 0) return Failure(kPaintFileSizeUnknown);
  // The range is checked against the file before its buffer is made.
  if (end > size) return Failure(kPaintBadMetadata);
  std::string record(static_cast<size_t>(end - begin), '\0');
  ZUD_RETURN_IF_ERROR(file->Read(begin, end - begin, record.data()));
  return DecodeRecord(record, group);
}

// The header chunk at the start of `file`: a varint32 length and an OfflineTileFrustumHeader
// with a frustum_id; 1020 otherwise.
Status CheckHeaderChunk(ByteSource* file) {
  const int64_t size = file->Size();
  if (size < 0) return Failure(kPaintFileSizeUnknown);
  // A varint32 takes at most five bytes, so this prefix holds the whole length whatever its value.
  // A shorter file fills only part of it, and the parser is told how much.
  char prefix[5];
  const int64_t prefix_size = std::min<int64_t>(size, sizeof(prefix));
  ZUD_RETURN_IF_ERROR(file->Read(0, prefix_size, prefix));
  CodedInputStream in(reinterpret_cast<const uint8_t*>(prefix), static_cast<int>(prefix_size));
  uint32_t length = 0;
  if (!in.ReadVarint32(&length)) return Failure(kPaintBadMetadata);
  const int64_t start = in.CurrentPosition();
  // The header starts right after the varint. A length of 300 takes two bytes, so the header is
  // [2, 302) and the file needs at least 302 bytes. Checking first keeps the buffer below from
  // being larger than the file.
  if (length > size - start) return Failure(kPaintBadMetadata);
  std::string bytes(length, '\0');
  ZUD_RETURN_IF_ERROR(file->Read(start, length, bytes.data()));
  OfflineTileFrustumHeader header;
  if (!header.ParseFromString(bytes) || !header.has_frustum_id()) {
    return Failure(kPaintBadMetadata);
  }
  return Status();
}

// Splits the stored key material back into key and nonce, the reverse of FrustumKeyMaterial, and
// builds the decrypter from them. The segment size is not in the resource: it must be the one
// WriteTemporaryFile sealed with.
StatusOr<std::unique_ptr<BlockTransformer>> FrustumDecrypter(
    const OfflinePaintFrustumResource& resource) {
  const uint32_t kind = static_cast<uint32_t>(resource.encryption_type());
  if (kind == kEncryptionNone) return Failure(kCipherNoEncryption);
  const std::string& material = resource.encryption_key();
  // substr throws when it starts past the end, so the cut is limited to the material's length. 24
  // bytes give a 16-byte key and an 8-byte nonce; 10 bytes give a 10-byte key and an empty nonce,
  // which are passed on to MakeEncryptionParams.
  const size_t key_size = std::min<size_t>(material.size(), kCipherKeyLength);
  ZUD_ASSIGN_OR_RETURN(EncryptionParams params,
                       MakeEncryptionParams(material.substr(0, key_size),
                                            material.substr(key_size), kind,
                                            PaintTileStore::kSegmentSize));
  return CreateDecrypter(params);
}

constexpr int kFileBlockSize = 64 * 1024;
// Serves both the adaptor in front of the frustum writer and the one that reads a delta's base.
constexpr int kWriterBlockSize = 8192;

}  // namespace

// FrustumDecrypter cuts the result after kCipherKeyLength bytes, so a key of another length would
// be split in the wrong place.
std::string FrustumKeyMaterial(const std::string& key, const std::string& nonce) {
  return key + nonce;
}

PaintTileStore::PaintTileStore(std::unique_ptr<LocalDirectory> directory, bool encrypt,
                               SystemCalls::Holder* holder)
    : directory_(std::move(directory)),
      encrypt_(encrypt),
      holder_(holder),
      metadata_cache_(kMetadataCacheUnits) {}

PaintTileStore::~PaintTileStore() { ClearMetadataCache(); }

void PaintTileStore::ClearMetadataCache() {
  MutexLock lock(&mutex_);
  metadata_cache_.Clear();
}

size_t PaintTileStore::metadata_cache_size() {
  MutexLock lock(&mutex_);
  return metadata_cache_.size();
}

bool PaintTileStore::IsMetadataCached(const std::string& file_name) {
  MutexLock lock(&mutex_);
  // Declared after the lock, so the handle is destroyed while the mutex is still held.
  LruCacheHandle<MetadataCache> handle(&metadata_cache_, file_name);
  return handle.value() != nullptr;
}

StatusOr<std::unique_ptr<ByteSource>> PaintTileStore::OpenFrustumFile(
    const OfflinePaintFrustumResource& resource) {
  // The name is checked before the directory is touched, and a refused name gets the same code as
  // a file that is not there.
  if (!IsStoredFileName(resource.file_name())) return Failure(kPaintFrustumFileMissing);
  std::unique_ptr<ByteSource> file = directory_->OpenForRead(resource.file_name());
  if (file == nullptr) return Failure(kPaintFrustumFileMissing);
  // The presence of a key decides, not encryption_type: a resource without a key is read as plain
  // bytes whatever its type says.
  if (!resource.has_encryption_key()) return file;
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<BlockTransformer> decrypter, FrustumDecrypter(resource));
  return WrapDecryptingStream(std::move(decrypter), std::move(file));
}

// Works backwards from the end of the file. With 1000 bytes and a stored length of 96, the trailer
// is [996, 1000) and the metadata [900, 996).
Status PaintTileStore::ReadFrustumMetadata(const OfflinePaintFrustumResource& resource,
                                           OfflineTileFrustumMetadata* metadata) {
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> file, OpenFrustumFile(resource));
  const int64_t size = file->Size();
  if (size < 0) return Failure(kPaintFileSizeUnknown);
  // The trailer is checked before anything is allocated for the metadata.
  if (size < kTrailerSize) return Failure(kPaintBadMetadata);
  char trailer[kTrailerSize];
  ZUD_RETURN_IF_ERROR(file->Read(size - kTrailerSize, kTrailerSize, trailer));
  // Little-endian: the bytes 2C 01 00 00 give 300. Each char goes through uint8_t first, because a
  // negative char would otherwise be sign-extended and set the upper bits.
  const uint32_t length = static_cast<uint32_t>(static_cast<uint8_t>(trailer[0])) |
                          static_cast<uint32_t>(static_cast<uint8_t>(trailer[1])) << 8 |
                          static_cast<uint32_t>(static_cast<uint8_t>(trailer[2])) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(trailer[3])) << 24;
  // Both sides are compared as 64-bit values, and the right one is not negative after the size
  // check. This bounds the buffer below and keeps the read offset from going under zero.
  if (length > size - kTrailerSize) return Failure(kPaintBadMetadata);
  std::string bytes(length, '\0');
  ZUD_RETURN_IF_ERROR(file->Read(size - kTrailerSize - length, length, bytes.data()));
  if (!metadata->ParseFromString(bytes)) return Failure(kPaintBadMetadata);
  return Status();
}

// The mutex is held from the lookup through the file read to the insert. WriteFrustum removes the
// entry after its rename, so metadata read from the replaced file is either inserted before that
// removal or not at all.
Status PaintTileStore::CachedMetadata(const OfflinePaintFrustumResource& resource,
                                      OfflineTileFrustumMetadata* metadata) {
  MutexLock lock(&mutex_);
  const std::string& name = resource.file_name();
  {
    LruCacheHandle<MetadataCache> handle(&metadata_cache_, name);
    if (handle.value() != nullptr) {
      // The caller gets a copy, so it can go on without the lock or a pinned entry. A hit is
      // decided by file name alone; the resource's key plays no part in it.
      metadata->CopyFrom(*handle.value());
      return Status();
    }
  }
  auto read = std::make_unique<OfflineTileFrustumMetadata>();
  ZUD_RETURN_IF_ERROR(ReadFrustumMetadata(resource, read.get()));
  // Only metadata whose table builds is kept, so a refused file leaves the cache alone.
  StatusOr<PaintIndexTable> table = PaintIndexTable::Build(*read);
  if (!table.ok()) return std::move(table).status();
  // Copied out before the insert, because once released the entry belongs to the cache, which may
  // delete it.
  metadata->CopyFrom(*read);
  OfflineTileFrustumMetadata* cached = read.release();
  // One unit per entry makes the capacity of kMetadataCacheUnits a number of files. Insert leaves
  // the entry pinned, so it needs the matching Release to become evictable.
  metadata_cache_.Insert(name, cached, 1);
  metadata_cache_.Release(name, cached);
  return Status();
}

// Finds the key's group through the metadata, then reads that group's record and pairs its
// payloads with the tile coordinates the table gives, by position. The record itself supplies no
// coordinates here, so the table must number tiles just as the file's writer did.
Status PaintTileStore::ReadTileGroup(const OfflinePaintFrustumResource& resource,
                                     const TileCoordinateProto& key, PaintTileList* tiles) {
  // Emptied first, so the early error returns below leave no tiles of an earlier call behind.
  tiles->clear();
  if (!IsStoredFileName(resource.file_name())) return Failure(kPaintFrustumFileMissing);
  OfflineTileFrustumMetadata metadata;
  ZUD_RETURN_IF_ERROR(CachedMetadata(resource, &metadata));
  ZUD_ASSIGN_OR_RETURN(PaintIndexTable table, PaintIndexTable::Build(metadata));

  int32_t ordinal = 0;
  if (!table.Ordinal(key.zoom(), key.x(), key.y(), &ordinal)) {
    return Failure(kPaintTileOutsideFrustum);
  }
  const int g = table.FindGroup(ordinal);
  if (g < 0) return Failure(kPaintTileOutsideFrustum);

  TileGroup group;
  int64_t begin = 0;
  int64_t end = 0;
  ZUD_ASSIGN_OR_RETURN(const bool present, RecordRange(metadata, g, &begin, &end));
  // A group without a record does not open the file at all; its tiles are listed below with empty
  // payloads.
  if (present) {
    ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> file, OpenFrustumFile(resource));
    ZUD_RETURN_IF_ERROR(ReadRecord(file.get(), begin, end, &group));
  }

  // The table refuses larger groups; the list is bounded here as well, where it is made.
  const int32_t count = table.BlockItemCount(g);
  if (count > PaintIndexTable::kMaxStoredGroupTiles) return Failure(kPaintBadMetadata);
  // A negative count would turn into a huge size_t, hence the lower limit of zero.
  tiles->reserve(static_cast<size_t>(std::max(count, 0)));
  for (int32_t j = 0; j < count; ++j) {
    TileCoordinateProto tile;
    if (!table.GetItem(g, j, &tile)) break;
    // With a count of 4 and a record of 3 tiles, j = 3 fails and the three tiles already listed
    // are dropped. Tiles in the record beyond the count are ignored.
    if (present && j >= group.tiles_size()) {
      tiles->clear();
      return Failure(kPaintGroupTooShort);
    }
    tiles->emplace_back(std::move(tile), present ? group.tiles(j) : std::string());
  }
  return Status();
}

// Bypasses the metadata cache, so the answer reflects the bytes now on disk rather than an earlier
// read.
Status PaintTileStore::CheckFrustumFile(const OfflinePaintFrustumResource& resource) {
  OfflineTileFrustumMetadata metadata;
  ZUD_RETURN_IF_ERROR(ReadFrustumMetadata(resource, &metadata));
  ZUD_ASSIGN_OR_RETURN(PaintIndexTable table, PaintIndexTable::Build(metadata));
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> file, OpenFrustumFile(resource));
  ZUD_RETURN_IF_ERROR(CheckHeaderChunk(file.get()));
  for (int g = 0; g + 1 < metadata.group_offsets_size(); ++g) {
    int64_t begin = 0;
    int64_t end = 0;
    ZUD_ASSIGN_OR_RETURN(const bool present, RecordRange(metadata, g, &begin, &end));
    if (!present) continue;
    // Offsets may outnumber the table's groups as long as the extra ranges are empty; a record
    // there would belong to no tile.
    if (g >= table.group_count()) return Failure(kPaintBadMetadata);
    TileGroup group;
    ZUD_RETURN_IF_ERROR(ReadRecord(file.get(), begin, end, &group));
    if (group.tiles_size() < table.BlockItemCount(g)) return Failure(kPaintGroupTooShort);
  }
  return Status();
}

StatusOr<OfflinePaintFrustumResource> PaintTileStore::WriteFrustum(
    const OfflinePaintFrustumResource* base, const std::string& resource_id,
    ResourceReader* reader) {
  // base_input holds a raw pointer to base_stream, so it is declared second and thereby destroyed
  // first.
  std::unique_ptr<FrustumDeltaBaseStream> base_stream;
  std::unique_ptr<CopyingInputStreamAdaptor> base_input;
  if (base != nullptr) {
    StatusOr<std::unique_ptr<ByteSource>> file = OpenFrustumFile(*base);
    if (!file.ok()) {
      // Only a missing file is reported as an unopenable base. Other failures, such as those of
      // the decrypter, keep their own code.
      if (file.logged_code() == kPaintFrustumFileMissing) {
        return Failure(kPaintBaseUnopenable);
      }
      return std::move(file).status();
    }
    OfflineTileFrustumMetadata metadata;
    // This opens the base a second time for its trailer; the source opened above is handed to the
    // delta stream.
    ZUD_RETURN_IF_ERROR(ReadFrustumMetadata(*base, &metadata));
    ZUD_ASSIGN_OR_RETURN(base_stream,
                         FrustumDeltaBaseStream::Create(std::move(file.value()), metadata));
    base_input = std::make_unique<CopyingInputStreamAdaptor>(base_stream.get(), kWriterBlockSize);
    // A reader that is no delta records its own failure, seen below.
    reader->SetBaseStream(base_input.get());
  }
  // The header used below counts only if the reader has not failed so far, including on the base
  // stream just set.
  ZUD_RETURN_IF_ERROR(reader->status());

  OfflinePaintFrustumResource resource;
  resource.set_resource_id(resource_id);
  *resource.mutable_frustum_id() = reader->header().paint_resource_header().frustum_id();
  std::string name;
  ZUD_RETURN_IF_ERROR(Base32EncodeChecked(resource_id, &name));
  resource.set_file_name(name);

  const std::string temporary = name + kPaintTemporarySuffix;
  Status written = WriteTemporaryFile(temporary, reader, &resource);
  if (written.IsError()) {
    directory_->DeleteFile(temporary);
    // The write reports a general code even when the download was at fault, so the reader's own
    // error takes precedence.
    Status reader_status = reader->status();
    if (reader_status.IsError()) return reader_status;
    return written;
  }
  if (!directory_->Rename(temporary, name) && !directory_->Rename(temporary, name)) {
    return Failure(kPaintFrustumRenameFailed);
  }
  // The file may replace a damaged one of the same name, whose metadata must not be served.
  {
    MutexLock lock(&mutex_);
    metadata_cache_.Remove(name);
  }
  ZUD_RETURN_IF_ERROR(directory_->SyncDirectory(""));
  return resource;
}

// Bytes pass from the reader through writer_input, the FrustumFileWriter, file_output and
// sink_output to the sink, which encrypts them if asked and ends in the file. The objects point at
// one another, so each is declared after the one it writes to.
Status PaintTileStore::WriteTemporaryFile(const std::string& temporary, ResourceReader* reader,
                                          OfflinePaintFrustumResource* resource) {
  std::unique_ptr<WritableFile> file = directory_->OpenForWrite(temporary, LocalDirectory::kTruncate);
  if (file == nullptr) return Failure(kPaintTemporaryUnopenable);
  std::unique_ptr<SinkWriter> sink = std::make_unique<FileSink>(file.get());
  if (encrypt_) {
    ZUD_ASSIGN_OR_RETURN(std::string nonce, ReadRandomBytes(holder_));
    ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ResourceEncryptor> encryptor,
                         CreateSegmentedEncryptor(nonce.substr(0, kGcmNoncePrefixLength),
                                                  kSegmentSize, holder_));
    // OpenFrustumFile learns type, key and nonce from the resource alone, so without these two
    // fields the file could not be read back.
    resource->set_encryption_type(OfflinePaintFrustumResource::AES_GCM_SEGMENTED);
    resource->set_encryption_key(
        FrustumKeyMaterial(encryptor->params().key, encryptor->params().nonce));
    // The encrypting writer takes over the file sink, and `sink` now names the outer of the two.
    sink = std::make_unique<EncryptingWriter>(std::move(encryptor), std::move(sink));
  }
  SinkOutput sink_output(sink.get());
  CopyingOutputStreamAdaptor file_output(&sink_output, kFileBlockSize);
  bool ok = false;
  {
    // The inner scope ends the writer and its adaptor before file_output is flushed, so that
    // whatever they still hand over reaches the file.
    FrustumFileWriter writer(&file_output);
    CopyingOutputStreamAdaptor writer_input(&writer, kWriterBlockSize);
    // The checks in order: the copy, the reader, the writer's adaptor, its coded stream, its
    // end, the file's adaptor.
    ok = CopyStream(reader, &writer_input);
    ok = ok && reader->status().ok();
    ok = ok && writer_input.Flush();
    // finished() catches a payload that breaks off early although each write succeeded.
    ok = ok && !writer.output_failed() && writer.finished();
  }
  ok = ok && file_output.Flush();
  // Each layer is emptied before the next is closed: the buffered block goes to the sink, the sink
  // finishes, then the file closes. After a first failure the remaining steps are skipped.
  ok = ok && sink->Finish().ok();
  ok = ok && file->Close().ok();
  if (!ok) return Failure(kPaintFrustumWriteFailed);
  // The file is synced before it replaces anything.
  if (!SyncWrittenFile(directory_.get(), holder_, temporary)) {
    return Failure(kPaintFrustumWriteFailed);
  }
  return Status();
}

Status PaintTileStore::DeleteFrustum(const std::string& resource_id) {
  std::string name;
  ZUD_RETURN_IF_ERROR(Base32EncodeChecked(resource_id, &name));
  {
    MutexLock lock(&mutex_);
    metadata_cache_.Remove(name);
  }
  // The presence check tells a file that is already gone, which is success, from one that cannot
  // be deleted.
  if (EntryPresent(directory_.get(), holder_, name) && !directory_->DeleteFile(name)) {
    return Failure(kPaintFrustumNotDeleted);
  }
  return Status();
}

}  // namespace zud
