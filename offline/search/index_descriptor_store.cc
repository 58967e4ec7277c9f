/*
 * Loads the index descriptor, deciphering it when its key info asks for that, and looks up,
 * inserts and removes resource records in it. Lookups and insertion rest on one binary search, so
 * they hold only while the records stay sorted by ResourceIdLess. Insertion and removal keep that
 * order by swapping neighbours, and the cipher of a resource is derived from the record found.
 */
#include "offline/search/index_descriptor_store.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/decrypting_byte_source.h"
#include "offline/search/index/feature_source_registry.h"

namespace zud {

StatusOr<IndexDescriptorProto> ReadIndexDescriptor(const std::string& name,
                                                   LocalDirectory* directory,
                                                   const ResourceKeyInfo& cipher) {
  std::unique_ptr<ByteSource> file = directory->OpenForRead(name);
  if (file == nullptr) return Status(kCodeFailure, 0);
  if (IsEncryptedResource(cipher)) {
    ZUD_ASSIGN_OR_RETURN(std::unique_ptr<BlockTransformer> decrypter, CreateDecrypter(cipher));
    // The wrapper takes over the opened file, so the size and the read below go through the
    // deciphering source.
    file = WrapDecryptingStream(std::move(decrypter), std::move(file));
  }
  const int64_t size = file->Size();
  // A negative size would turn into a huge length in the cast below.
  if (size < 0) return Status(kCodeFailure, 0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0) ZUD_RETURN_IF_ERROR(file->Read(0, size, bytes.data()));
  IndexDescriptorProto descriptor;
  if (!descriptor.ParseFromString(bytes)) return Status(kCodeFailure, 0);
  return descriptor;
}

bool ResourceIdLess(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  // An empty view may hold a null pointer, which memcmp must not get even for zero bytes. Bytes
  // compare as unsigned, so 0xff sorts after "a"; on a tie the shorter id comes first, "ab" before
  // "abc".
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c < 0;
  return a.size() < b.size();
}

bool ResourceMetadataIdLess(const ResourceMetadata& a, const ResourceMetadata& b) {
  return ResourceIdLess(a.id(), b.id());
}

namespace {

// The first record whose id is not less than `id`.
int LowerBound(std::string_view id, const IndexDescriptorProto& descriptor) {
  int lo = 0;
  int hi = descriptor.resources_size();
  // Records before `lo` are less than `id` and those from `hi` on are not. For "c" in [a, b, d],
  // lo goes 0, 2 and hi 3, 2, giving 2, the place where "c" belongs.
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (ResourceIdLess(descriptor.resources(mid).id(), id)) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

}  // namespace

int FindResourceMetadataIndex(std::string_view id, const IndexDescriptorProto& descriptor) {
  const int index = LowerBound(id, descriptor);
  // The lower bound may be the end or a record with a greater id, so both are ruled out before it
  // counts as a match.
  if (index < descriptor.resources_size() && descriptor.resources(index).id() == id) return index;
  return -1;
}

const ResourceMetadata* FindResourceMetadata(std::string_view id,
                                             const IndexDescriptorProto& descriptor) {
  const int index = FindResourceMetadataIndex(id, descriptor);
  // Points into `descriptor`, so the result must not outlive it or be kept across an insertion or
  // removal.
  return index < 0 ? nullptr : &descriptor.resources(index);
}

ResourceKeyInfo ResourceKeyInfoOf(const ResourceMetadata& record) {
  ResourceKeyInfo info;
  info.key = record.key();
  info.kind = static_cast<uint32_t>(record.cipher_kind());
  info.segment_size = record.block_size();
  info.nonce = MakeNonce(info.kind);
  return info;
}

StatusOr<ResourceKeyInfo> LookupResource(std::string_view id,
                                         const IndexDescriptorProto& descriptor) {
  const ResourceMetadata* record = FindResourceMetadata(id, descriptor);
  if (record == nullptr) return Status(kCodeNotFound, 0);
  return ResourceKeyInfoOf(*record);
}

bool RemoveResourceMetadata(std::string_view id, IndexDescriptorProto* descriptor) {
  const int index = FindResourceMetadataIndex(id, *descriptor);
  if (index < 0) return false;
  auto* resources = descriptor->mutable_resources();
  // Moves the record to the end one swap at a time: removing b from [a, b, c] gives [a, c, b],
  // then the last is dropped. Swapping it straight with the last would break the order when more
  // records follow.
  for (int i = index; i + 1 < resources->size(); ++i) {
    resources->Mutable(i)->Swap(resources->Mutable(i + 1));
  }
  resources->RemoveLast();
  return true;
}

ResourceMetadata* FindOrInsertResourceMetadata(std::string_view id,
                                               IndexDescriptorProto* descriptor) {
  const int index = LowerBound(id, *descriptor);
  auto* resources = descriptor->mutable_resources();
  if (index < resources->size() && resources->Get(index).id() == id) {
    return resources->Mutable(index);
  }
  resources->Add()->set_id(std::string(id));
  // Carries the appended record down to its sorted place. The swaps move contents between slots,
  // so the result is fetched by index afterwards and not kept from Add.
  for (int i = resources->size() - 1; i > index; --i) {
    resources->Mutable(i)->Swap(resources->Mutable(i - 1));
  }
  return resources->Mutable(index);
}

bool IsSafeStoredName(std::string_view id) { return IsSafeResourceId(id); }

}  // namespace zud
