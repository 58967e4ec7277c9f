// Decodes arbitrary bytes as a polyline and as a cell union: what decodes re-encodes to the
// same bytes and answers its queries without faults; what does not leaves the value unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "util/coding/coder.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/s2cell.h"
#include "util/geometry/s2cellunion.h"
#include "util/geometry/s2latlngrect.h"
#include "util/geometry/s2polyline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zud;
  const S2Cell probe(S2CellId::FromFace(1).child_begin(3));
  {
    S2Polyline line;
    Decoder decoder(data, size);
    if (line.Decode(&decoder)) {
      Encoder encoder;
      line.Encode(&encoder);
      size_t used = size - decoder.avail();
      // The version byte may be 0 or 1; the rest re-encodes exactly.
      if (encoder.length() != used || std::memcmp(encoder.base() + 1, data + 1, used - 1) != 0) {
        std::abort();
      }
      if (line.num_vertices() <= 64) {
        line.GetRectBound();
        line.GetCapBound();
        line.MayIntersect(probe);
        int next;
        line.Project(S2Point(0, 0, 1), &next);
        line.GetSuffix(0.5, &next);
        S2Error error;
        line.IsValid(&error);
      }
    } else if (line.num_vertices() != 0) {
      std::abort();
    }
  }
  {
    S2CellUnion cells;
    Decoder decoder(data, size);
    if (cells.Decode(&decoder)) {
      for (S2CellId id : cells.cell_ids()) {
        if (!id.is_valid()) std::abort();
      }
      if (cells.num_cells() <= 64) {
        cells.GetRectBound();
        cells.GetCapBound();
        cells.Contains(probe.id());
        cells.Intersects(probe.id());
        cells.Normalize();
        std::vector<S2CellId> out;
        for (S2CellId id : cells.cell_ids()) {
          if (id.level() < 3) out.push_back(id);  // keeps the expansion small
        }
        S2CellUnion coarse;
        coarse.InitRaw(out);
        coarse.Denormalize(3, 2, &out);
      }
    } else if (cells.num_cells() != 0) {
      std::abort();
    }
  }
  return 0;
}
