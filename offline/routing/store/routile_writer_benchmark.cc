// Tiles and bytes per second of the stored-tile writer on a routile of a few thousand
// segments, with its slots compressed by zlib or by xz, beside zlib and liblzma alone on the
// same blocks.
#include <benchmark/benchmark.h>
#include <optional>
#include <string>
#include <vector>

#include "offline/common/io/zlib_util.h"
#include "offline/routing/store/memory_tile_data_file_writer.h"
#include "offline/routing/store/routile_block_writer.h"
#include "offline/routing/store/routile_tile_encoder.h"
#include "offline/routing/store/slice_oracle.h"
#include "proto/routing/routile_fixture.h"

namespace zud {
namespace {

corvid::RoutilesForCell BenchmarkCell(bool zlib) {
  corvid::RoutilesForCell cell = MakeRoutilesForCell(4000, 800);
  if (zlib) cell.mutable_cell_header()->set_field_6(1);
  return cell;
}

// One tile build into two in-memory payload files.
struct BenchmarkTile {
  lumo_zud_offline::routing::RCellHeader header;
  MemoryTileDataFileWriter files[2];

  bool Build(const corvid::RoutilesForCell& cell, int32_t encryption_kind) {
    *header.mutable_cell_header() = cell.cell_header();
    TileDataFileWriter* writers[2] = {&files[0], &files[1]};
    const std::string names[2] = {"a", "b"};
    const bool prefetch[2] = {false, false};
    RoutileBlockBuilder builder;
    builder.Init(1, encryption_kind, names, prefetch, writers, &header);
    return EncodeRoutileTile(cell, &builder).ok();
  }
};

// The blocks that the slice writer receives for the cell; without encryption they come back
// from the slices alone.
std::vector<std::string> PlainBlocks(const corvid::RoutilesForCell& cell) {
  BenchmarkTile tile;
  std::vector<std::string> blocks;
  if (!tile.Build(cell, 0)) return blocks;
  for (const auto& slice : tile.header.slice()) {
    std::optional<std::string> plain =
        OpenSliceWithOracles(tile.header, slice, tile.files[slice.file_index()].data());
    if (plain.has_value()) blocks.push_back(*std::move(plain));
  }
  return blocks;
}

void BM_WriteTile(benchmark::State& state) {
  const corvid::RoutilesForCell cell = BenchmarkCell(state.range(0) == 1);
  int64_t bytes = 0;
  for (auto _ : state) {
    BenchmarkTile tile;
    if (!tile.Build(cell, 2)) state.SkipWithError("encoding failed");
    for (const auto& slice : tile.header.slice()) {
      bytes += slice.has_uncompressed_size() ? slice.uncompressed_size()
                                             : slice.end_offset() - slice.start_offset();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
  state.SetLabel(state.range(0) == 1 ? "zlib slots" : "xz slots");
}
BENCHMARK(BM_WriteTile)->Arg(1)->Arg(2);

void BM_CompressorAlone(benchmark::State& state) {
  const std::vector<std::string> blocks = PlainBlocks(BenchmarkCell(false));
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& block : blocks) {
      std::string out = state.range(0) == 1
                            ? DeflateToString(reinterpret_cast<const uint8_t*>(block.data()),
                                              block.size())
                            : XzCompressBlock(block.data(), block.size());
      benchmark::DoNotOptimize(out);
      bytes += block.size();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(bytes);
  state.SetLabel(state.range(0) == 1 ? "zlib level 9" : "xz preset 0");
}
BENCHMARK(BM_CompressorAlone)->Arg(1)->Arg(2);

}  // namespace
}  // namespace zud
