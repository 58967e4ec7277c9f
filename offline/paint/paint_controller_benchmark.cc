// Processing a tile frustum download end to end (block verification, decryption, xz, regrouping,
// level-9 deflate of the groups, segmented encryption and the file write), in bytes of tile
// payload per second, beside zlib's level-9 deflate of the same tiles alone.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "offline/common/io/compression_oracles.h"
#include "offline/common/io/zlib_util.h"
#include "offline/paint/paint_controller.h"
#include "offline/paint/testing/frustum_payloads.h"
#include "offline/paint/testing/frustum_test_files.h"
#include "testing/temp_directory.h"

namespace zud {
namespace {

using ::lumo_util::TileCoordinateProto;

// 341 tiles (levels 6 to 10 under one root) of 2 KiB of map-like bytes each.
const lumo_zud_offline::paint::TileFrustumId kFrustum = MakeFrustumId(6, 2, 3, {6, 7, 8, 9, 10});
constexpr size_t kTileSize = 2048;

std::string TileBytes(const TileCoordinateProto& tile) {
  return TileName(tile) + SampleData(kTileSize, static_cast<unsigned>(tile.x() * 977 + tile.y()));
}

void BM_ProcessTileFrustumDownload(benchmark::State& state) {
  FrustumPayloadSpec spec;
  spec.id = kFrustum;
  spec.tile_bytes = TileBytes;
  const std::string payload = BuildFrustumPayload(spec);
  ResourceFileSpec file_spec;
  file_spec.compression = PayloadCompression::kXz;
  file_spec.key = "sixteen byte key";
  file_spec.nonce = "nonce-twelve";
  const ResourceFile file = FrustumResourceFile(kFrustum, payload, file_spec);
  TempDirectory primary, tiles, downloads;
  downloads.WriteFile("download", file.bytes);
  PaintController controller(primary.path(), tiles.path());
  int64_t n = 0;
  for (auto _ : state) {
    const std::string id = "frustum " + std::to_string(n++);
    const Status status = controller.ProcessResourceFile(id, downloads.PathOf("download"),
                                                         file_spec.key, file.verification);
    if (status.IsError()) state.SkipWithError(status.ToString().c_str());
    state.PauseTiming();
    controller.tile_store()->DeleteFrustum(id);
    controller.region_manager()->DeleteResources({id});
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_ProcessTileFrustumDownload)->Unit(benchmark::kMillisecond);

void BM_DeflateTilesAlone(benchmark::State& state) {
  FrustumPayloadSpec spec;
  spec.id = kFrustum;
  spec.tile_bytes = TileBytes;
  const std::string payload = BuildFrustumPayload(spec);
  for (auto _ : state) {
    std::string deflated = DeflateToString(reinterpret_cast<const uint8_t*>(payload.data()),
                                           payload.size());
    benchmark::DoNotOptimize(deflated);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(payload.size()));
}
BENCHMARK(BM_DeflateTilesAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zud
