#include "offline/paint/paint_resource_store.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "offline/common/io/whole_file.h"
#include "offline/paint/paint_detail_codes.h"
#include "offline/paint/paint_file_names.h"
#include "offline/paint/paint_file_output.h"
#include "offline/paint/paint_inflate.h"
#include "serialization/coded_input_stream.h"
#include "serialization/wire_format_lite.h"
#include "serialization/zero_copy_stream_impl.h"

namespace zud {

using ::lumo_zud_offline::paint::PaintResourceArchive;
using ::lumo_zud_offline::paint::PaintResourceArchiveEntry;
using ::lumo_zud_offline::paint::PaintResourceArchiveList;

namespace {

constexpr int kArchiveBlockSize = 64 * 1024;

Status Failure(int detail) { return Status(kCodeFailure, detail); }

// Whether the entry's unknown fields hold a compression value (field 4) that the enum does not
// know: such an entry reads as NONE, and serving its stored bytes would hand out encoded data.
bool HasUnknownCompression(const PaintResourceArchiveEntry& entry) {
  const std::string& unknown = entry.unknown_fields();
  CodedInputStream in(reinterpret_cast<const uint8_t*>(unknown.data()),
                      static_cast<int>(unknown.size()));
  for (uint32_t tag; (tag = in.ReadTag()) != 0;) {
    if (WireFormatLite::GetTagFieldNumber(tag) == 4) return true;
    if (!WireFormatLite::SkipField(&in, tag)) return true;
  }
  return false;
}

const PaintResourceArchive* FindListed(const ::zud::RepeatedPtrField<PaintResourceArchive>& list,
                                       const std::string& name) {
  auto it = std::find_if(list.begin(), list.end(),
                         [&name](const PaintResourceArchive& a) { return a.name() == name; });
  return it == list.end() ? nullptr : &*it;
}

// Writes the first `count` bytes of file `name` to `sink`, block by block.
bool CopyFilePrefix(LocalDirectory* directory, const std::string& name, int64_t count,
                    SinkWriter* sink) {
  std::unique_ptr<ReadableFile> file = directory->OpenForRead(name);
  if (file == nullptr) return false;
  std::string block;
  for (int64_t at = 0; at < count;) {
    const int64_t n = std::min<int64_t>(kArchiveBlockSize, count - at);
    block.resize(static_cast<size_t>(n));
    if (file->Read(at, n, block.data()).IsError()) return false;
    if (sink->Write(block.data(), block.size()).IsError()) return false;
    at += n;
  }
  return true;
}

}  // namespace

PaintResourceStore::PaintResourceStore(LocalDirectory* primary, SystemCalls::Holder* holder)
    : primary_(primary), holder_(holder) {}

PaintResourceStore::~PaintResourceStore() = default;

const PaintResourceArchiveEntry* PaintResourceStore::FindEntry(const PaintResourceArchive& archive,
                                                               const std::string& name) {
  // std::string compares its bytes as unsigned characters, the shorter of two equal prefixes
  // first: the order the entries are sorted in.
  const auto& entries = archive.entries();
  auto it = std::lower_bound(entries.begin(), entries.end(), name,
                             [](const PaintResourceArchiveEntry& e, const std::string& n) {
                               return e.name() < n;
                             });
  if (it == entries.end() || it->name() != name) return nullptr;
  return &*it;
}

Status PaintResourceStore::EnsureLoaded() {
  if (loaded_) return Status();
  std::string bytes;
  // Only a missing file is an empty list. A read failure proves nothing about the file: fail,
  // keep nothing, try again next time.
  Status read = ReadWholeFile(holder_, primary_->FullPath(kListFileName), &bytes);
  if (read.IsError() && read.canonical_code() != kCodeNotFound) return read;
  list_.Clear();
  if (read.ok() && !list_.ParseFromString(bytes)) {
    load_failed_ = true;
    list_unparsable_ = true;
    list_.Clear();
  }
  loaded_ = true;
  return Status();
}

Status PaintResourceStore::EnsureServable() {
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  // Memory started empty, but the archives of the damaged file are not known to be gone.
  if (list_unparsable_) return Failure(kPaintArchiveListUnparsable);
  return Status();
}

Status PaintResourceStore::WriteListFile() {
  const std::string bytes = list_.SerializeAsString();
  ZUD_RETURN_IF_ERROR(WriteFileAtomicallyWithRetry(holder_, primary_->FullPath(kListFileName),
                                                   bytes.data(), bytes.size()));
  list_unparsable_ = false;
  return Status();
}

StatusOr<bool> PaintResourceStore::HasResource(const std::string& name,
                                               const std::string& set_name) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureServable());
  for (const PaintResourceArchive& archive : list_.archives()) {
    if (!set_name.empty() && archive.set_name() != set_name) continue;
    if (FindEntry(archive, name) != nullptr) return true;
  }
  return false;
}

