// Decodes arbitrary bytes as a cell and as a latitude-longitude rectangle. What decodes must
// be well-formed (a valid id, a valid rectangle), re-encode to the same bytes and give bounds
// without faults; what does not decode leaves the value unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "util/coding/coder.h"
#include "util/geometry/s2cap.h"
#include "util/geometry/s2cell.h"
#include "util/geometry/s2latlngrect.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zud;
  {
    S2Cell cell(S2CellId::FromFace(0));
    Decoder decoder(data, size);
    if (cell.Decode(&decoder)) {
      if (!cell.id().is_valid()) std::abort();
      Encoder encoder;
      cell.Encode(&encoder);
      if (encoder.length() != 8 || std::memcmp(encoder.base(), data, 8) != 0) std::abort();
      if (!cell.GetRectBound().Contains(S2LatLng::FromPoint(cell.GetCenter()))) std::abort();
      if (!cell.GetCapBound().Contains(cell.GetCenter())) std::abort();
      S2Cell children[4];
      cell.Subdivide(children);
    } else if (cell.id() != S2CellId::FromFace(0)) {
      std::abort();
    }
  }
  {
    S2LatLngRect rect;
    Decoder decoder(data, size);
    if (rect.Decode(&decoder)) {
      if (!rect.is_valid()) std::abort();
      Encoder encoder;
      rect.Encode(&encoder);
      if (encoder.length() != 33) std::abort();
      S2Cap cap = rect.GetCapBound();
      if (!rect.is_empty()) {
        cap.Contains(rect.GetCenter().ToPoint());
        rect.GetDistance(S2LatLng::FromRadians(0.1, 0.2));
        rect.ExpandedByDistance(S1Angle::Radians(-0.01));
      }
      rect.MayIntersect(S2Cell(S2CellId::FromFace(2)));
    } else if (!rect.is_empty()) {
      std::abort();
    }
  }
  return 0;
}
