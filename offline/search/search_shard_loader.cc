// LoadSearchShards: opens the active shards of an index descriptor into an OfflineSearcher.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "offline/common/io/cached_byte_source.h"
#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/decrypting_byte_source.h"
#include "offline/search/index/feature_source.h"
#include "offline/search/index/feature_source_registry.h"
#include "offline/search/index/resource_key_info.h"
#include "offline/search/index/shard_inverted_index.h"
#include "offline/search/index/string_source.h"
#include "offline/search/index_descriptor_store.h"
#include "offline/search/offline_searcher.h"
#include "offline/search/query/address_interpreter.h"
#include "offline/search/search_processor.h"
#include "proto/search/shard_descriptor.pb.h"
#include "strings/stringprintf.h"
#include "util/hash/hash.h"

namespace zud {
namespace {

using ::lumo_zud_offline::search::CachedPlacesProto;
using ::lumo_zud_offline::search::IndexDescriptorProto;
using ::lumo_zud_offline::search::ShardDescriptorProto;

// Feature records are read through a block cache of this many bytes.
constexpr int64_t kFeatureBlockCacheBytes = 2'097'152;

Status Failure() { return Status(kCodeFailure, 0); }

// The directory part and the file part of `path`, split at its last "/".
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// `file` (null: none), deciphered when `info` says it is enciphered.
StatusOr<std::unique_ptr<ByteSource>> Decipher(std::unique_ptr<ByteSource> file,
                                               const ResourceKeyInfo& info) {
  if (file == nullptr) return Failure();
  if (!IsEncryptedResource(info)) return file;
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<BlockTransformer> decrypter, CreateDecrypter(info));
  return WrapDecryptingStream(std::move(decrypter), std::move(file));
}

// `name` of `directory` (null: none), deciphered when `info` says it is enciphered.
StatusOr<std::unique_ptr<ByteSource>> OpenResource(LocalDirectory* directory,
                                                   const std::string& name,
                                                   const ResourceKeyInfo& info) {
  std::unique_ptr<ByteSource> file;
  if (directory != nullptr) file = directory->OpenForRead(name);
  return Decipher(std::move(file), info);
}

// What tells one stored index file from every other: its path, its stored size and a hash of
// its key material (a resource stored again under its id comes with a key of its own). The key
// itself stays out of the text.
std::string SummaryKey(const std::string& path, int64_t stored_size, const ResourceKeyInfo& info) {
  const std::string material = info.key + '\0' + info.nonce;
  return StringPrintf("%s %lld %u %d %016llx", path.c_str(), static_cast<long long>(stored_size),
                      info.kind, info.segment_size,
                      static_cast<unsigned long long>(Hash64(material.data(), material.size())));
}

using PartsMap = std::map<std::string, ReusableIndexParts>;

// The whole of `file` in one read.
StatusOr<std::string> ReadWhole(ByteSource* file) {
  const int64_t size = file->Size();
  if (size < 0) return Failure();
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0) ZUD_RETURN_IF_ERROR(file->Read(0, size, bytes.data()));
  return bytes;
}

StatusOr<ShardDescriptorProto> ReadShardDescriptor(LocalDirectory* bulk, const std::string& name,
                                                   const ResourceKeyInfo& info) {
  // A name that could leave the bulk root is refused like a file that does not open.
  if (!IsSafeResourceId(name)) return Failure();
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> file, OpenResource(bulk, name, info));
  ZUD_ASSIGN_OR_RETURN(const std::string bytes, ReadWhole(file.get()));
  ShardDescriptorProto descriptor;
  if (!descriptor.ParseFromString(bytes)) return Failure();
  return descriptor;
}

