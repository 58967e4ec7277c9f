// The index descriptor: the record of everything the offline search stores ("index_descriptor"
// in the secure root), and the lookups over its resource records, which are kept sorted by id
// (ResourceMetadataIdLess: bytewise over the shorter length, then the shorter id first).
//
// Free functions over a descriptor the caller owns; no locks.
#ifndef ZUD_OFFLINE_SEARCH_INDEX_DESCRIPTOR_STORE_H_
#define ZUD_OFFLINE_SEARCH_INDEX_DESCRIPTOR_STORE_H_

#include <string>
#include <string_view>

#include "offline/common/io/local_directory.h"
#include "offline/search/index/resource_key_info.h"
#include "proto/search/search_api_protos.pb.h"
#include "util/statusor.h"

namespace zud {

using IndexDescriptorProto = lumo_zud_offline::search::IndexDescriptorProto;
using ResourceMetadata = IndexDescriptorProto::ResourceMetadata;

inline constexpr char kIndexDescriptorFileName[] = "index_descriptor";

// Reads and parses `name` of `directory`, deciphered with `cipher` when IsEncryptedResource.
// A file that does not open or parse is Status(kCodeFailure, 0); read and decipherer failures
// pass unchanged.
StatusOr<IndexDescriptorProto> ReadIndexDescriptor(const std::string& name,
                                                   LocalDirectory* directory,
                                                   const ResourceKeyInfo& cipher);

bool ResourceIdLess(std::string_view a, std::string_view b);
bool ResourceMetadataIdLess(const ResourceMetadata& a, const ResourceMetadata& b);

// The index of the record of `id` (lower bound), or -1.
int FindResourceMetadataIndex(std::string_view id, const IndexDescriptorProto& descriptor);
// The record of `id`, or null.
const ResourceMetadata* FindResourceMetadata(std::string_view id,
                                             const IndexDescriptorProto& descriptor);
// The cipher of `record`: its key, kind and block size, and zero bytes of the kind's nonce
// length.
ResourceKeyInfo ResourceKeyInfoOf(const ResourceMetadata& record);
// The cipher of the record of `id` (ResourceKeyInfoOf);
// Status(kCodeNotFound, 0) without a record.
StatusOr<ResourceKeyInfo> LookupResource(std::string_view id,
                                         const IndexDescriptorProto& descriptor);
// Removes the record of `id`, keeping the order; false when there is none.
bool RemoveResourceMetadata(std::string_view id, IndexDescriptorProto* descriptor);
// The record of `id`, inserted (with only its id) at its sorted place when absent.
ResourceMetadata* FindOrInsertResourceMetadata(std::string_view id,
                                               IndexDescriptorProto* descriptor);

// True when `id` may become a file name of a storage root (IsSafeResourceId): not empty, not
// ".", and without "/", "\", ".." or NUL.
bool IsSafeStoredName(std::string_view id);

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_DESCRIPTOR_STORE_H_
