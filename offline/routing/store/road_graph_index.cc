/*
 * Answers lookups over a road-graph store and gathers edits to it in memory. Load reads the index,
 * which lists the superblocks; a superblock's own file is read when a lookup or walk first needs
 * it and is then kept in cache_. The first edit copies a superblock into modified_, and from then
 * on that copy hides the stored one. Datasets are layered the same way, with dataset_overrides_ in
 * front of the index's list. Edits stay in memory here; the disk changes only when Reset deletes
 * files.
 */
#include "offline/routing/store/road_graph_index.h"

#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <vector>

#include "offline/common/io/retrying_calls.h"
#include "offline/common/io/whole_file.h"
#include "offline/routing/store/detail_codes.h"
#include "offline/routing/store/stored_message_file.h"
#include "proto/routing/routing_store_keys.h"

namespace zud {

using lumo_zud_offline::routing::DatasetEntry;
using lumo_zud_offline::routing::RCellEntry;
using lumo_zud_offline::routing::RCellHeader;
using lumo_zud_offline::routing::RCellSuperblock;
using lumo_zud_offline::routing::RCellSuperblockEntry;
using lumo_zud_offline::routing::RoutilePrimaryKeyProto;

namespace {

constexpr char kRoadGraphPrefix[] = "/rgraph-";
constexpr char kRoadGraphSuffix[] = ".data";


template <typename Repeated>
bool HasName(const Repeated& names, const std::string& name) {
  for (const std::string& n : names) {
    if (n == name) return true;
  }
  return false;
}

}  // namespace

// The level is checked before it is used as a shift count. At level 12 size is 4096, so x = 4095
// passes and x = 4096 fails.
Status CheckTileXY(int32_t x, int32_t y, int32_t level) {
  if (level < 0 || level > kFinestTileLevel) return Status(kCodeFailure, kStoreBadTileCoordinates);
  const int32_t size = int32_t{1} << level;
  if (x < 0 || x >= size || y < 0 || y >= size) {
    return Status(kCodeFailure, kStoreBadTileCoordinates);
  }
  return Status();
}

std::optional<std::string> ParseRoadGraphFileName(const std::string& path) {
  const size_t prefix = sizeof(kRoadGraphPrefix) - 1;
  const size_t suffix = sizeof(kRoadGraphSuffix) - 1;
  // Keeps the unsigned subtractions below from wrapping around on a short path.
  if (path.size() < prefix + suffix) return std::nullopt;
  if (path.compare(path.size() - suffix, suffix, kRoadGraphSuffix) != 0) return std::nullopt;
  // The leading ".*" is greedy: the last "/rgraph-" that leaves room for ".data".
  const size_t at = path.rfind(kRoadGraphPrefix, path.size() - suffix - prefix);
  if (at == std::string::npos) return std::nullopt;
  // For "/d/rgraph-0123.data" (19 characters) prefix is 8, suffix 5 and at 2, so this takes 19 - 5
  // - 2 - 8 = 4 characters from position 10. An empty name is still a match.
  return path.substr(at + prefix, path.size() - suffix - at - prefix);
}

bool IsStoreFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name == "index") return true;
  // "index." plus exactly six characters; "index.backup1", with seven, is not a store file.
  if (name.size() == 12 && name.compare(0, 6, "index.") == 0) return true;
  if (name.compare(0, 11, "superblock-") == 0 && name.size() > 11) return true;
  return ParseRoadGraphFileName("/" + name).has_value();
}

Status ScanDirectory(SystemCalls::Holder* holder, const std::string& path,
                     const std::function<bool(const std::string&)>& callback) {
  DIR* dir = holder->calls->opendir(path.c_str());
  if (dir == nullptr) return Status(kCodeFailure, kStoreDirectoryUnreadable);
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart. It is
    // cleared on each turn because the callback may have set it.
    errno = 0;
    struct dirent* entry = holder->calls->readdir(dir);
    if (entry == nullptr) break;
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!callback(path + "/" + entry->d_name)) {
      holder->calls->closedir(dir);
      return Status();
    }
  }
  const int error = errno;
  holder->calls->closedir(dir);
  if (error != 0) return Status(kCodeFailure, kStoreDirectoryUnreadable);
  return Status();
}

// Touches no files: the index stays empty until Load runs. holder is kept as a bare pointer and
// must outlive this object.
RoadGraphIndex::RoadGraphIndex(std::string metadata_directory, std::string data_directory,
                               SystemCalls::Holder* holder)
    : metadata_directory_(std::move(metadata_directory)),
      data_directory_(std::move(data_directory)),
      holder_(holder) {}