// The index file `id` of `directory` (named `path` below the bulk root). Its reusable parts
// come from `kept` when that has them for this file, and go into `latest`.
StatusOr<std::unique_ptr<ShardInvertedIndex>> OpenIndex(LocalDirectory* directory,
                                                        const std::string& id,
                                                        const std::string& path,
                                                        const ResourceKeyInfo& info,
                                                        BlockCacheState* cache, uint16_t shard,
                                                        const ReusableIndexCache* kept,
                                                        PartsMap* latest) {
  if (!IsSafeResourceId(id)) return Failure();
  std::unique_ptr<ByteSource> stored;
  if (directory != nullptr) stored = directory->OpenForRead(id);
  const std::string key =
      SummaryKey(path, stored != nullptr ? stored->Size() : -1, info);
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<ByteSource> file, Decipher(std::move(stored), info));
  // The cached source draws a fresh reader number, so blocks of different files never share
  // keys. A segmented cipher deciphers whole segments, so the cache keeps whole segments: each
  // is deciphered once for every dictionary read that touches it.
  const int64_t block_size = info.kind == kEncryptionSegmentedGcm ? info.segment_size : 0;
  // Only an enciphered file is known by its key: a plain one stored again under the same path
  // with the same size would pass for the old one, so its parts are made afresh every load.
  const bool reusable = IsEncryptedResource(info);
  ReusableIndexParts parts =
      reusable && kept != nullptr ? kept->Find(key) : ReusableIndexParts();
  StatusOr<std::unique_ptr<ShardInvertedIndex>> index = OpenShardInvertedIndex(
      std::make_unique<CachedByteSource>(cache, std::move(file), block_size), shard, &parts);
  if (index.ok() && reusable) (*latest)[key] = std::move(parts);
  return index;
}

StatusOr<std::unique_ptr<CachedPlacesProto>> ReadCachedPlaces(LocalDirectory* secure,
                                                              const std::string& name) {
  // Only the file the search processor writes; any other name could point anywhere.
  if (name != SearchProcessor::kPlacesFile || secure == nullptr) return Failure();
  const auto [directory, file_name] = SplitPath(name);
  std::unique_ptr<LocalDirectory> places = secure->Subdirectory(directory);
  std::unique_ptr<ByteSource> file =
      places != nullptr ? places->OpenForRead(file_name) : nullptr;
  if (file == nullptr) return Failure();
  ZUD_ASSIGN_OR_RETURN(const std::string bytes, ReadWhole(file.get()));
  auto parsed = std::make_unique<CachedPlacesProto>();
  if (!parsed->ParseFromString(bytes)) return Failure();
  return parsed;
}

std::string Join(const std::vector<std::string>& texts) {
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ", ";
    out += texts[i];
  }
  return out;
}

}  // namespace

