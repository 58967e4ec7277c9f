// The tile fetch in time per tile: from a warm tile cache, and cold (tile cache and frustum
// metadata cache empty: one group read, inflated and parsed), beside the same tiles in an
// SQLite table keyed by (zoom, x, y), read with one prepared SELECT per tile.
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "offline/common/io/compression_oracles.h"
#include "offline/paint/paint_controller.h"
#include "offline/paint/paint_index_table.h"
#include "offline/paint/testing/frustum_payloads.h"
#include "offline/paint/testing/frustum_test_files.h"
#include "offline/paint/testing/paint_resource_files.h"
#include "offline/paint/testing/region_builder.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using ::lumo_util::TileCoordinateProto;
using ::lumo_zud_offline::paint::FetchTileRequest;

// 341 tiles (levels 6 to 10 under one root) of about 2 KiB each.
const lumo_zud_offline::paint::TileFrustumId kFrustum = MakeFrustumId(6, 2, 3, {6, 7, 8, 9, 10});

// Gives the store's payload and the SQLite table the same bytes for a tile. The number passed to
// SampleData separates positions because y stays below 977: x 32, y 48 gives 31312.
std::string TileBytes(const TileCoordinateProto& tile) {
  return TileName(tile) + SampleData(2048, static_cast<unsigned>(tile.x() * 977 + tile.y()));
}

// Walks the index table group by group and takes item 0 of each. ok() is tested before value() on
// every pass, so a table that fails to build yields an empty list.
std::vector<TileCoordinateProto> AllTiles() {
  std::vector<TileCoordinateProto> tiles;
  StatusOr<PaintIndexTable> table = PaintIndexTable::BuildUniform(kFrustum, 1);
  for (int g = 0; table.ok() && g < table.value().group_count(); ++g) {
    TileCoordinateProto tile;
    if (table.value().GetItem(g, 0, &tile)) tiles.push_back(tile);
  }
  return tiles;
}

// A controller over scratch directories holding the frustum of one processed region; the
// frustum file is encrypted when the two directories differ.
struct Store {
  // Processes the region file first, then the frustum file, and last reports the region as
  // processed with both ids. Passing the primary path twice is what selects plain storage.
  explicit Store(bool encrypted = true) {
    controller = std::make_unique<PaintController>(primary.path(),
                                                   encrypted ? tiles.path() : primary.path());
    FrustumPayloadSpec spec;
    spec.id = kFrustum;
    spec.tile_bytes = TileBytes;
    Process("r", RegionResourceFile(
                     Region("region", 1, {Group(6, 2, 3, 1, 1, {6, 7, 8, 9, 10})})));
    Process("f", FrustumResourceFile(kFrustum, BuildFrustumPayload(spec)));
    // The && stops at the first failure: once ok is false, no later step reaches the controller
    // and ok stays false.
    ok = ok && controller->OnRegionProcessed("region", {"r", "f"}).ok();
  }
  // The controller reads a file by path, so the bytes are written to the downloads directory
  // before the call.
  void Process(const std::string& id, const ResourceFile& file) {
    downloads.WriteFile(id, file.bytes);
    ok = ok && controller->ProcessResourceFile(id, downloads.PathOf(id), "", file.verification).ok();
  }

  // Declared before the controller, so the directories exist when it is built and outlive it on
  // destruction.
  TempDirectory primary, tiles, downloads;
  std::unique_ptr<PaintController> controller;
  bool ok = true;
};

// One tile per request, so that one iteration is one tile and the times compare with the
// single-row SELECT.
FetchTileRequest RequestOf(const TileCoordinateProto& tile) {
  FetchTileRequest request;
  *request.add_tiles() = tile;
  return request;
}

