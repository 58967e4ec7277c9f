// RoadGraph: the per-request view of the stored road graph. It holds the road-graph index,
// chooses the dataset that covers a request's waypoints (at most three datasets, one per
// layer of TileKey), finds the stored tile that covers a cell, reads the slices of the
// payload files (decrypting, decompressing and checking them) into a cache shared by every
// tile, and keeps the decoded tiles by TileKey.
//
// Tile data access does not fail loudly: missing or unreadable data gives null, and the first
// load error is kept as the deferred status until the caller takes it. At most 255 payload
// files stay open. One request on one thread: nothing is locked, and the shared index must
// not be used by another thread meanwhile.
#ifndef ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_H_
#define ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_H_

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "offline/common/io/zlib_util.h"
#include "offline/routing/store/road_graph_index.h"
#include "offline/routing/tile/road_graph_tile.h"
#include "offline/routing/tile/tile_block_source.h"
#include "offline/routing/tile/tile_key.h"
#include "offline/routing/tile/waypoint_location_record.h"
#include "proto/routing/routile.pb.h"
#include "proto/routing/routing.pb.h"
#include "serialization/message_lite.h"
#include "util/status.h"
#include "util/statusor.h"

namespace zud {

// Detail codes of the slice reader.
constexpr int kSliceNoFileName = 2000;
constexpr int kSliceUnreadable = 2050;
constexpr int kSliceDecryptionFailed = 2051;
constexpr int kSliceDecompressionFailed = 2052;
constexpr int kSliceFileUnopenable = 2053;
constexpr int kTileFormatUnsupported = 2060;

// More open payload files than this closes them all before the next open.
constexpr size_t kMaxOpenPayloadFiles = 255;
// A zlib slice cannot inflate to more than 1032 x its stored bytes (+1024 of slack); an xz
// slice is refused above this many plain bytes. Sizes past these are corrupt records, refused
// before anything is allocated.
constexpr int64_t kMaxXzSliceSize = int64_t{1} << 30;
int64_t MaxInflatedSize(int64_t stored);

// Walks the stored tiles whose extent contains the level-15 point (x, y): the visitor gets
// the key's x, y and dataset version, the block count of the header's region 5 (field 5) and
// the number of regions owning the entry; false stops the walk (OK). A point outside the
// level-15 grid: kStoreBadTileCoordinates before visiting anything.
using CellAtVisitor = std::function<bool(int32_t x, int32_t y, int32_t dataset_version,
                                         int32_t block_count, int32_t region_count,
                                         const lumo_zud_offline::routing::RCellEntry& entry)>;
Status ForEachCellEntryAt(RoadGraphIndex* index, int32_t x, int32_t y,
                          const CellAtVisitor& visitor);

class XzSliceDecoder;

class RoadGraph : public TileBlockSource {
 public:
  // Counters of the statistics record, in order.
  enum Statistic {
    kTileDecodings,
    kBytesRead,
    kPlainBytesCached,
    kReadsWithoutReadahead,
    kReadaheadCalls,
    kReadaheadBytesPending,
    kBytesLoadedAhead,
    kStatisticCount,
  };

  RoadGraph(std::string data_directory, std::shared_ptr<RoadGraphIndex> index);
  ~RoadGraph() override;

  // Chooses the dataset that covers the most waypoints (the product of the per-list counts,
  // the higher version on ties), puts it into a slot and writes every location's tile key
  // (the no-tile key for locations outside it). False, changing nothing, when no dataset
  // covers every list. An empty list: detail 0; index walks' errors.
  virtual StatusOr<bool> LoadTilesForWaypoints(
      std::vector<std::vector<WaypointLocationRecord>>* location_lists);
  // The layer of `dataset_version`, adding a slot when needed: a null `layer` or a fourth
  // slot gives detail 0; the index's GetDataset error otherwise.
  virtual Status AddDataset(int32_t dataset_version, int32_t* layer);
  // Closes every payload file, drops the slots, tiles and slices, zeroes the statistics.
  virtual void ReleaseAll();
  const SliceEntry* LoadTile(RoadGraphTile* tile, int32_t slice, int32_t block) override;
  // From the slice's record: a compressed slice's uncompressed size, a plain one's stored
  // range (-1 without one: the whole file, whose length only the read finds).
  int64_t DeclaredSliceSize(const RoadGraphTile* tile, int32_t slice) const override;
  virtual const std::array<int64_t, 15>& GetStoreStatistics() const;

