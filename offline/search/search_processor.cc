/*
 * Stores downloaded search resources, records them in the descriptor and removes them again. A
 * saving operation follows one order: check the roots and names, call EnsureLoaded, copy
 * descriptor_, edit the copy and hand it to Commit, which saves it through Write. A new file is
 * written before its record is saved, and an old file is deleted before its record is dropped.
 * Region changes edit the descriptor alone and leave stored files as they are. DeleteAllData
 * stands apart: it wipes both roots without reading the descriptor first.
 */
#include "offline/search/search_processor.h"

#include <utility>

#include "offline/common/io/whole_file.h"
#include "offline/search/search_detail_codes.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::CachedPlacesProto;
using ::lumo_zud_offline::search::SearchResourceFileHeader;
using Shard = IndexDescriptorProto::Shard;

Status Failure(int detail) { return Status(kCodeFailure, detail); }

// MarkRegionProcessed repeats a failed save or size lookup once, except on these two canonical
// codes, which it returns at once.
bool IsNonRetryableCode(int code) { return code == 3 || code == 12; }

// Removes `region` from the shard's list (the last entry takes its place); true when the list
// held it.
bool RemoveRegion(const std::string& region, Shard* shard) {
  // The order of the list is not kept: removing "a" from {"a", "b", "c"} leaves {"c", "b"}. Only
  // the first match goes, which is enough because MarkRegionProcessed adds a region only to a
  // shard that does not hold it yet.
  auto* regions = shard->mutable_region_ids();
  for (int i = 0; i < regions->size(); ++i) {
    if (regions->Get(i) != region) continue;
    if (i + 1 < regions->size()) regions->Mutable(i)->swap(*regions->Mutable(regions->size() - 1));
    regions->RemoveLast();
    // A shard without regions must not stay active: DeleteResources refuses the resource of an
    // active shard, and HasActiveRegions looks at this flag alone.
    if (regions->empty()) shard->set_active(false);
    return true;
  }
  return false;
}

bool HasRegion(const Shard& shard, const std::string& region) {
  for (const auto& r : shard.region_ids()) {
    if (r == region) return true;
  }
  return false;
}

// A nonce of zero bytes only, not empty.
bool IsZeroNonce(const std::string& nonce) {
  // An empty nonce must not pass as a zero one, or the loop below would accept it without looking
  // at a byte.
  if (nonce.empty()) return false;
  for (char c : nonce) {
    if (c != '\0') return false;
  }
  return true;
}

}  // namespace

// The writer shares the holder with the descriptor saves, so replacing the calls in that one
// holder reaches both.
SearchProcessor::SearchProcessor(std::unique_ptr<LocalDirectory> secure,
                                 std::unique_ptr<LocalDirectory> bulk,
                                 SystemCalls::Holder* holder)
    : secure_(std::move(secure)), bulk_(std::move(bulk)), holder_(holder), writer_(holder) {}

SearchProcessor::~SearchProcessor() = default;

Status SearchProcessor::LoadIndexDescriptor() {
  // Having no file clears the flag too: there is nothing on disk that a save could destroy.
  if (secure_ == nullptr || !secure_->Exists(kIndexDescriptorFileName)) {
    unreadable_ = false;
    return Status();
  }
  std::string bytes;
  Status read = ReadWholeFile(holder_, secure_->FullPath(kIndexDescriptorFileName), &bytes);
  if (!read.ok()) {
    // The file is there but its bytes are not: it must not be replaced by what memory holds.
    unreadable_ = true;
    return read;
  }
  unreadable_ = false;
  // Parsing goes into a local message, so bytes that do not parse leave descriptor_ as it was.
  IndexDescriptorProto parsed;
  if (!parsed.ParseFromString(bytes)) return Failure(0);
  descriptor_ = std::move(parsed);
  return Status();
}

// Must run before descriptor_ is copied or searched, because a reload replaces it. An edit made on
// a copy taken earlier would lose the records that the reload brings in.
Status SearchProcessor::EnsureLoaded() {
  if (!unreadable_) return Status();
  return LoadIndexDescriptor();
}