Status LoadSearchShards(OfflineSearcher* searcher, std::unique_ptr<LocalDirectory> secure,
                        std::unique_ptr<LocalDirectory> bulk,
                        const IndexDescriptorProto& index_descriptor,
                        ReusableIndexCache* reusable) {
  if (searcher == nullptr) return Failure();
  OfflineSearcher& s = *searcher;
  s.secure_ = std::move(secure);
  s.bulk_ = std::move(bulk);
  // The old index's blocks go before the cache that holds them.
  s.index_.reset();
  s.block_cache_ = std::make_unique<BlockCacheState>(kBlockCacheCapacity);
  s.shard_priorities_ = std::make_unique<ShardPriorityMap>();
  auto registry = std::make_unique<FeatureSourceRegistry>();
  std::vector<std::string> errors;
  std::vector<std::unique_ptr<InvertedIndex>> indexes;
  PartsMap latest_parts;

  for (const IndexDescriptorProto::Shard& shard : index_descriptor.shards()) {
    if (!shard.active()) continue;
    const std::string& name = shard.file_name();

    StatusOr<ResourceKeyInfo> key = LookupResource(shard.resource_id(), index_descriptor);
    if (!key.ok() && key.canonical_code() == kCodeNotFound) {
      key = LookupResource(name, index_descriptor);
    }
    if (!key.ok()) return std::move(key).status();

    StatusOr<ShardDescriptorProto> read = ReadShardDescriptor(s.bulk_.get(), name, key.value());
    if (!read.ok()) {
      errors.push_back(StringPrintf("Failed to read shard descriptor: %s with error %s",
                                    name.c_str(), std::move(read).status().error().c_str()));
      continue;
    }
    const ShardDescriptorProto descriptor = read.ValueOrDie();
    const std::string directory_part = SplitPath(name).first;
    auto shard_directory = [&]() -> std::unique_ptr<LocalDirectory> {
      return s.bulk_ != nullptr ? s.bulk_->Subdirectory(directory_part) : nullptr;
    };

    if (descriptor.inverted_index().resource_ids_size() != 1) return Failure();
    const std::string& index_id = descriptor.inverted_index().resource_ids(0);
    ZUD_ASSIGN_OR_RETURN(const ResourceKeyInfo index_key,
                         LookupResource(index_id, index_descriptor));
    if (!IsEncryptedResource(index_key)) return Failure();

    const uint16_t number = static_cast<uint16_t>(indexes.size());
    std::unique_ptr<LocalDirectory> index_directory = shard_directory();
    const std::string index_path =
        directory_part.empty() ? index_id : directory_part + "/" + index_id;
    StatusOr<std::unique_ptr<ShardInvertedIndex>> index =
        OpenIndex(index_directory.get(), index_id, index_path, index_key, s.block_cache_.get(),
                  number, reusable, &latest_parts);
    if (!index.ok()) {
      errors.push_back(StringPrintf("Inverted Index for %s failed: %s", name.c_str(),
                                    std::move(index).status().error().c_str()));
      continue;
    }

    std::vector<FeatureSourceRef> refs;
    for (const auto& tile : descriptor.feature_source_tiles()) {
      if (tile.resource_ids_size() != 1) return Failure();
      ZUD_ASSIGN_OR_RETURN(const ResourceKeyInfo tile_key,
                           LookupResource(tile.resource_ids(0), index_descriptor));
      if (!IsEncryptedResource(tile_key)) return Failure();
      const auto* record = FindResourceMetadata(tile.resource_ids(0), index_descriptor);
      if (record == nullptr) return Failure();
      refs.push_back({tile_key, record->stored_as_downloaded()});
    }

    Status registered =
        registry->RegisterShard(number, shard_directory(), descriptor, std::move(refs));
    if (!registered.ok()) {
      errors.push_back(StringPrintf("Add feature sources for %s failed: %s", name.c_str(),
                                    registered.error().c_str()));
      continue;
    }
    indexes.push_back(index.ValueOrDie());
    s.shard_priorities_->emplace(number, shard.priority());
  }

  s.index_ = std::make_unique<MultiShardIndex>(std::move(indexes));
  if (reusable != nullptr) reusable->Replace(std::move(latest_parts));
  s.feature_store_ = std::make_unique<FeatureStore>(
      std::make_unique<FeatureSourceFactory>(
          std::make_unique<StringCache>(kFeatureBlockCacheBytes)),
      std::move(registry), FeatureStore::kSourceCacheEntries);
  s.term_source_ = std::make_unique<IndexTermSource>(s.index_.get());
  s.restricts_ = std::make_unique<IndexRestrictLookup>(s.index_.get());
  s.boost_cache_ = std::make_unique<ViewportBoostCache>(s.restricts_.get());
  s.address_features_ = std::make_unique<StoreAddressFeatures>(s.feature_store_.get());
  s.duplicate_filter_ = std::make_unique<DuplicateFeatureFilter>(
      s.feature_store_.get(), s.shard_priorities_.get(), ParseCandidateLess);
  StatusOr<std::unique_ptr<AddressInterpreterFactory>> grammar =
      AddressInterpreterFactory::Create(s.term_source_.get(), s.address_features_.get());
  if (grammar.ok()) {
    s.grammar_factory_ = grammar.ValueOrDie();
  } else {
    errors.push_back(std::move(grammar).status().error());
  }
  s.ranker_factory_ = std::make_unique<RankerFactory>(s.feature_store_.get(), s.boost_table_);
  s.result_writer_factory_ = std::make_unique<ResponseFiller>(s.cameras_);

  s.cached_places_.reset();
  if (index_descriptor.has_cached_places_file()) {
    StatusOr<std::unique_ptr<CachedPlacesProto>> places =
        ReadCachedPlaces(s.secure_.get(), index_descriptor.cached_places_file());
    if (places.ok()) {
      s.cached_places_ = std::make_unique<CachedPlacesSource>(
          places.ValueOrDie(), s.tokenizer_, s.index_.get(), s.feature_store_.get());
    } else {
      errors.push_back(std::move(places).status().error());
    }
  }

  if (errors.empty()) return Status();
  return Status(kCodeFailure, 0, Join(errors));
}

}  // namespace zud