void RoadGraphIndex::CountFile(int64_t stored, int64_t plain) {
  statistics_[12] += 1;
  statistics_[13] += stored;
  statistics_[14] += plain;
}

Status RoadGraphIndex::Load() {
  std::string file;
  Status read = ReadWholeFile(holder_, IndexFilePath(metadata_directory_), &file);
  if (read.IsError()) {
    if (read.canonical_code() == kCodeNotFound) return Status();
    // A transient read error must never cost the stored data.
    return Status(read.canonical_code(), kStoreFileUnreadable);
  }
  std::string message;
  const bool decoded = DecompressStoredFile(file, &message).ok();
  // A failed parse can leave index_ partly filled; the Reset below clears it.
  const bool parsed = decoded && index_.ParseFromString(message);
  if (!parsed || index_.format_version() != kIndexFormatVersion) {
    ZUD_RETURN_IF_ERROR(Reset());
  }
  CountFile(static_cast<int64_t>(file.size()), static_cast<int64_t>(message.size()));
  return Status();
}

// Memory is emptied before any file is touched, so the index is empty even when a deletion then
// fails. Superblock and entry pointers handed out earlier dangle afterwards.
Status RoadGraphIndex::Reset() {
  cache_.clear();
  pending_regions_.clear();
  dataset_overrides_.clear();
  modified_.clear();
  index_.Clear();
  Status failure;
  // ScanDirectory reports a stopped scan as OK, so a failed unlink has to travel back through
  // failure. lstat looks at a link itself, not its target, so a symbolic link with a store name
  // fails the S_ISREG test and stays.
  auto delete_store_file = [this, &failure](const std::string& path) {
    struct stat st;
    // Only the store's own regular files: links and foreign files stay.
    if (!IsStoreFileName(path) || LstatRetrying(holder_, path.c_str(), &st) != 0 ||
        !S_ISREG(st.st_mode)) {
      return true;
    }
    if (UnlinkRetrying(holder_, path.c_str()) != 0) {
      failure = Status(kCodeFailure, kStoreDeleteFailed);
      return false;
    }
    return true;
  };
  ZUD_RETURN_IF_ERROR(ScanDirectory(holder_, metadata_directory_, delete_store_file));
  if (failure.IsError()) return failure;
  if (data_directory_ != metadata_directory_) {
    ZUD_RETURN_IF_ERROR(ScanDirectory(holder_, data_directory_, delete_store_file));
  }
  return failure;
}

// Pure arithmetic that loads nothing. With superblock level 9, cell (1000, 777) of level 12 falls
// in superblock (125, 97): three levels apart means dividing by 8 and rounding down.
RoadGraphIndex::Coordinates RoadGraphIndex::SuperblockCoordinates(int32_t x, int32_t y,
                                                                  int32_t level) const {
  const ::zud::SuperblockCoordinates c = SuperblockOfCell(x, y, level, SuperblockLevel(index_));
  return {c.x, c.y};
}

// Looks in modified_ first so that readers see pending edits. The map keeps ownership of the
// result, and a pointer into cache_ does not show edits made later through MutableSuperblock.
StatusOr<const RCellSuperblock*> RoadGraphIndex::LoadSuperblock(int32_t x, int32_t y) {
  const Coordinates at{x, y};
  if (auto it = modified_.find(at); it != modified_.end()) {
    return static_cast<const RCellSuperblock*>(it->second.get());
  }
  if (auto it = cache_.find(at); it != cache_.end()) {
    return static_cast<const RCellSuperblock*>(it->second.get());
  }
  auto superblock = std::make_unique<RCellSuperblock>();
  const RCellSuperblockEntry* stored = nullptr;
  for (const RCellSuperblockEntry& entry : index_.superblock()) {
    if (entry.x() == x && entry.y() == y) {
      stored = &entry;
      break;
    }
  }
  // Without an index entry the superblock stays empty and is cached like a loaded one, so callers
  // need no case for a missing one.
  if (stored != nullptr) {
    ZUD_ASSIGN_OR_RETURN(std::string path,
                         SuperblockFilePath(metadata_directory_, stored->file_suffix()));
    std::string file;
    Status read = ReadWholeFile(holder_, path, &file);
    // This and the failures below return before cache_ is filled, so the next call tries the file
    // again.
    if (read.IsError()) return Status(read.canonical_code(), kStoreFileUnreadable);
    std::string message;
    ZUD_RETURN_IF_ERROR(DecompressStoredFile(file, &message));
    if (!superblock->ParseFromString(message)) {
      return Status(kCodeFailure, kStoreSuperblockUnparsable);
    }
    CountFile(static_cast<int64_t>(file.size()), static_cast<int64_t>(message.size()));
  }
  const RCellSuperblock* result = superblock.get();
  cache_[at] = std::move(superblock);
  return result;
}

