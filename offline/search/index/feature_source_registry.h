// FeatureSourceRegistry: per loaded shard and tile, the feature-source file to open and how it
// is enciphered. Open hands out the file's plain bytes: an enciphered file is always read
// through a deciphering byte source, whether it was stored as downloaded or converted, since
// every stored file is enciphered whole; a segmented cipher's source keeps the last segment it
// deciphered (LastSegmentByteSource).
//
// Filled by shard loading before any request and read-only afterwards; Open may then be called
// from any thread (the store calls it under its mutex).
#ifndef ZUD_OFFLINE_SEARCH_INDEX_FEATURE_SOURCE_REGISTRY_H_
#define ZUD_OFFLINE_SEARCH_INDEX_FEATURE_SOURCE_REGISTRY_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "offline/common/io/block_transformer.h"
#include "offline/common/io/byte_source.h"
#include "offline/common/io/local_directory.h"
#include "offline/search/index/resource_key_info.h"
#include "proto/search/shard_descriptor.pb.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// The encryption of one feature-source file and the stored_as_downloaded flag of its record.
struct FeatureSourceRef {
  ResourceKeyInfo key_info;
  bool stored_as_downloaded = true;
};

// Document keys hold 16 bits of shard number and 16 bits of tile number.
inline constexpr uint32_t kMaxShardNumber = 0xFFFF;
inline constexpr size_t kMaxTilesPerShard = 0x10000;

// True when `id` may name a file of a storage directory: not empty, not ".", and without "/",
// "\", ".." or NUL.
bool IsSafeResourceId(std::string_view id);

class FeatureSourceRegistry {
 public:
  // Makes the decipherer of a key info; CreateDecrypter unless a test gives another.
  using DecrypterFactory =
      std::function<StatusOr<std::unique_ptr<BlockTransformer>>(const ResourceKeyInfo&)>;

  FeatureSourceRegistry();
  explicit FeatureSourceRegistry(DecrypterFactory decrypters);
  FeatureSourceRegistry(const FeatureSourceRegistry&) = delete;
  FeatureSourceRegistry& operator=(const FeatureSourceRegistry&) = delete;
  ~FeatureSourceRegistry();

  // Appends shard `shard` with its directory (taken in every case), the resource ids of its
  // feature_source_tiles and one ref per tile. Status(kCodeFailure, 0), adding nothing, when
  // `shard` is not the number of shards registered or above kMaxShardNumber, the tile count
  // differs from refs.size() or exceeds kMaxTilesPerShard, the directory is null, or a tile
  // does not hold exactly one id that IsSafeResourceId accepts.
  Status RegisterShard(uint32_t shard, std::unique_ptr<LocalDirectory> directory,
                       const lumo_zud_offline::search::ShardDescriptorProto& descriptor,
                       std::vector<FeatureSourceRef> refs);

  // The plain bytes of the file of `shard_tile` (shard in bits 16 to 31, tile in bits 0 to
  // 15). Status(kCodeFailure, 0) for an unknown shard or tile or a file that does not open;
  // the decipherer factory's error passes unchanged.
  StatusOr<std::unique_ptr<ByteSource>> Open(uint32_t shard_tile) const;

  size_t shard_count() const { return shards_.size(); }

 private:
  struct Shard {
    std::unique_ptr<LocalDirectory> directory;
    std::vector<std::string> resource_ids;
    std::vector<FeatureSourceRef> refs;
  };

  DecrypterFactory decrypters_;
  std::vector<Shard> shards_;
};

}  // namespace zud

#endif  // ZUD_OFFLINE_SEARCH_INDEX_FEATURE_SOURCE_REGISTRY_H_