Status SearchProcessor::Write(const IndexDescriptorProto& descriptor) {
  if (secure_ == nullptr) return Failure(kSearchNoDirectory);
  // Does nothing when called through Commit, whose callers have already loaded. It matters for
  // SaveIndexDescriptor, which comes here directly: `descriptor` then refers to descriptor_
  // itself, so the bytes serialized below are the reloaded ones.
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  const std::string bytes = descriptor.SerializeAsString();
  return WriteFileAtomically(holder_, secure_->FullPath(kIndexDescriptorFileName), bytes.data(),
                             bytes.size());
}

Status SearchProcessor::SaveIndexDescriptor() { return Write(descriptor_); }

// An error does not prove that nothing changed. Callers that must undo something look into
// descriptor_ afterwards, as ProcessResourceFile does before it deletes the new file.
Status SearchProcessor::Commit(IndexDescriptorProto next) {
  Status written = Write(next);
  if (!written.ok() && secure_ != nullptr) {
    // A failure after the rename (the directory sync) leaves the new file in place: then the
    // change took effect, and memory follows the disk.
    std::string on_disk;
    // Comparing the whole content tells the two outcomes apart: the old bytes mean the rename did
    // not happen, the new ones mean it did.
    if (ReadWholeFile(holder_, secure_->FullPath(kIndexDescriptorFileName), &on_disk).ok() &&
        on_disk == next.SerializeAsString()) {
      descriptor_ = std::move(next);
    }
    return written;
  }
  if (written.ok()) descriptor_ = std::move(next);
  return written;
}

bool SearchProcessor::HasShardRecord(const std::string& resource_id) const {
  for (const Shard& shard : descriptor_.shards()) {
    if (shard.resource_id() == resource_id) return true;
  }
  return false;
}

Status SearchProcessor::StoreResource(const std::string& id, ResourceReader* reader,
                                      const SearchResourceFileHeader& header,
                                      const OfflineSearchParameters& parameters,
                                      ResourceKeyInfo* cipher) {
  const bool string_source = header.resource_kind() == lumo_zud_offline::search::UNGROUPED_STRING_SOURCE;
  StoredResourceSpec spec;
  spec.name = id;
  // With one directory serving as both roots the counter kind is chosen, otherwise the segmented
  // one. A null secure root also gets the segmented kind.
  spec.cipher_kind = secure_ != nullptr && secure_->path() == bulk_->path()
                         ? static_cast<int32_t>(kEncryptionCtr)
                         : static_cast<int32_t>(kEncryptionSegmentedGcm);
  spec.conversion_mode =
      string_source ? StoredResourceSpec::kGroupStringSource : StoredResourceSpec::kAsDownloaded;
  spec.compression = static_cast<uint32_t>(parameters.field_1());
  // This field names the base of a delta; when it is empty, the download holds the whole resource.
  const std::string& base = reader->header().field_6();
  if (base.empty()) {
    ZUD_ASSIGN_OR_RETURN(*cipher, writer_.WriteResource(spec, reader, bulk_.get()));
    return Status();
  }
  // The base name comes out of the downloaded file and is about to name a stored file, so it
  // passes the same check as an id.
  if (!IsSafeStoredName(base)) return Failure(0);
  StoredBaseSpec base_spec;
  base_spec.name = base;
  if (string_source) {
    // A string source is stored grouped while its delta is made against the ungrouped form, so the
    // writer must know how the base lies on disk. That is read from the base's record, which is
    // why a missing record is answered here, before LookupResource can report it with its own
    // code.
    const ResourceMetadata* record = FindResourceMetadata(base, descriptor_);
    if (record == nullptr) return Failure(kSearchUnrecordedBase);
    base_spec.base_mode =
        record->stored_as_downloaded() ? StoredBaseSpec::kPlainUngroup : StoredBaseSpec::kUngroup;
  }
  ZUD_ASSIGN_OR_RETURN(ResourceKeyInfo base_cipher, LookupResource(base, descriptor_));
  ZUD_ASSIGN_OR_RETURN(*cipher, writer_.WriteResourceFromBase(base_spec, base_cipher, spec, reader,
                                                              bulk_.get()));
  return Status();
}

