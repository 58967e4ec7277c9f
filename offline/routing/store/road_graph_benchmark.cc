// Slice reading through RoadGraph by encryption kind and compression (beside plain zlib and
// liblzma decoding of the same plain bytes), block decoding and arc iteration.
#include <benchmark/benchmark.h>
#include <lzma.h>
#include <zlib.h>

#include <memory>
#include <string>

#include "offline/common/io/zlib_util.h"
#include "offline/routing/store/road_graph.h"
#include "offline/routing/store/road_graph_test_store.h"
#include "offline/routing/store/routile_block_writer.h"
#include "offline/routing/tile/packed_arc.h"

namespace zud {
namespace {

// Measures the path from stored slices to decoded arcs on synthetic tiles of 4000 segments.
// GetFixture builds each store once, and the benchmarks share it; what they vary is the lifetime
// of the graph and the tile, which decides whether slices and decoded blocks start cold or are
// reused. PlainBytes hands the two library decoders the same bytes the graph yields, so their byte
// rates can be set beside those of BM_ReadSlices.
constexpr int kSegments = 4000;

struct Fixture {
  TestStore store;
  lumo_zud_offline::routing::RCellHeader header;
  Fixture(int kind, bool zlib) {
    header = store.AddTile(MakeCell(10, 20, 9, kSegments, zlib), 1, kind);
    store.AddDataset(1, 9);
  }
};

// Builds a store on first use and never deletes it, so the returned reference stays valid for the
// whole process. The static array starts out null, and `f` refers to the array element itself, so
// the assignment fills the table: kind 2 with xz lands in fixtures[2][0].
Fixture& GetFixture(int kind, bool zlib) {
  static Fixture* fixtures[3][2] = {};
  Fixture*& f = fixtures[kind][zlib ? 1 : 0];
  if (f == nullptr) f = new Fixture(kind, zlib);
  return *f;
}

// Args: encryption kind, 1 for zlib / 0 for xz.
void BM_ReadSlices(benchmark::State& state) {
  Fixture& f = GetFixture(static_cast<int>(state.range(0)), state.range(1) == 1);
  int64_t bytes = 0;
  for (auto _ : state) {
    // A new graph per iteration starts with an empty slice cache; one kept across iterations would
    // serve cached slices after the first pass. Its construction and destruction are therefore
    // part of the measured time.
    RoadGraph graph(f.store.dir(), f.store.index());
    RoadGraphTile tile(&f.header, &graph, 0, 9, 0);
    for (int s = 0; s < f.header.slice_size(); ++s) {
      const SliceEntry* entry = graph.LoadTile(&tile, s, 0);
      // A slice that yields null adds nothing, so the byte rate counts only what was really
      // delivered.
      if (entry != nullptr) bytes += entry->size;
    }
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ReadSlices)->Args({1, 1})->Args({1, 0})->Args({2, 1})->Args({2, 0});

// The plain bytes of the tile's slices, compressed again with zlib or xz.
std::string PlainBytes() {
  Fixture& f = GetFixture(1, true);
  RoadGraph graph(f.store.dir(), f.store.index());
  RoadGraphTile tile(&f.header, &graph, 0, 9, 0);
  std::string plain;
  for (int s = 0; s < f.header.slice_size(); ++s) {
    const SliceEntry* entry = graph.LoadTile(&tile, s, 0);
    // The bytes belong to the cache of the local graph, so they are copied out before it is
    // destroyed.
    if (entry != nullptr) plain.append(entry->bytes.get(), entry->size);
  }
  return plain;
}

void BM_ZlibOracle(benchmark::State& state) {
  const std::string plain = PlainBytes();
  const std::string packed = DeflateToString(reinterpret_cast<const uint8_t*>(plain.data()), plain.size());
  std::string out(plain.size(), '\0');
  for (auto _ : state) {
    // uncompress takes the capacity in `length` and overwrites it with the size produced, so it is
    // set again on every pass.
    uLongf length = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
               reinterpret_cast<const Bytef*>(packed.data()), packed.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_ZlibOracle);

void BM_XzOracle(benchmark::State& state) {
  const std::string plain = PlainBytes();
  const std::string packed = XzCompressBlock(plain.data(), plain.size());
  std::string out(plain.size(), '\0');
  for (auto _ : state) {
    uint64_t memlimit = UINT64_MAX;
    // The decoder advances both positions, so each pass has to start them at 0.
    size_t in_pos = 0, out_pos = 0;
    const lzma_ret ret = lzma_stream_buffer_decode(
        &memlimit, 0, nullptr, reinterpret_cast<const uint8_t*>(packed.data()), &in_pos,
        packed.size(), reinterpret_cast<uint8_t*>(out.data()), &out_pos, out.size());
    benchmark::DoNotOptimize(ret);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(BM_XzOracle);

// Decoding the segment and detail blocks of a tile whose slices are cached.
void BM_DecodeBlocks(benchmark::State& state) {
  Fixture& f = GetFixture(1, true);
  RoadGraph graph(f.store.dir(), f.store.index());
  for (auto _ : state) {
    // The graph outlives the loop and keeps the slices, while a new tile per iteration has to
    // decode its blocks again. Only the first iteration also reads the files.
    RoadGraphTile tile(&f.header, &graph, 0, 9, 0);
    benchmark::DoNotOptimize(tile.SegmentAt(0));
    benchmark::DoNotOptimize(tile.DetailAt(0));
  }
  state.SetItemsProcessed(state.iterations() * kSegments);
}
BENCHMARK(BM_DecodeBlocks);

// Every arc of every segment in both directions, with its cost.
void BM_ArcsPerSecond(benchmark::State& state) {
  Fixture& f = GetFixture(1, true);
  RoadGraph graph(f.store.dir(), f.store.index());
  // The tile is shared by all iterations, so later passes reuse its decoded blocks and mostly time
  // the iterator and Decode.
  RoadGraphTile tile(&f.header, &graph, 0, 9, 0);
  int64_t arcs = 0;
  for (auto _ : state) {
    for (uint32_t s = 0; s < kSegments; ++s) {
      for (int d = 0; d < 2; ++d) {
        for (ArcIterator it(&tile, s, d); !it.done(); it.Next()) {
          int32_t cost;
          RoadGraphArc::Decode(0, &tile, it.arc(), it.owner(), &cost);
          benchmark::DoNotOptimize(cost);
          ++arcs;
        }
      }
    }
  }
  // `arcs` already sums over all iterations, so it is not multiplied by their number.
  state.SetItemsProcessed(arcs);
}
BENCHMARK(BM_ArcsPerSecond);

}  // namespace
}  // namespace zud

BENCHMARK_MAIN();