  // The decoded tile of `key`, or null (absent tiles are remembered).
  RoadGraphTile* GetTile(TileKey key) override;
  // The stored tile of `layer` covering cell (x, y) of the layer's tile level, or null.
  RoadGraphTile* FindTileAt(int32_t x, int32_t y, uint32_t layer);
  // Reads the slices of the blocks of `region` from the tile's mark `mark` up to `block`.
  bool PreloadRegionSlices(RoadGraphTile* tile, int32_t slice, int32_t block, int mark,
                           const lumo_zud_offline::routing::MemoryRegionProto& region);

  void RecordFailure(Status status) override;
  int32_t search_indicator() const override { return search_indicator_; }
  void set_search_indicator(int32_t value) { search_indicator_ = value; }
  // The deferred status, leaving OK behind.
  Status TakeDeferredStatus() { return std::move(deferred_); }
  const Status& deferred_status() const { return deferred_; }

  const std::vector<lumo_zud_offline::routing::DatasetEntry>& datasets() const { return slots_; }
  const std::array<int64_t, kStatisticCount>& statistics() const { return statistics_; }
  size_t open_file_count() const { return open_files_.size(); }

 private:
  struct SliceKey {
    std::string file;
    int64_t start;
    bool operator==(const SliceKey&) const = default;
  };
  struct SliceKeyHash {
    size_t operator()(const SliceKey& key) const {
      return std::hash<std::string>()(key.file) ^ (std::hash<int64_t>()(key.start) * 31);
    }
  };

  Status SelectDataset(int32_t dataset_version, int32_t* layer);
  Status ReadSlice(const lumo_zud_offline::routing::RCellHeader& header, int32_t slice,
                   SliceEntry* entry);
  StatusOr<int> OpenPayloadFile(const lumo_zud_offline::routing::RCellHeader& header,
                                const std::string& name, int32_t file_index);
  void CloseAllFiles();
  // The cache entry of slice `slice` of `header`, inserted when absent; null for a slice
  // index outside the header.
  SliceEntry* SliceCacheEntry(const lumo_zud_offline::routing::RCellHeader& header,
                              int32_t slice);
  // A buffer reused from slice to slice; one above 1 MiB is not kept for a smaller slice.
  class ScratchBuffer {
   public:
    // At least `size` bytes.
    char* Get(size_t size);
    void Release();

   private:
    std::unique_ptr<char[]> bytes_;
    size_t capacity_ = 0;
  };

  std::vector<lumo_zud_offline::routing::DatasetEntry> slots_;
  const std::string data_directory_;
  std::shared_ptr<RoadGraphIndex> index_;
  std::unordered_map<std::string, int> open_files_;
  std::unordered_map<SliceKey, SliceEntry, SliceKeyHash> slices_;
  std::unordered_map<TileKey, std::unique_ptr<RoadGraphTile>> tiles_;
  std::array<std::pair<int64_t, int64_t>, 5> reserved_pairs_{};
  std::array<int64_t, kStatisticCount> statistics_{};
  int32_t search_indicator_ = 1;
  Status deferred_;
  // The xz decoder, set up once and reset for each slice, so that its dictionary and state
  // are allocated once per graph rather than once per slice.
  std::unique_ptr<XzSliceDecoder> xz_;
  // The zlib inflate state, likewise allocated once and reset for each deflated slice.
  ZlibInflater inflater_;
  // The stored bytes of the slice being read, and the deciphered ones of a compressed slice;
  // the bytes that the cache keeps get a buffer of their own.
  ScratchBuffer read_buffer_;
  ScratchBuffer deciphered_buffer_;
};

// Builds an empty graph over `index` into *owner, deleting the previous one. OK.
Status CreateRoadGraph(const std::string& data_directory, std::shared_ptr<RoadGraphIndex> index,
                       std::unique_ptr<RoadGraph>* owner);

// Opens a stored reroute tile's payload (decryption with `key` for encryption 2, xz or zlib
// to exactly the recorded size, the columnar decoding when flagged) into *out. False for a
// wrong key, an unknown compression or encryption, a size past the bound, a failed columnar
// decoding or a message that does not parse.
bool ReadRerouteTile(const corvid::RoadGraphTileProto::EncodedPayload& payload,
                     const std::string& key, MessageLite* out);

}  // namespace zud

#endif  // ZUD_OFFLINE_ROUTING_STORE_ROAD_GRAPH_H_