StatusOr<std::string> PaintResourceStore::FetchResource(const std::string& name,
                                                        const std::string& set_name) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureServable());
  const PaintResourceArchive* chosen = nullptr;
  const PaintResourceArchiveEntry* entry = nullptr;
  for (const PaintResourceArchive& archive : list_.archives()) {
    const bool considered =
        set_name.empty() ? (chosen == nullptr || archive.version() > chosen->version())
                         : archive.set_name() == set_name;
    if (!considered) continue;
    if (const PaintResourceArchiveEntry* found = FindEntry(archive, name)) {
      chosen = &archive;
      entry = found;
    }
  }
  if (chosen == nullptr) return Status(kCodeNotFound, kPaintResourceNotFound);

  std::string file_name;
  ZUD_RETURN_IF_ERROR(Base32EncodeChecked(chosen->name(), &file_name));
  std::unique_ptr<ReadableFile> file = primary_->OpenForRead(file_name);
  if (file == nullptr) return Failure(kPaintArchiveFileMissing);
  const bool zlib = entry->compression() == PaintResourceArchiveEntry::ZLIB;
  if (!zlib && HasUnknownCompression(*entry)) return Failure(kPaintResourceInflateFailed);
  if (zlib && entry->size() > MaxInflatedSize(entry->stored_size())) {
    return Failure(kPaintResourceInflateFailed);
  }
  // The range is checked against the file before its buffer is made; past the end it fails as
  // the short read would.
  const int64_t file_size = file->Size();
  const int64_t end = int64_t{entry->offset()} + entry->stored_size();
  if (file_size < 0 || end > file_size) return Status(kCodeFailure, 0);
  std::string stored(entry->stored_size(), '\0');
  ZUD_RETURN_IF_ERROR(file->Read(entry->offset(), entry->stored_size(), stored.data()));
  if (!zlib) return stored;
  std::string inflated;
  if (!InflateRecord(stored, entry->size(), &inflated)) {
    return Failure(kPaintResourceInflateFailed);
  }
  return inflated;
}

Status PaintResourceStore::AddArchive(const std::string& resource_id, ResourceReader* reader) {
  ZUD_RETURN_IF_ERROR(reader->status());
  const auto& header = reader->header();
  if (!header.has_paint_resource_header() || !header.paint_resource_header().has_archive()) {
    return Failure(kPaintNoArchiveDescription);
  }
  PaintResourceArchive archive = header.paint_resource_header().archive();
  if (archive.set_name().empty()) return Failure(kPaintArchiveWithoutSet);
  archive.set_name(resource_id);

  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  const PaintResourceArchive* listed = FindListed(list_.archives(), resource_id);
  if (listed == nullptr) listed = FindListed(list_.pending_archives(), resource_id);
  // A listed archive that the download describes otherwise is left as stored: a file written
  // from this payload would not be the one its listed entries locate resources in.
  if (listed != nullptr && listed->SerializeAsString() != archive.SerializeAsString()) {
    return Status();
  }
  std::string file_name;
  ZUD_RETURN_IF_ERROR(Base32EncodeChecked(resource_id, &file_name));
  if (listed != nullptr) {
    // The archive keeps its one entry, committed or pending; only a stored file that is not
    // what the download holds (damaged, cut or gone) is replaced, with the bytes the entries
    // already describe, so what lookups see does not change beyond the repair.
    int64_t matched = 0;
    bool intact = false;
    ZUD_RETURN_IF_ERROR(MatchStoredFile(file_name, reader, &matched, &intact));
    if (intact) return Status();
    return StoreArchiveFile(file_name, matched, reader);
  }
  // A file of this name that no list holds is left from an interrupted store or a failed list
  // write; it is written again, so that what gets listed is this download.
  ZUD_RETURN_IF_ERROR(StoreArchiveFile(file_name, 0, reader));
  *list_.add_pending_archives() = std::move(archive);
  return WriteListFile();
}

Status PaintResourceStore::MatchStoredFile(const std::string& file_name, ResourceReader* reader,
                                           int64_t* matched, bool* intact) {
  *matched = 0;
  *intact = false;
  std::unique_ptr<ReadableFile> file = primary_->OpenForRead(file_name);
  const int64_t size = file == nullptr ? -1 : file->Size();
  if (size < 0) return Status();
  std::string stored;
  const void* data = nullptr;
  int n = 0;
  while (reader->Next(&data, &n)) {
    stored.resize(static_cast<size_t>(n));
    // The chunk that differs, or that the file cannot hold, is left for the rewrite to read.
    if (*matched + n > size || file->Read(*matched, n, stored.data()).IsError() ||
        std::memcmp(stored.data(), data, static_cast<size_t>(n)) != 0) {
      reader->BackUp(n);
      return Status();
    }
    *matched += n;
  }
  ZUD_RETURN_IF_ERROR(reader->status());
  *intact = *matched == size;
  return Status();
}