// Copies on the first edit and returns the same copy afterwards, so edits add up. A failed load
// records nothing in modified_.
StatusOr<RCellSuperblock*> RoadGraphIndex::MutableSuperblock(int32_t x, int32_t y) {
  const Coordinates at{x, y};
  if (auto it = modified_.find(at); it != modified_.end()) return it->second.get();
  ZUD_ASSIGN_OR_RETURN(const RCellSuperblock* loaded, LoadSuperblock(x, y));
  auto copy = std::make_unique<RCellSuperblock>();
  copy->CopyFrom(*loaded);
  RCellSuperblock* result = copy.get();
  modified_[at] = std::move(copy);
  return result;
}

// Goes through MutableSuperblock even for a plain lookup, so the superblock counts as modified
// whether or not the key is found.
StatusOr<RCellEntry*> RoadGraphIndex::FindCellEntry(const RoutilePrimaryKeyProto& key,
                                                    bool create) {
  if (key.level() < 0 || key.level() > kFinestTileLevel) {
    return Status(kCodeFailure, kStoreBadTileCoordinates);
  }
  const Coordinates at = SuperblockCoordinates(key.cell_id().x(), key.cell_id().y(), key.level());
  ZUD_ASSIGN_OR_RETURN(RCellSuperblock* superblock, MutableSuperblock(at.first, at.second));
  for (RCellEntry& entry : *superblock->mutable_cell()) {
    if (RoutileKeysEqual(entry.key(), key)) return &entry;
  }
  if (!create) return static_cast<RCellEntry*>(nullptr);
  RCellEntry* entry = superblock->add_cell();
  // A new entry starts at the current cell format, so ForEachStaleCellEntry passes over it. Its
  // header and regions are still empty.
  entry->set_cell_format_version(kCellFormatVersion);
  entry->set_dataset_version(key.dataset_version());
  entry->mutable_key()->CopyFrom(key);
  return entry;
}

Status RoadGraphIndex::SetCellHeader(const RoutilePrimaryKeyProto& key, const RCellHeader& header) {
  ZUD_ASSIGN_OR_RETURN(RCellEntry* entry, FindCellEntry(key, true));
  entry->mutable_header()->CopyFrom(header);
  return Status();
}

Status RoadGraphIndex::AddRegionToCellEntry(const std::string& region,
                                            const RoutilePrimaryKeyProto& key) {
  ZUD_ASSIGN_OR_RETURN(RCellEntry* entry, FindCellEntry(key, false));
  if (entry == nullptr) return Status(kCodeNotFound, kStoreNoCellEntry);
  // Keeps a region at most once in a cell's list, so adding it again changes nothing.
  if (!HasName(entry->region_id(), region)) entry->add_region_id(region);
  return Status();
}

// Collects the affected superblocks first, because MutableSuperblock adds to modified_, which the
// second loop walks. Cells left without a region stay in place. If a load fails midway, the
// superblocks already edited stay edited.
Status RoadGraphIndex::RemoveRegion(const std::string& region) {
  std::set<Coordinates> touched;
  for (const RCellSuperblockEntry& entry : index_.superblock()) {
    const Coordinates at{entry.x(), entry.y()};
    // The region list in the index entry speaks for the cells here, so no file is read. It must
    // name each region that its cells name, or the removal misses them.
    if (modified_.count(at) == 0 && HasName(entry.region_id(), region)) touched.insert(at);
  }
  // The index entry of a modified superblock may be out of date, so its cells are searched
  // directly.
  for (const auto& [at, superblock] : modified_) {
    for (const RCellEntry& cell : superblock->cell()) {
      if (HasName(cell.region_id(), region)) {
        touched.insert(at);
        break;
      }
    }
  }
  for (const Coordinates& at : touched) {
    ZUD_ASSIGN_OR_RETURN(RCellSuperblock* superblock, MutableSuperblock(at.first, at.second));
    for (RCellEntry& cell : *superblock->mutable_cell()) {
      std::vector<std::string> kept;
      for (const std::string& name : cell.region_id()) {
        if (name != region) kept.push_back(name);
      }
      cell.clear_region_id();
      for (std::string& name : kept) cell.add_region_id(std::move(name));
    }
  }
  return Status();
}