Status SearchProcessor::ProcessResourceFile(const std::string& id, const std::string& path,
                                            const std::string& key,
                                            const std::string& verification,
                                            const OfflineSearchParameters& parameters) {
  if (bulk_ == nullptr) return Failure(kSearchNoDirectory);
  if (!IsSafeStoredName(id)) return Failure(0);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  // The reader's status is left unread until the id is known to be new. For a recorded id the
  // answer depends only on whether the stored file exists, whatever the download looks like.
  std::unique_ptr<ResourceReader> reader = ResourceReader::Create(path, key, verification, holder_);
  if (FindResourceMetadata(id, descriptor_) != nullptr) {
    return bulk_->Exists(id) ? Status() : Failure(kSearchStoredFileMissing);
  }
  ZUD_RETURN_IF_ERROR(reader->status());
  if (!reader->header().has_search_resource_file_header()) return Failure(kSearchNoFileHeader);
  const SearchResourceFileHeader header = reader->header().search_resource_file_header();
  const int32_t version = static_cast<int32_t>(header.format().format());
  if (version != kSupportedSearchFormatVersion) return Failure(kSearchUnsupportedVersion);

  ResourceKeyInfo cipher;
  // Needs the descriptor as it is before this resource is added, since a delta looks up its base
  // there. The cipher it fills in is the only source of the key recorded below.
  ZUD_RETURN_IF_ERROR(StoreResource(id, reader.get(), header, parameters, &cipher));
  reader.reset();

  // The shard record (for a new shard resource) and the resource record go into one save, and
  // only once the file is written: a failure leaves neither records nor the file.
  IndexDescriptorProto next = descriptor_;
  // A shard record can outlive its resource record, because DeleteResources removes only the
  // latter. Such a record is used again with its regions and priority unchanged.
  if (header.resource_kind() == lumo_zud_offline::search::SHARD_RESOURCE && !HasShardRecord(id)) {
    Shard* shard = next.add_shards();
    shard->set_file_name(id);
    shard->set_resource_id(id);
    shard->set_active(false);
    shard->set_priority(header.shard_priority());
  }
  ResourceMetadata* record = FindOrInsertResourceMetadata(id, &next);
  record->set_format_version(version);
  // Set only for string sources; on a record where it was not set the field reads as true, and
  // StoreResource relies on both when the resource serves as a base.
  if (header.resource_kind() == lumo_zud_offline::search::UNGROUPED_STRING_SOURCE) {
    record->set_stored_as_downloaded(false);
  }
  Status recorded;
  if (IsEncryptedResource(cipher)) {
    // The record takes the key, kind and segment size but no nonce, so any other nonce would be
    // lost and the file could not be deciphered later.
    if (!IsZeroNonce(cipher.nonce)) {
      recorded = Failure(0);
    } else {
      record->set_key(cipher.key);
      // The cast carries the number over unchanged, so the writer's kinds and the proto enum must
      // keep the same numbering.
      record->set_cipher_kind(
          static_cast<ResourceMetadata::CipherKind>(cipher.kind));
      if (cipher.segment_size != 0) record->set_block_size(cipher.segment_size);
    }
  } else {
    record->set_key("");
    record->set_cipher_kind(ResourceMetadata::CIPHER_NONE);
    record->set_block_size(0);
  }
  if (recorded.ok()) recorded = Commit(std::move(next));
  // The file goes only if memory holds no record of it. When the save failed after its rename,
  // Commit has adopted the record, and deleting the file would leave that record pointing at
  // nothing.
  if (!recorded.ok() && FindResourceMetadata(id, descriptor_) == nullptr) bulk_->DeleteFile(id);
  return recorded;
}