// Requests are built ahead of the loop, so their cost is not timed. No cache is cleared between
// iterations; after one round the loop returns to tiles it has already fetched.
void BM_FetchWarm(benchmark::State& state) {
  Store store;
  const std::vector<TileCoordinateProto> tiles = AllTiles();
  // No return is needed: after SkipWithError the range loop below runs no iterations.
  if (!store.ok) state.SkipWithError("store not built");
  std::vector<FetchTileRequest> requests;
  for (const TileCoordinateProto& tile : tiles) requests.push_back(RequestOf(tile));
  size_t i = 0;
  for (auto _ : state) {
    StatusOr<std::string> bytes = store.controller->FetchTile(requests[i++ % requests.size()]);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetLabel("per tile");
}
BENCHMARK(BM_FetchWarm)->Unit(benchmark::kMicrosecond);

// Argument 1: the frustum file is encrypted; 0: stored plain.
void BM_FetchCold(benchmark::State& state) {
  // Argument 0 makes the store use one directory for both paths, argument 1 two.
  Store store(state.range(0) != 0);
  const std::vector<TileCoordinateProto> tiles = AllTiles();
  if (!store.ok) state.SkipWithError("store not built");
  size_t i = 0;
  for (auto _ : state) {
    // Clearing the caches and building the request happen while the clock is stopped, leaving only
    // FetchTile in the measured time.
    state.PauseTiming();
    // Both caches are emptied in every iteration, because an earlier fetch may have filled them
    // again.
    store.controller->ClearTileCache();
    store.controller->tile_store()->ClearMetadataCache();
    const FetchTileRequest request = RequestOf(tiles[i++ % tiles.size()]);
    state.ResumeTiming();
    StatusOr<std::string> bytes = store.controller->FetchTile(request);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetLabel("per tile");
}
BENCHMARK(BM_FetchCold)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_SqliteSelect(benchmark::State& state) {
  TempDirectory dir;
  sqlite3* db = nullptr;
  if (sqlite3_open(dir.PathOf("tiles.db").c_str(), &db) != SQLITE_OK) {
    state.SkipWithError("sqlite3_open");
    // Returns here because everything below uses db.
    return;
  }
  // WITHOUT ROWID keeps the rows in the primary key's own tree, so a SELECT by (zoom, x, y) needs
  // a single tree search.
  sqlite3_exec(db,
               "CREATE TABLE tiles (zoom INTEGER, x INTEGER, y INTEGER, data BLOB, "
               "PRIMARY KEY (zoom, x, y)) WITHOUT ROWID",
               nullptr, nullptr, nullptr);
  const std::vector<TileCoordinateProto> tiles = AllTiles();
  sqlite3_stmt* insert = nullptr;
  // One transaction around all inserts; otherwise each would commit on its own.
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO tiles VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
  for (const TileCoordinateProto& tile : tiles) {
    const std::string bytes = TileBytes(tile);
    sqlite3_bind_int(insert, 1, tile.zoom());
    sqlite3_bind_int(insert, 2, tile.x());
    sqlite3_bind_int(insert, 3, tile.y());
    // SQLITE_TRANSIENT makes SQLite copy the blob, since bytes is gone at the end of the pass
    // while the binding stays.
    sqlite3_bind_blob(insert, 4, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    sqlite3_step(insert);
    // A stepped statement must be reset before new values can be bound to it.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT data FROM tiles WHERE zoom = ? AND x = ? AND y = ?", -1,
                     &select, nullptr);
  size_t i = 0;
  for (auto _ : state) {
    const TileCoordinateProto& tile = tiles[i++ % tiles.size()];
    sqlite3_bind_int(select, 1, tile.zoom());
    sqlite3_bind_int(select, 2, tile.x());
    sqlite3_bind_int(select, 3, tile.y());
    std::string bytes;
    if (sqlite3_step(select) == SQLITE_ROW) {
      // Copied before the reset below, which ends the life of the column's pointer. Columns count
      // from 0, bound parameters from 1.
      bytes.assign(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                   static_cast<size_t>(sqlite3_column_bytes(select, 0)));
    }
    sqlite3_reset(select);
    benchmark::DoNotOptimize(bytes);
  }
  // Statements are finalized before the close, which would otherwise fail with SQLITE_BUSY.
  sqlite3_finalize(select);
  sqlite3_close(db);
  state.SetLabel("per tile");
}
BENCHMARK(BM_SqliteSelect)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zud