Status PaintResourceStore::StoreArchiveFile(const std::string& file_name, int64_t prefix,
                                            ResourceReader* reader) {
  const std::string temporary = file_name + kPaintTemporarySuffix;
  Status written = WriteTemporaryFile(temporary, file_name, prefix, reader);
  if (written.IsError()) {
    primary_->DeleteFile(temporary);
    Status reader_status = reader->status();
    if (reader_status.IsError()) return reader_status;
    return written;
  }
  if (!primary_->Rename(temporary, file_name) && !primary_->Rename(temporary, file_name)) {
    return Failure(kPaintArchiveRenameFailed);
  }
  return primary_->SyncDirectory("");
}

Status PaintResourceStore::WriteTemporaryFile(const std::string& temporary,
                                              const std::string& stored, int64_t prefix,
                                              ResourceReader* reader) {
  std::unique_ptr<WritableFile> file =
      primary_->OpenForWrite(temporary, LocalDirectory::kTruncate);
  if (file == nullptr) return Failure(kPaintArchiveTemporaryUnopenable);
  FileSink sink(file.get());
  SinkOutput sink_output(&sink);
  bool ok = prefix == 0 || CopyFilePrefix(primary_, stored, prefix, &sink);
  if (ok) {
    CopyingOutputStreamAdaptor output(&sink_output, kArchiveBlockSize);
    ok = CopyStream(reader, &output);
    ok = ok && reader->status().ok();
    ok = ok && output.Flush();
  }
  ok = ok && file->Close().ok();
  // The bytes are on disk before the file can replace anything.
  ok = ok && SyncWrittenFile(primary_, holder_, temporary);
  return ok ? Status() : Failure(kPaintArchiveWriteFailed);
}

Status PaintResourceStore::RemoveArchives(const std::set<std::string>& ids,
                                          ::zud::RepeatedPtrField<PaintResourceArchive>* list) {
  Status result;
  ::zud::RepeatedPtrField<PaintResourceArchive> kept;
  for (const PaintResourceArchive& archive : *list) {
    if (ids.count(archive.name()) == 0) {
      *kept.Add() = archive;
      continue;
    }
    std::string file_name;
    Status named = Base32EncodeChecked(archive.name(), &file_name);
    if (named.IsError()) {
      result = std::move(named);
      *kept.Add() = archive;
      continue;
    }
    StatusOr<bool> present = EntryExists(primary_, holder_, file_name);
    if (!present.ok() || (present.value() && !primary_->DeleteFile(file_name))) {
      result = Failure(kPaintArchiveNotDeleted);
      *kept.Add() = archive;
    }
  }
  list->Swap(&kept);
  return result;
}

Status PaintResourceStore::DeleteArchives(const std::vector<std::string>& resource_ids) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  const std::set<std::string> ids(resource_ids.begin(), resource_ids.end());
  Status committed = RemoveArchives(ids, list_.mutable_archives());
  Status pending = RemoveArchives(ids, list_.mutable_pending_archives());
  Status written = WriteListFile();
  if (committed.IsError()) return committed;
  if (pending.IsError()) return pending;
  return written;
}

Status PaintResourceStore::Commit() {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  const PaintResourceArchiveList before = list_;
  for (const PaintResourceArchive& archive : list_.pending_archives()) {
    *list_.add_archives() = archive;
  }
  list_.clear_pending_archives();
  Status written = WriteListFile();
  if (written.IsError()) list_ = before;
  return written;
}

void PaintResourceStore::Reset() {
  MutexLock lock(&mutex_);
  list_.Clear();
  loaded_ = true;
  list_unparsable_ = false;
}

Status PaintResourceStore::Load() {
  MutexLock lock(&mutex_);
  return EnsureLoaded();
}

bool PaintResourceStore::LoadFailed() {
  MutexLock lock(&mutex_);
  return load_failed_;
}

bool PaintResourceStore::IsEmpty() {
  MutexLock lock(&mutex_);
  if (EnsureLoaded().IsError()) return false;
  return list_.archives_size() == 0 && list_.pending_archives_size() == 0;
}

StatusOr<int64_t> PaintResourceStore::CommittedArchiveBytes(
    const std::vector<std::string>& resource_ids) {
  MutexLock lock(&mutex_);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  int64_t total = 0;
  for (const std::string& id : resource_ids) {
    for (const PaintResourceArchive& archive : list_.archives()) {
      if (archive.name() != id) continue;
      std::string file_name;
      ZUD_RETURN_IF_ERROR(Base32EncodeChecked(archive.name(), &file_name));
      ZUD_ASSIGN_OR_RETURN(int64_t size, primary_->GetFileSize(file_name));
      total += size;
    }
  }
  return total;
}

PaintResourceArchiveList PaintResourceStore::archive_list() {
  MutexLock lock(&mutex_);
  if (EnsureLoaded().IsError()) return PaintResourceArchiveList();
  return list_;
}

}  // namespace zud