Status SearchProcessor::ProcessCachedPlacesData(const std::string& bytes) {
  if (bytes.empty()) return DeleteCachedPlacesData();
  if (secure_ == nullptr) return Failure(kSearchNoDirectory);
  // Stored bytes that do not parse would fail every later load of the search.
  CachedPlacesProto places;
  if (!places.ParseFromString(bytes)) return Failure(0);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  // A recorded places file means the directory was made by an earlier call, so it is created only
  // for the first one.
  if (!descriptor_.has_cached_places_file() && !secure_->CreateDirectory(kPlacesDirectory)) {
    return Failure(kSearchPlacesDirectory);
  }
  // The data is in place before the descriptor names it, so a failure here leaves the descriptor
  // unchanged.
  ZUD_RETURN_IF_ERROR(
      WriteFileAtomically(holder_, secure_->FullPath(kPlacesFile), bytes.data(), bytes.size()));
  IndexDescriptorProto next = descriptor_;
  if (!next.has_cached_places_file()) next.set_cached_places_file(kPlacesFile);
  return Commit(std::move(next));
}

Status SearchProcessor::DeleteCachedPlacesData() {
  if (secure_ == nullptr) return Failure(kSearchNoDirectory);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  IndexDescriptorProto next = descriptor_;
  if (next.has_cached_places_file()) {
    LocalDirectory* places = secure_.get();
    std::unique_ptr<LocalDirectory> places_directory = places->Subdirectory(kPlacesDirectory);
    // A missing directory or file counts as deleted, so a call repeated after a failed save can
    // still clear the field.
    if (places_directory != nullptr && places_directory->Exists("data") &&
        !places_directory->DeleteFile("data")) {
      // The field stays, so a later call tries again.
      return Failure(0);
    }
    next.clear_cached_places_file();
  }
  return Commit(std::move(next));
}

StatusOr<int64_t> SearchProcessor::MarkRegionProcessed(const std::string& region,
                                                       const std::vector<std::string>& resources) {
  if (bulk_ == nullptr) return Failure(kSearchNoDirectory);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  const std::string* shard_resource = nullptr;
  bool have_version = false;
  int32_t version = 0;
  for (const std::string& id : resources) {
    if (!IsSafeStoredName(id)) return Failure(0);
    // The same shard id listed twice is refused as well, since entries are counted and not
    // compared.
    if (HasShardRecord(id)) {
      if (shard_resource != nullptr) return Failure(kSearchTwoShardResources);
      shard_resource = &id;
    }
    const ResourceMetadata* record = FindResourceMetadata(id, descriptor_);
    if (record == nullptr) return Failure(kSearchUnrecordedResource);
    // Records without a version take no part in the comparison.
    if (!record->has_format_version()) continue;
    if (!have_version) {
      have_version = true;
      version = record->format_version();
    }
    // The order of the ids decides the code. Versions 5 then 4 differ at the second record and
    // give kSearchMixedFormatVersions; 4 then 5 stops at the first with
    // kSearchUnsupportedRegionVersion.
    if (record->format_version() != version) return Failure(kSearchMixedFormatVersions);
    if (version != kSupportedSearchFormatVersion) return Failure(kSearchUnsupportedRegionVersion);
  }
  if (shard_resource == nullptr) return Failure(kSearchNoShardResource);

  IndexDescriptorProto next = descriptor_;
  bool found = false;
  // One pass moves the region: it is added to its own shard and taken from the others, so a region
  // is held by one shard resource at a time.
  for (Shard& shard : *next.mutable_shards()) {
    const bool own = shard.resource_id() == *shard_resource;
    found = found || own;
    const bool holds = HasRegion(shard, region);
    if (own && !holds) {
      shard.add_region_ids(region);
      shard.set_active(true);
    } else if (!own && holds) {
      RemoveRegion(region, &shard);
    }
  }
  if (!found) return Failure(kSearchNoShardRecord);
  Status saved = Commit(next);
  // The first attempt was given a copy of `next`, so the same content can be saved again.
  if (!saved.ok() && !IsNonRetryableCode(saved.canonical_code())) saved = Commit(std::move(next));
  ZUD_RETURN_IF_ERROR(std::move(saved));

  // The save already stands when a size lookup fails. Calling again does no harm, because a shard
  // that holds the region is not given it twice.
  int64_t total = 0;
  for (const std::string& id : resources) {
    StatusOr<int64_t> size = bulk_->GetFileSize(id);
    if (!size.ok()) {
      Status first = std::move(size).status();
      if (IsNonRetryableCode(first.canonical_code())) return first;
      size = bulk_->GetFileSize(id);
      if (!size.ok()) return std::move(size).status();
    }
    total += size.value();
  }
  return total;
}

