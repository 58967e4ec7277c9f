// Resource ingestion in MB/s of resource content: an xz-compressed routing resource of
// sixteen cells processed into a fresh store, beside liblzma decoding the same payload alone.
#include <benchmark/benchmark.h>
#include <lzma.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "offline/common/io/resource_test_writer.h"
#include "offline/routing/store/road_graph_index.h"
#include "offline/routing/store/routing_data_store.h"
#include "proto/routing/routile_fixture.h"

namespace zud {
namespace {

constexpr int kCells = 16;

struct Fixture {
  std::string content;
  ResourceFile file;
  std::string identifier;

  Fixture() {
    lumo_zud_offline::routing::RoutingResource resource;
    resource.add_format_version(kRoutileFormatVersion);
    lumo_zud_offline::routing::RoutingResourceIdentifier id;
    auto* group = id.mutable_routile_group();
    group->set_level(12);
    group->set_dataset_version(5);
    group->set_field_4(1);
    for (int i = 0; i < kCells; ++i) {
      corvid::RoutilesForCell cell = MakeRoutilesForCell(2000, 200);
      cell.mutable_cell_header()->mutable_cell_id()->set_x(1000 + i);
      *resource.add_routiles_for_cell() = cell;
      auto* cell_id = group->add_cell_id();
      cell_id->set_x(1000 + i);
      cell_id->set_y(2000);
    }
    content = resource.SerializeAsString();
    ResourceFileSpec spec;
    spec.content = content;
    spec.compression = PayloadCompression::kXz;
    file = BuildResourceFile(spec);
    identifier = id.SerializeAsString();
  }
};

const Fixture& GetFixture() {
  static const Fixture* const fixture = new Fixture();
  return *fixture;
}

void RemoveStoreFiles(const std::string& dir) {
  ScanDirectory(SystemCalls::Default(), dir, [](const std::string& path) {
    unlink(path.c_str());
    return true;
  });
}

void BM_ProcessResource(benchmark::State& state) {
  const Fixture& fixture = GetFixture();
  std::string dir = "/tmp/routing_store_benchmark_XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string path = dir + "/resource.bin";
  std::ofstream(path, std::ios::binary) << fixture.file.bytes;
  for (auto _ : state) {
    RoadGraphIndexOwner owner;
    owner.metadata_directory = dir;
    owner.data_directory = dir;
    RoutingDataStore store(dir, true, &owner);
    if (store.BeginTransaction().IsError() ||
        store.ProcessRoutingResource(fixture.identifier, path, "", fixture.file.verification)
            .IsError()) {
      state.SkipWithError("processing failed");
      break;
    }
    state.PauseTiming();
    store.CommitTransaction();
    RemoveStoreFiles(dir);
    std::ofstream(path, std::ios::binary) << fixture.file.bytes;
    state.ResumeTiming();
  }
  RemoveStoreFiles(dir);
  rmdir(dir.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fixture.content.size()));
}
BENCHMARK(BM_ProcessResource)->Unit(benchmark::kMillisecond);

void BM_LzmaDecodeAlone(benchmark::State& state) {
  const Fixture& fixture = GetFixture();
  const std::string xz = fixture.file.bytes.substr(fixture.file.payload_offset);
  std::string out(fixture.content.size() + 64, '\0');
  for (auto _ : state) {
    uint64_t memlimit = UINT64_MAX;
    size_t in_pos = 0, out_pos = 0;
    if (lzma_stream_buffer_decode(&memlimit, 0, nullptr,
                                  reinterpret_cast<const uint8_t*>(xz.data()), &in_pos, xz.size(),
                                  reinterpret_cast<uint8_t*>(out.data()), &out_pos,
                                  out.size()) != LZMA_OK) {
      state.SkipWithError("decoding failed");
      break;
    }
    benchmark::DoNotOptimize(out_pos);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fixture.content.size()));
}
BENCHMARK(BM_LzmaDecodeAlone)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zud