// The common walk behind the cell visitors. The two superblock filters only save work and must let
// through each superblock that could hold a match; predicate makes the final choice. The visitor
// must not add cells to the superblock being walked, and a stored superblock that it turns into a
// modified one can be visited again in the second part.
Status RoadGraphIndex::ForEachCellEntry(
    const std::function<bool(const RCellSuperblockEntry&)>& superblock_filter,
    const std::function<bool(const Coordinates&)>& modified_filter,
    const std::function<bool(const RCellEntry&)>& predicate,
    const std::function<bool(const RCellEntry&)>& visitor) {
  // Copied first: loading a superblock must not disturb the walk over the index's list.
  std::vector<Coordinates> stored;
  for (const RCellSuperblockEntry& entry : index_.superblock()) {
    const Coordinates at{entry.x(), entry.y()};
    if (modified_.count(at) == 0 && superblock_filter(entry)) stored.push_back(at);
  }
  for (const Coordinates& at : stored) {
    ZUD_ASSIGN_OR_RETURN(const RCellSuperblock* superblock, LoadSuperblock(at.first, at.second));
    for (const RCellEntry& cell : superblock->cell()) {
      if (predicate(cell) && !visitor(cell)) return Status();
    }
  }
  for (const auto& [at, superblock] : modified_) {
    if (!modified_filter(at)) continue;
    for (const RCellEntry& cell : superblock->cell()) {
      if (predicate(cell) && !visitor(cell)) return Status();
    }
  }
  return Status();
}

Status RoadGraphIndex::ForEachCellEntryOfRegion(const std::string& region,
                                                const CellVisitor& visitor) {
  return ForEachCellEntry(
      [&region](const RCellSuperblockEntry& e) { return HasName(e.region_id(), region); },
      [](const Coordinates&) { return true; },
      [&region](const RCellEntry& c) { return HasName(c.region_id(), region); },
      [&visitor](const RCellEntry& c) { return visitor(c.key(), c.header()); });
}

Status RoadGraphIndex::ForEachCellEntryAll(const CellVisitor& visitor) {
  return ForEachCellEntry([](const RCellSuperblockEntry&) { return true; },
                          [](const Coordinates&) { return true; },
                          [](const RCellEntry&) { return true; },
                          [&visitor](const RCellEntry& c) { return visitor(c.key(), c.header()); });
}

namespace {

// Whether the square of side 2^side_log2 at corner (cx, cy) holds (x, y); all signed.
bool SquareContains(int64_t cx, int64_t cy, int side_log2, int32_t x, int32_t y) {
  if (side_log2 < 0 || side_log2 > 31) return false;
  const int64_t side = int64_t{1} << side_log2;
  return cx <= x && x < cx + side && cy <= y && y < cy + side;
}

// __builtin_ctzll is undefined for 0. A zero coordinate is aligned to the whole grid, whose side
// is 2^15.
int TrailingZerosOrFifteen(int64_t v) {
  return v == 0 ? 15 : __builtin_ctzll(static_cast<uint64_t>(v));
}

}  // namespace

// Scales superblocks and cells to the level-15 grid and tests the point there. With superblock
// level 9, shift is 6: superblock (125, 97) has its corner at (8000, 6208) and its own side is 64.
// Its cell (1000, 777) of level 12 has its corner at (8000, 6216) and side 8. The point (8003,
// 6220) lies in both.
Status RoadGraphIndex::ForEachCellEntryAt(
    int32_t x, int32_t y,
    const std::function<bool(int32_t, int32_t, int32_t, int32_t, int32_t)>& visitor) {
  ZUD_RETURN_IF_ERROR(CheckTileXY(x, y, kFinestTileLevel));
  const int32_t s = SuperblockLevel(index_);
  if (s < 0 || s > kFinestTileLevel) return Status(kCodeFailure, kStoreBadTileCoordinates);
  const int shift = kFinestTileLevel - s;
  return ForEachCellEntry(
      [&](const RCellSuperblockEntry& e) {
        // A cell coarser than the superblock level reaches past the superblock's own square, so
        // the lowest cell level sets the side when the entry has one.
        const int32_t extent = e.has_min_cell_level() ? e.min_cell_level() : s;
        if (extent < 0 || extent > kFinestTileLevel) return false;
        return SquareContains(int64_t{e.x()} << shift, int64_t{e.y()} << shift,
                              kFinestTileLevel - extent, x, y);
      },
      [&](const Coordinates& at) {
        const int64_t x0 = int64_t{at.first} << shift;
        const int64_t y0 = int64_t{at.second} << shift;
        // A modified superblock has no current level summary, so it gets the largest power-of-two
        // square aligned at its corner: (8000, 6208) gives side 2^6, (8192, 4096) gives 2^12. This
        // may admit superblocks without a match; the cell test below decides.
        const int m = std::min(TrailingZerosOrFifteen(x0), TrailingZerosOrFifteen(y0));
        return SquareContains(x0, y0, m, x, y);
      },
      [&](const RCellEntry& cell) {
        const auto& header = cell.header().cell_header();
        const int32_t level = header.level();
        // A covering level below the cell's own widens the side while the corner stays: level 12
        // with covering level 10 gives side 32 instead of 8.
        const int32_t extent = header.has_covering_level() ? header.covering_level() : level;
        if (level < 0 || level > kFinestTileLevel || extent < 0 || extent > kFinestTileLevel) {
          return false;
        }
        const int up = kFinestTileLevel - level;
        return SquareContains(int64_t{cell.key().cell_id().x()} << up,
                              int64_t{cell.key().cell_id().y()} << up, kFinestTileLevel - extent,
                              x, y);
      },
      [&](const RCellEntry& cell) {
        return visitor(cell.key().cell_id().x(), cell.key().cell_id().y(),
                       cell.key().dataset_version(),
                       cell.header().region_7().block_start_size(), cell.region_id_size());
      });
}