Status SearchProcessor::DeleteRegion(const std::string& region) {
  if (bulk_ == nullptr) return Failure(kSearchNoDirectory);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  IndexDescriptorProto next = descriptor_;
  for (Shard& shard : *next.mutable_shards()) RemoveRegion(region, &shard);
  return Commit(std::move(next));
}

Status SearchProcessor::DeleteResources(const std::vector<std::string>& ids) {
  if (bulk_ == nullptr) return Failure(kSearchNoDirectory);
  // All ids are checked here, and for active shards below, before the first deletion, so one
  // refused id leaves every file in place.
  for (const std::string& id : ids) {
    if (!IsSafeStoredName(id)) return Failure(0);
  }
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  for (const std::string& id : ids) {
    for (const Shard& shard : descriptor_.shards()) {
      if (shard.active() && shard.resource_id() == id) return Failure(kSearchActiveShard);
    }
  }
  // Files first: a record is dropped only with its file, so a failed deletion is retried by a
  // later call instead of leaving a file that nothing records.
  IndexDescriptorProto next = descriptor_;
  bool failed = false;
  for (const std::string& id : ids) {
    // A file that is already gone is no failure; its record is simply dropped.
    if (bulk_->Exists(id) && !bulk_->DeleteFile(id)) {
      failed = true;
      continue;
    }
    RemoveResourceMetadata(id, &next);
  }
  // Records of the files that did go are saved even if another deletion failed. A failed save is
  // reported in place of kSearchDeleteFailed.
  ZUD_RETURN_IF_ERROR(Commit(std::move(next)));
  return failed ? Failure(kSearchDeleteFailed) : Status();
}

Status SearchProcessor::OnProcessingFinished() {
  if (bulk_ == nullptr) return Failure(kSearchNoDirectory);
  ZUD_RETURN_IF_ERROR(EnsureLoaded());
  IndexDescriptorProto next = descriptor_;
  auto* shards = next.mutable_shards();
  // The index stays put after a removal because the entry swapped in has not been checked. With s1
  // and s2 empty and s3 in use, s3 takes the first place and is kept, then s2 is removed as the
  // last entry.
  for (int i = 0; i < shards->size();) {
    if (!shards->Get(i).region_ids().empty()) {
      ++i;
      continue;
    }
    if (i + 1 < shards->size()) shards->Mutable(i)->Swap(shards->Mutable(shards->size() - 1));
    shards->RemoveLast();
  }
  return Commit(std::move(next));
}

Status SearchProcessor::DeleteAllData() {
  struct Root {
    LocalDirectory* directory;
    int delete_detail;
    int create_detail;
  };
  // Bulk comes first and the first failure ends the loop, so the secure root is untouched while
  // the bulk root cannot be emptied.
  const Root roots[] = {{bulk_.get(), kSearchDeleteBulk, kSearchCreateBulk},
                        {secure_.get(), kSearchDeleteSecure, kSearchCreateSecure}};
  for (const Root& root : roots) {
    if (root.directory == nullptr) continue;
    // The empty name stands for the root itself, which is removed with its content and then made
    // anew. A root that does not exist yet is just created.
    if (root.directory->Exists("") && !root.directory->DeleteRecursively("")) {
      return Failure(root.delete_detail);
    }
    if (!root.directory->CreateDirectory("")) return Failure(root.create_detail);
  }
  // Memory is cleared only after both roots succeeded, so until then IsEmpty still reports the old
  // records.
  descriptor_.Clear();
  unreadable_ = false;
  return Status();
}

// Answers from memory without a reload, and cached places alone do not count as content.
StatusOr<bool> SearchProcessor::IsEmpty() {
  return descriptor_.resources_size() == 0 && descriptor_.shards_size() == 0;
}

bool SearchProcessor::HasActiveRegions() {
  for (const Shard& shard : descriptor_.shards()) {
    if (shard.active()) return true;
  }
  return false;
}

std::string SearchProcessor::LogOfflineState(bool) { return std::string(); }

}  // namespace zud
