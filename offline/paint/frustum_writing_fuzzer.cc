// Feeds arbitrary payloads to FrustumFileWriter (in pieces whose sizes come from the input)
// and arbitrary stored bytes to FrustumDeltaBaseStream, under the index of the metadata that
// the bytes' own trailer holds or of a small fixed frustum.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "offline/paint/frustum_delta_base_stream.h"
#include "offline/paint/frustum_file_writer.h"
#include "offline/paint/paint_index_table.h"
#include "offline/paint/testing/frustum_test_files.h"
#include "serialization/zero_copy_stream_impl.h"

namespace {

using ::lumo_zud_offline::paint::OfflineTileFrustumHeader;
using ::lumo_zud_offline::paint::OfflineTileFrustumMetadata;

// Frustums above this many tiles make the builder fill empty tiles for seconds; the fuzzer
// looks for memory faults, not for that.
constexpr int64_t kMaxFuzzTiles = 1 << 16;

bool SmallFrustum(const lumo_zud_offline::paint::TileFrustumId& id) {
  zud::StatusOr<zud::PaintIndexTable> table = zud::PaintIndexTable::BuildUniform(id, 1);
  return table.ok() && table.value().total() <= kMaxFuzzTiles;
}

void FeedWriter(const std::string& payload, size_t piece) {
  // The header chunk decides the frustum; large ones are skipped.
  uint32_t length = static_cast<uint8_t>(payload.empty() ? 0 : payload[0]);
  if (length < 0x80 && payload.size() > length) {
    OfflineTileFrustumHeader header;
    if (header.ParseFromArray(payload.data() + 1, static_cast<int>(length)) &&
        !SmallFrustum(header.frustum_id())) {
      return;
    }
  } else {
    return;
  }
  std::string file;
  zud::StringOutputStream out(&file);
  zud::FrustumFileWriter writer(&out);
  for (size_t at = 0; at < payload.size(); at += piece) {
    const size_t n = std::min(piece, payload.size() - at);
    if (!writer.Write(payload.data() + at, static_cast<int>(n))) break;
  }
}

void FeedBaseStream(const std::string& stored) {
  OfflineTileFrustumMetadata metadata;
  bool parsed = false;
  if (stored.size() >= 4) {
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i) n |= uint32_t{static_cast<uint8_t>(stored[stored.size() - 4 + i])} << (8 * i);
    if (n <= stored.size() - 4) {
      parsed = metadata.ParseFromArray(stored.data() + stored.size() - 4 - n, static_cast<int>(n));
    }
  }
  if (!parsed || !SmallFrustum(metadata.frustum_id())) {
    metadata.Clear();
    auto* root = metadata.mutable_frustum_id()->mutable_root_tile();
    root->set_zoom(3);
    root->set_x(1);
    root->set_y(1);
    for (int level : {3, 4, 5}) metadata.mutable_frustum_id()->add_zoom_levels(level);
  }
  auto stream = zud::FrustumDeltaBaseStream::Create(std::make_unique<zud::StringByteSource>(stored),
                                                    metadata);
  if (!stream.ok()) return;
  char buffer[1000];
  for (int i = 0; i < 100000 && stream.value()->Read(buffer, sizeof(buffer)) > 0; ++i) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t piece = 1 + data[0] % 64;
  FeedWriter(bytes, piece);
  FeedBaseStream(bytes);
  return 0;
}
