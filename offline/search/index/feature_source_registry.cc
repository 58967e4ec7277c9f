/*
 * Keeps one directory, one list of file names and one list of key infos per shard, and turns a
 * packed shard-and-tile number into a source of plain bytes. RegisterShard checks the lists before
 * storing them, and Open relies on that when it indexes refs with a tile it has checked against
 * resource_ids alone.
 */
#include "offline/search/index/feature_source_registry.h"

#include <utility>

#include "offline/common/io/cipher_factories.h"
#include "offline/common/io/decrypting_byte_source.h"
#include "offline/search/index/last_segment_byte_source.h"

namespace zud {

bool IsSafeResourceId(std::string_view id) {
  // Two dots in a row are refused anywhere, so "a..b" fails while "a.b" passes.
  return !id.empty() && id != "." && id.find('/') == std::string_view::npos &&
         id.find('\\') == std::string_view::npos && id.find("..") == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

FeatureSourceRegistry::FeatureSourceRegistry()
    : FeatureSourceRegistry([](const ResourceKeyInfo& info) { return CreateDecrypter(info); }) {}

FeatureSourceRegistry::FeatureSourceRegistry(DecrypterFactory decrypters)
    : decrypters_(std::move(decrypters)) {}

FeatureSourceRegistry::~FeatureSourceRegistry() = default;

Status FeatureSourceRegistry::RegisterShard(
    uint32_t shard, std::unique_ptr<LocalDirectory> directory,
    const lumo_zud_offline::search::ShardDescriptorProto& descriptor,
    std::vector<FeatureSourceRef> refs) {
  const size_t tiles = static_cast<size_t>(descriptor.feature_source_tiles_size());
  // Shards are found by their position in shards_, so accepting a number that is not the next one
  // would make Open read another shard's files.
  if (directory == nullptr || shard != shards_.size() || shard > kMaxShardNumber ||
      tiles != refs.size() || tiles > kMaxTilesPerShard) {
    return Status(kCodeFailure, 0);
  }
  // Built aside and appended last, so that a bad id in a later tile leaves shards_ as it was.
  Shard entry;
  entry.resource_ids.reserve(tiles);
  for (const auto& tile : descriptor.feature_source_tiles()) {
    // The ids become file names of the shard directory: one each, and never a path.
    if (tile.resource_ids_size() != 1 || !IsSafeResourceId(tile.resource_ids(0))) {
      return Status(kCodeFailure, 0);
    }
    entry.resource_ids.push_back(tile.resource_ids(0));
  }
  entry.directory = std::move(directory);
  entry.refs = std::move(refs);
  shards_.push_back(std::move(entry));
  return Status();
}

StatusOr<std::unique_ptr<ByteSource>> FeatureSourceRegistry::Open(uint32_t shard_tile) const {
  // For example, 0x00010002 is shard 1, tile 2.
  const uint32_t shard = shard_tile >> 16;
  const uint32_t tile = shard_tile & 0xFFFF;
  if (shard >= shards_.size() || tile >= shards_[shard].resource_ids.size()) {
    return Status(kCodeFailure, 0);
  }
  const Shard& entry = shards_[shard];
  std::unique_ptr<ByteSource> file = entry.directory->OpenForRead(entry.resource_ids[tile]);
  if (file == nullptr) return Status(kCodeFailure, 0);
  const ResourceKeyInfo& info = entry.refs[tile].key_info;
  if (!IsEncryptedResource(info)) return file;
  ZUD_ASSIGN_OR_RETURN(std::unique_ptr<BlockTransformer> decrypter, decrypters_(info));
  // The size is read before WrapDecryptingStream takes the decrypter, which can no longer be asked
  // after the move. 0 marks a cipher without segments, whose stream is returned as it is.
  const int64_t segment = decrypter->IsSegmented() ? decrypter->SegmentSize() : 0;
  std::unique_ptr<ByteSource> plain = WrapDecryptingStream(std::move(decrypter), std::move(file));
  if (segment <= 0) return plain;
  return std::unique_ptr<ByteSource>(
      std::make_unique<LastSegmentByteSource>(std::move(plain), segment));
}

}  // namespace zud
