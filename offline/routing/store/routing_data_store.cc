#include "offline/routing/store/routing_data_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <set>
#include <utility>

#include "offline/common/io/local_directory.h"
#include "offline/common/io/resource_reader.h"
#include "offline/common/io/retrying_calls.h"
#include "offline/common/io/whole_file.h"
#include "offline/routing/store/columnar_payload.h"
#include "offline/routing/store/detail_codes.h"
#include "offline/routing/store/routile_block_builder.h"
#include "offline/routing/store/routile_tile_encoder.h"
#include "offline/routing/store/stored_message_file.h"
#include "proto/routing/routing_store_keys.h"
#include "strings/stringprintf.h"
#include "util/hash/hash.h"

namespace zud {

using lumo_zud_offline::routing::DatasetEntry;
using lumo_zud_offline::routing::RCellEntry;
using lumo_zud_offline::routing::RCellHeader;
using lumo_zud_offline::routing::RCellIndex;
using lumo_zud_offline::routing::RCellSuperblock;
using lumo_zud_offline::routing::RCellSuperblockEntry;
using lumo_zud_offline::routing::RegionEntry;
using lumo_zud_offline::routing::RoutileGroupIdentifier;
using lumo_zud_offline::routing::RoutilePrimaryKeyProto;
using lumo_zud_offline::routing::RoutingResource;
using lumo_zud_offline::routing::RoutingResourceIdentifier;

namespace {

constexpr int32_t kPayloadFileGroupingLevel = 9;

RoutilePrimaryKeyProto GroupKey(const RoutileGroupIdentifier& group, int i) {
  RoutilePrimaryKeyProto key;
  key.mutable_cell_id()->set_x(group.cell_id(i).x());
  key.mutable_cell_id()->set_y(group.cell_id(i).y());
  key.set_level(group.level());
  key.set_dataset_version(group.dataset_version());
  key.set_field_4(group.field_4());
  return key;
}

// Reads the whole content of the resource; the reader's status tells whether it is whole.
std::string ReadAll(ResourceReader* reader) {
  std::string content;
  const void* data;
  int size;
  while (reader->Next(&data, &size)) content.append(static_cast<const char*>(data), size);
  return content;
}

// Writes a superblock file whole: created or truncated, every byte written (short writes
// continue), closed; on failure the file is removed.
Status WriteWholeFile(SystemCalls::Holder* holder, const std::string& path,
                      const std::string& bytes) {
  const int fd = OpenRetrying(holder, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC);
  if (fd < 0) return Status(kCodeFailure, kStoreFileWriteFailed);
  const bool written = WriteFully(holder, fd, bytes.data(), bytes.size()) ==
                       static_cast<int64_t>(bytes.size());
  const bool closed = CloseFile(holder, fd) == 0;
  if (!written || !closed) {
    UnlinkRetrying(holder, path.c_str());
    return Status(kCodeFailure, kStoreFileWriteFailed);
  }
  return Status();
}

// Deletes `path` when it is a regular file of the store; false (with *failure set) when the
// unlink fails.
bool DeleteStoreRegularFile(SystemCalls::Holder* holder, const std::string& path,
                            Status* failure) {
  struct stat st;
  if (LstatRetrying(holder, path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  if (UnlinkRetrying(holder, path.c_str()) != 0) {
    *failure = Status(kCodeFailure, kStoreDeleteFailed);
    return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> MakeTileDataFileNames(const RoutilePrimaryKeyProto& key) {
  int32_t x = key.cell_id().x();
  int32_t y = key.cell_id().y();
  const int32_t shift = key.level() - kPayloadFileGroupingLevel;
  // Levels are 0 to 15 here (checked with the key), so the shift stays below 7.
  if (shift > 0 && shift < 31) {
    const uint32_t mask = ~uint32_t{0} << shift;
    x = static_cast<int32_t>(static_cast<uint32_t>(x) & mask);
    y = static_cast<int32_t>(static_cast<uint32_t>(y) & mask);
  }
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    const std::string text = StringPrintf("%d-%d-%d-%d-z%d-%d", kStoredTileFormatVersion,
                                          key.dataset_version(), x, y, key.level(), i);
    names.push_back(StringPrintf("%016llx", static_cast<unsigned long long>(
                                                Hash64(text.data(), text.size()))));
  }
  return names;
}

Status RecordDatasetVersion(DatasetVersionSlot* slot, int32_t version) {
  if (!slot->seen) {
    slot->value = version;
    slot->seen = true;
    return Status();
  }
  if (slot->value != version) return Status(kCodeFailure, kStoreBadTileData);
  return Status();
}

bool AddTileStoredSize(int64_t* counter, const RoutilePrimaryKeyProto& key,
                       const RCellHeader& header) {
  // The offsets come from a stored header: the sum is taken modulo 2^64, as the 64-bit counter
  // wraps, so that no pair of offsets can overflow a signed subtraction or addition.
  uint64_t sum = static_cast<uint64_t>(*counter);
  for (const auto& slice : header.slice()) {
    sum += static_cast<uint64_t>(slice.end_offset()) - static_cast<uint64_t>(slice.start_offset());
  }
  *counter = static_cast<int64_t>(sum);
  return true;
}

RoutingDataStore::RoutingDataStore(std::string data_directory, bool routing,
                                   RoadGraphIndexOwner* owner)
    : data_directory_(std::move(data_directory)),
      routing_(routing),
      owner_(owner),
      encryption_kind_(owner->metadata_directory == data_directory_ ? 1 : 2) {}

Status RoutingDataStore::BeginTransaction() {
  if (index_ == nullptr) ZUD_RETURN_IF_ERROR(OpenRoadGraphIndex(owner_, &index_));
  modified_ = false;
  transaction_open_ = true;
  return Status();
}

Status RoutingDataStore::ProcessRoutingResource(const std::string& serialized_identifier,
                                                const std::string& path, const std::string& key,
                                                const std::string& verification) {
  if (!transaction_open_) return Status(kCodeFailure, kStoreNoTransaction);
  RoutingResourceIdentifier identifier;
  if (!identifier.ParseFromString(serialized_identifier)) {
    return Status(kCodeFailure, kStoreResourceUnparsable);
  }
  std::unique_ptr<ResourceReader> reader =
      ResourceReader::Create(path, key, verification, owner_->holder);
  ZUD_RETURN_IF_ERROR(reader->status());
  std::string content = ReadAll(reader.get());
  ZUD_RETURN_IF_ERROR(reader->status());
  if (reader->header().payload_encoding().field_3()) {
    std::string decoded;
    if (!DecodeColumnarPayload(content, &decoded)) {
      return Status(kCodeFailure, kStoreColumnarFailed);
    }
    content.swap(decoded);
  }
  RoutingResource resource;
  if (!resource.ParseFromString(content)) return Status(kCodeFailure, kStoreResourceUnparsable);

  const auto& versions = resource.format_version();
  const bool conforms =
      std::find(versions.begin(), versions.end(), kRoutileFormatVersion) != versions.end() ||
      (versions.size() == 1 && versions[0] == -1);
  if (!conforms) return Status(kCodeUnsupportedVersion, kStoreResourceVersion);

  if (identifier.has_routing_metadata()) {
    if (!resource.has_metadata()) return Status(kCodeFailure, kStoreBadTileData);
    const corvid::RoutileDatasetMetadata& metadata = resource.metadata().dataset_metadata();
    if (identifier.routing_metadata().dataset_version() != metadata.dataset_version()) {
      return Status(kCodeFailure, kStoreBadTileData);
    }
    return index_->PutDataset(metadata);
  }
  if (identifier.has_routile_group()) return ProcessGroup(identifier.routile_group(), resource);
  return Status(kCodeFailure, kStoreBadTileData);
}

Status RoutingDataStore::ProcessGroup(const RoutileGroupIdentifier& group,
                                      const RoutingResource& resource) {
  if (!transaction_open_) return Status(kCodeFailure, kStoreNoTransaction);
  if (resource.routiles_for_cell_size() == 0 ||
      resource.routiles_for_cell_size() != group.cell_id_size()) {
    return Status(kCodeFailure, kStoreBadTileData);
  }
  for (int i = 0; i < group.cell_id_size(); ++i) {
    ZUD_RETURN_IF_ERROR(BuildTile(GroupKey(group, i), resource.routiles_for_cell(i), 0));
  }
  return Status();
}

Status RoutingDataStore::RefreshExistingTile(const RoutilePrimaryKeyProto& key, int64_t stamp) {
  ZUD_RETURN_IF_ERROR(CheckTileXY(key.cell_id().x(), key.cell_id().y(), key.level()));
  const auto at = index_->SuperblockCoordinates(key.cell_id().x(), key.cell_id().y(), key.level());
  ZUD_ASSIGN_OR_RETURN(const RCellSuperblock* superblock,
                       index_->LoadSuperblock(at.first, at.second));
  for (const RCellEntry& entry : superblock->cell()) {
    if (!RoutileKeysEqual(entry.key(), key)) continue;
    if (entry.header().added_time() == stamp) return Status();
    RCellHeader header = entry.header();
    if (stamp != 0) {
      header.set_added_time(stamp);
    } else {
      header.clear_added_time();
    }
    return index_->SetCellHeader(key, header);
  }
  return Status(kCodeNotFound, 0);
}

Status RoutingDataStore::BuildTile(const RoutilePrimaryKeyProto& key,
                                   const corvid::RoutilesForCell& cell, int64_t stamp) {
  if (index_ == nullptr) return Status(kCodeFailure, kStoreNoTransaction);
  Status existing = RefreshExistingTile(key, stamp);
  if (existing.ok()) return Status();
  if (existing.canonical_code() != kCodeNotFound) return existing;

  int64_t previous = -1;
  for (const corvid::Routile& routile : cell.routile()) {
    const int64_t slot = routile.header().routile_index();
    if (slot <= previous) return Status(kCodeFailure, kStoreBadTileData);
    previous = slot;
  }
  if (previous >= key.field_4()) return Status(kCodeFailure, kStoreBadTileData);

  const std::vector<std::string> names = MakeTileDataFileNames(key);
  FileTileDataFileWriter* files[2];
  for (int i = 0; i < 2; ++i) {
    ZUD_ASSIGN_OR_RETURN(files[i], GetOrOpenDataFile(names[i]));
  }
  if (!cell.has_cell_header()) return Status(kCodeFailure, 0);
  RCellHeader header;
  header.mutable_cell_header()->CopyFrom(cell.cell_header());
  ZUD_RETURN_IF_ERROR(CheckTileXY(cell.cell_header().cell_id().x(),
                                  cell.cell_header().cell_id().y(), cell.cell_header().level()));

  const int64_t lengths[2] = {files[0]->length(), files[1]->length()};
  RoutileBlockBuilder builder;
  const std::string file_names[2] = {names[0], names[1]};
  const bool prefetch[2] = {false, routing_};
  TileDataFileWriter* writers[2] = {files[0], files[1]};
  builder.Init(key.field_4(), encryption_kind_, file_names, prefetch, writers, &header);
  builder.writer_context()->random = owner_->holder;
  Status encoded = EncodeRoutileTile(cell, &builder);
  if (encoded.IsError()) {
    // Slices of a failed tile would stay in the payload files unreferenced: cut them off.
    for (int i = 0; i < 2; ++i) files[i]->TruncateTo(lengths[i]);
    return encoded;
  }
  if (stamp != 0) header.set_added_time(stamp);
  return index_->SetCellHeader(key, header);
}

StatusOr<FileTileDataFileWriter*> RoutingDataStore::GetOrOpenDataFile(const std::string& name) {
  if (name.empty()) return Status(kCodeFailure, kStoreSectionProtocol);
  if (auto it = files_.find(name); it != files_.end()) {
    if (it->second == nullptr) return Status(kCodeFailure, kStoreSectionProtocol);
    return it->second.get();
  }
  StatusOr<std::string> path = DataFilePath(data_directory_, name);
  if (!path.ok()) return Status(kCodeFailure, kStorePayloadOpenFailed);
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<FileTileDataFileWriter> writer,
                       FileTileDataFileWriter::Open(path.value(), owner_->holder));
  FileTileDataFileWriter* result = writer.get();
  files_[name] = std::move(writer);
  return result;
}

Status RoutingDataStore::DeleteRegion(const std::string& region) {
  if (!transaction_open_) return Status(kCodeFailure, kStoreNoTransaction);
  index_->pending_regions()[region] = std::nullopt;
  return index_->RemoveRegion(region);
}

Status RoutingDataStore::DeleteResources(const std::vector<std::string>& serialized_identifiers) {
  if (!transaction_open_) return Status(kCodeFailure, kStoreNoTransaction);
  for (const std::string& serialized : serialized_identifiers) {
    RoutingResourceIdentifier identifier;
    if (!identifier.ParseFromString(serialized)) {
      return Status(kCodeFailure, kStoreResourceUnparsable);
    }
    if (identifier.has_routing_metadata()) {
      ZUD_RETURN_IF_ERROR(index_->RemoveDataset(identifier.routing_metadata().dataset_version()));
    } else if (identifier.has_routile_group()) {
      const RoutileGroupIdentifier& group = identifier.routile_group();
      for (int i = 0; i < group.cell_id_size(); ++i) {
        const RoutilePrimaryKeyProto key = GroupKey(group, i);
        if (key.level() < 0 || key.level() > kFinestTileLevel) {
          return Status(kCodeFailure, kStoreBadTileCoordinates);
        }
        const auto at =
            index_->SuperblockCoordinates(key.cell_id().x(), key.cell_id().y(), key.level());
        ZUD_ASSIGN_OR_RETURN(RCellSuperblock* superblock,
                             index_->MutableSuperblock(at.first, at.second));
        auto* cells = superblock->mutable_cell();
        for (int c = 0; c < cells->size(); ++c) {
          if (!RoutileKeysEqual(cells->Get(c).key(), key)) continue;
          // The last entry takes the removed one's place.
          if (c != cells->size() - 1) cells->Mutable(c)->Swap(cells->Mutable(cells->size() - 1));
          cells->RemoveLast();
          break;
        }
      }
    } else {
      return Status(kCodeFailure, kStoreBadTileData);
    }
  }
  modified_ = true;
  return Status();
}

Status RoutingDataStore::WriteSuperblocks(RCellIndex* next) {
  const RCellIndex& current = index_->index();
  auto& modified = index_->modified_superblocks();
  std::set<RoadGraphIndex::Coordinates> first_generation;
  for (const RCellSuperblockEntry& entry : current.superblock()) {
    const RoadGraphIndex::Coordinates at{entry.x(), entry.y()};
    if (!entry.uses_alternate_file()) first_generation.insert(at);
    if (modified.count(at) == 0) next->add_superblock()->CopyFrom(entry);
  }
  const int32_t level = next->superblock_level();
  for (auto& [at, superblock] : modified) {
    if (superblock->cell_size() == 0) {
      index_->superblock_cache().erase(at);
      continue;
    }
    int32_t lowest = INT32_MAX, highest = INT32_MIN, lowest_level = INT32_MAX;
    std::set<std::string> regions;
    for (const RCellEntry& cell : superblock->cell()) {
      lowest = std::min(lowest, cell.cell_format_version());
      highest = std::max(highest, cell.cell_format_version());
      if (cell.header().cell_header().has_covering_level()) {
        lowest_level = std::min(lowest_level, cell.header().cell_header().covering_level());
      }
      regions.insert(cell.region_id().begin(), cell.region_id().end());
    }
    const bool alternate = first_generation.count(at) != 0;
    RCellSuperblockEntry* entry = next->add_superblock();
    entry->set_x(at.first);
    entry->set_y(at.second);
    entry->set_uses_alternate_file(alternate);
    entry->set_file_suffix(SuperblockFileSuffix(at.first, at.second, level, alternate));
    ZUD_ASSIGN_OR_RETURN(std::string path, SuperblockFilePath(index_->metadata_directory(),
                                                              entry->file_suffix()));
    Status written = WriteWholeFile(owner_->holder, path,
                                    CompressStoredFile(superblock->SerializeAsString()));
    if (written.IsError()) return written;
    auto cached = std::make_unique<RCellSuperblock>();
    cached->CopyFrom(*superblock);
    index_->superblock_cache()[at] = std::move(cached);
    for (const std::string& region : regions) entry->add_region_id(region);
    entry->set_min_cell_format_version(lowest);
    entry->set_max_cell_format_version(highest);
    if (lowest_level < level) entry->set_min_cell_level(lowest_level);
  }
  return Status();
}

Status RoutingDataStore::CommitTransaction() {
  if (!transaction_open_) return Status(kCodeFailure, kStoreNoTransaction);
  transaction_open_ = false;
  std::map<std::string, std::unique_ptr<FileTileDataFileWriter>> files;
  files.swap(files_);
  for (auto& [name, writer] : files) {
    if (!writer->Close()) return Status(kCodeFailure, kStorePayloadCloseFailed);
  }
  files.clear();
  if (SyncDirectoryAt(owner_->holder, data_directory_).IsError()) {
    return Status(kCodeFailure, kStoreSyncFailed);
  }

  RCellIndex next;
  next.set_format_version(kIndexFormatVersion);
  next.set_superblock_level(SuperblockLevel(index_->index()));
  Status status = WriteSuperblocks(&next);
  if (status.ok()) {
    const RCellIndex& current = index_->index();
    auto& pending = index_->pending_regions();
    for (const RegionEntry& region : current.region()) {
      if (pending.count(region.region_id()) == 0) next.add_region()->CopyFrom(region);
    }
    for (const auto& [name, version] : pending) {
      if (!version.has_value()) continue;
      RegionEntry* region = next.add_region();
      region->set_region_id(name);
      region->set_dataset_version(*version);
    }
    auto& overrides = index_->dataset_overrides();
    for (const DatasetEntry& dataset : current.dataset()) {
      if (overrides.count(dataset.dataset_version()) == 0) next.add_dataset()->CopyFrom(dataset);
    }
    for (auto& [version, dataset] : overrides) {
      if (dataset.has_value()) next.add_dataset()->CopyFrom(*dataset);
    }
    if (SyncDirectoryAt(owner_->holder, index_->metadata_directory()).IsError()) {
      status = Status(kCodeFailure, kStoreSyncFailed);
    } else {
      const std::string container = CompressStoredFile(next.SerializeAsString());
      Status written =
          container.empty()
              ? Status(kCodeFailure, 0)
              : WriteFileAtomically(owner_->holder, IndexFilePath(index_->metadata_directory()),
                                    container.data(), container.size());
      if (written.IsError()) status = Status(written.canonical_code(), kStoreFileWriteFailed);
    }
  }
  if (status.IsError()) {
    // The previous index stays in force; superblocks are read again from their files.
    index_->superblock_cache().clear();
    index_->pending_regions().clear();
    index_->dataset_overrides().clear();
    index_->modified_superblocks().clear();
    return status;
  }
  index_->mutable_index()->Swap(&next);
  index_->pending_regions().clear();
  index_->dataset_overrides().clear();
  index_->modified_superblocks().clear();

  std::set<std::string> keep = {IndexFilePath(index_->metadata_directory())};
  for (const RCellSuperblockEntry& entry : index_->index().superblock()) {
    StatusOr<std::string> path =
        SuperblockFilePath(index_->metadata_directory(), entry.file_suffix());
    if (path.ok()) keep.insert(path.value());
  }
  Status failure;
  ZUD_RETURN_IF_ERROR(ScanDirectory(
      owner_->holder, index_->metadata_directory(), [&](const std::string& path) {
        if (ParseRoadGraphFileName(path).has_value() || keep.count(path) != 0 ||
            !IsStoreFileName(path)) {
          return true;
        }
        return DeleteStoreRegularFile(owner_->holder, path, &failure);
      }));
  if (failure.IsError()) return failure;
  if (modified_) return CollectPayloadFiles();
  return Status();
}

Status RoutingDataStore::CollectPayloadFiles() {
  std::set<std::string> referenced;
  ZUD_RETURN_IF_ERROR(index_->ForEachCellEntryAll(
      [&referenced](const RoutilePrimaryKeyProto&, const RCellHeader& header) {
        referenced.insert(header.data_file_name().begin(), header.data_file_name().end());
        return true;
      }));
  Status failure;
  ZUD_RETURN_IF_ERROR(ScanDirectory(owner_->holder, data_directory_, [&](const std::string& path) {
    std::optional<std::string> name = ParseRoadGraphFileName(path);
    if (!name.has_value() || referenced.count(*name) != 0) return true;
    return DeleteStoreRegularFile(owner_->holder, path, &failure);
  }));
  return failure;
}

}  // namespace zud