Status RoadGraphIndex::ForEachStaleCellEntry(const CellVisitor& visitor) {
  return ForEachCellEntry(
      [](const RCellSuperblockEntry& e) {
        // Opens a stored superblock unless its version range is exactly the current one: with
        // version 11, a range of 10 to 11 is opened and 11 to 11 is skipped. Newer versions count
        // as stale too.
        return e.max_cell_format_version() > kCellFormatVersion ||
               e.min_cell_format_version() < kCellFormatVersion;
      },
      [](const Coordinates&) { return true; },
      [](const RCellEntry& c) { return c.cell_format_version() != kCellFormatVersion; },
      [&visitor](const RCellEntry& c) { return visitor(c.key(), c.header()); });
}

// Stored entries come first, in index order and without overridden versions, then the overrides by
// ascending version. A removed version appears in neither part.
Status RoadGraphIndex::ForEachDataset(const std::function<bool(const DatasetEntry&)>& visitor) {
  for (const DatasetEntry& entry : index_.dataset()) {
    if (dataset_overrides_.count(entry.dataset_version()) == 0 && !visitor(entry)) return Status();
  }
  for (const auto& [version, entry] : dataset_overrides_) {
    if (entry.has_value() && !visitor(*entry)) return Status();
  }
  return Status();
}

Status RoadGraphIndex::GetDataset(int32_t version, DatasetEntry* out) {
  // An override decides alone, so a removal mark hides a stored entry of the same version.
  if (auto it = dataset_overrides_.find(version); it != dataset_overrides_.end()) {
    if (!it->second.has_value()) return Status(kCodeNotFound, 0);
    out->CopyFrom(*it->second);
    return Status();
  }
  for (const DatasetEntry& entry : index_.dataset()) {
    if (entry.dataset_version() != version) continue;
    out->CopyFrom(entry);
    // Fills a missing level from the metadata. PutDataset sets the level itself, so the override
    // branch does not need this.
    if (!out->has_tile_level()) {
      out->set_tile_level(out->routile_metadata().tiling().tile_level());
    }
    return Status();
  }
  return Status(kCodeNotFound, 0);
}

Status RoadGraphIndex::PutDataset(const corvid::RoutileDatasetMetadata& metadata) {
  DatasetEntry entry;
  entry.set_dataset_version(metadata.dataset_version());
  entry.set_tile_level(metadata.tiling().tile_level());
  entry.mutable_routile_metadata()->CopyFrom(metadata);
  dataset_overrides_[metadata.dataset_version()] = std::move(entry);
  return Status();
}

Status RoadGraphIndex::RemoveDataset(int32_t version) {
  // A mark is stored because erasing the override would bring a stored entry back into view. An
  // unknown version is marked too.
  dataset_overrides_[version] = std::nullopt;
  return Status();
}

Status OpenRoadGraphIndex(RoadGraphIndexOwner* owner, std::shared_ptr<RoadGraphIndex>* out) {
  // Held through Load, so callers that open at the same time wait and then share one index.
  MutexLock lock(&owner->mutex);
  if (std::shared_ptr<RoadGraphIndex> live = owner->last_opened.lock()) {
    *out = std::move(live);
    return Status();
  }
  auto index = std::make_shared<RoadGraphIndex>(owner->metadata_directory, owner->data_directory,
                                                owner->holder);
  // A failure returns before last_opened and out are set, so a half-loaded index is not shared.
  ZUD_RETURN_IF_ERROR(index->Load());
  owner->last_opened = index;
  *out = std::move(index);
  return Status();
}

}  // namespace zud
