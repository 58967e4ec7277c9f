// paint_fixture_writer DIR: writes the downloaded paint files that the Java test and the demo
// hand to OfflinePerAccountPaintControllerImpl, each as NAME.download with its verification
// information as NAME.verification:
//   region    the region "region-a" (version 1): one frustum at root tile 6/2/3, levels 6 and 7
//   frustum   that frustum, every tile holding "tile Z/X/Y"
//   delta     a delta against the frustum stored as "frustum-1": every tile "new tile Z/X/Y"
//   archive   the archive of set "base" (version 1): "icon" (stored deflated) and "style"
// and frustum_header.bin, the frustum stream's header chunk, with which a frustum file stored
// unencrypted begins.
#include <cstdio>
#include <fstream>
#include <string>

#include "offline/common/io/delta_test_encoder.h"
#include "offline/paint/testing/frustum_payloads.h"
#include "offline/paint/testing/frustum_test_files.h"
#include "offline/paint/testing/paint_resource_files.h"
#include "offline/paint/testing/region_builder.h"

namespace zud {
namespace {

using ::lumo_util::TileCoordinateProto;

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool WriteDownload(const std::string& dir, const std::string& name, const ResourceFile& file) {
  return WriteFile(dir + "/" + name + ".download", file.bytes) &&
         WriteFile(dir + "/" + name + ".verification", file.verification);
}

std::string Payload(const std::string& prefix) {
  FrustumPayloadSpec spec;
  spec.id = MakeFrustumId(6, 2, 3, {6, 7});
  spec.tile_bytes = [prefix](const TileCoordinateProto& tile) { return prefix + TileName(tile); };
  return BuildFrustumPayload(spec);
}

int Run(const std::string& dir) {
  const auto frustum = MakeFrustumId(6, 2, 3, {6, 7});
  const std::string base = Payload("tile ");
  const std::string target = Payload("new tile ");
  // The header chunk: its varint length fits one byte here.
  const size_t header_size = static_cast<uint8_t>(base[0]) + 1u;
  const EncodedDelta delta = EncodeDelta(
      base, {DeltaWindowSpec(0, static_cast<uint32_t>(header_size),
                             {DeltaInstruction::Copy(0, static_cast<uint32_t>(header_size)),
                              DeltaInstruction::Add(target.substr(header_size))})});
  ResourceFileSpec delta_spec;
  delta_spec.delta_base_name = "frustum-1";
  const ResourceFile region =
      RegionResourceFile(Region("region-a", 1, {Group(6, 2, 3, 1, 1, {6, 7})}));
  const ResourceFile frustum_file = FrustumResourceFile(frustum, base);
  const ResourceFile delta_file = FrustumResourceFile(frustum, delta.delta, delta_spec);
  const ResourceFile archive = ArchiveResourceFile(
      BuildArchive("base", 1, {{"icon", "icon bytes", true}, {"style", "style bytes"}}));
  bool ok = delta.target == target;
  ok = ok && WriteDownload(dir, "region", region);
  ok = ok && WriteDownload(dir, "frustum", frustum_file);
  ok = ok && WriteDownload(dir, "delta", delta_file);
  ok = ok && WriteDownload(dir, "archive", archive);
  ok = ok && WriteFile(dir + "/frustum_header.bin", base.substr(0, header_size));
  if (!ok) std::fprintf(stderr, "paint_fixture_writer: cannot write the files in %s\n", dir.c_str());
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace zud

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: paint_fixture_writer DIR\n");
    return 2;
  }
  return zud::Run(argv[1]);
}
