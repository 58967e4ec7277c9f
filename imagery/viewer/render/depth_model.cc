/*
 * Turns depth map bytes into a grid of plane numbers and a fixed table of planes, then answers
 * rays against them. The constructor accepts the whole layout or falls back to Reset, so Intersect
 * can index both arrays without size checks. Intersect finds the cell under uv and measures along
 * the ray to its plane; DistanceAt is the length of that result.
 */
#include "imagery/viewer/render/depth_model.h"

#include <cmath>
#include <cstring>

#include "imagery/viewer/gl/math/panorama_projection.h"

namespace geo_imagery_viewer_lib_render {

// IsInstanceOf compares the addresses of these keys, so their equal values do not matter.
const char DepthModel::kTypeKey = 0;
const char ConstantDepth::kTypeKey = 0;
const char DepthMap::kTypeKey = 0;

namespace {

constexpr size_t kHeaderBytes = 8;
constexpr size_t kPlaneBytes = 16;

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

float ReadF32(const uint8_t* p) {
  const uint32_t bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  float value;
  std::memcpy(&value, &bits, sizeof(value));
  return value;
}

}  // namespace

DepthMap::DepthMap(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint64_t length = bytes.size();
  // The fixed fields run through data[7], so shorter input must be turned away before they are
  // read.
  if (length < kHeaderBytes) {
    Reset();
    return;
  }
  const uint64_t header = data[0];
  const uint64_t plane_count = ReadU16(data + 1);
  const uint64_t grid_width = ReadU16(data + 3);
  const uint64_t grid_height = ReadU16(data + 5);
  const uint64_t offset = data[7];
  // Every bound in 64 bits: W * H < 2^32 and the planes < 2^21 bytes cannot overflow.
  const uint64_t cells = grid_width * grid_height;
  const uint64_t planes_at = offset + cells;
  // With offset 8, a 4 x 2 grid and 9 planes, the planes start at 16 and 160 bytes are needed;
  // extra bytes at the end are ignored.
  if (cells == 0 || plane_count == 0 || offset < header || planes_at > length ||
      planes_at + kPlaneBytes * plane_count > length) {
    Reset();
    return;
  }
  width_ = static_cast<uint32_t>(grid_width);
  height_ = static_cast<uint32_t>(grid_height);
  planeIndices_.assign(data + offset, data + planes_at);
  // A cell is one byte, so 256 zero-filled slots make every plane number a valid index, even one
  // past the planes supplied.
  planes_.assign(kPlaneSlots, {0, 0, 0, 0});
  const uint64_t copied = plane_count < kPlaneSlots ? plane_count : kPlaneSlots;
  for (uint64_t k = 0; k < copied; ++k) {
    const uint8_t* plane = data + planes_at + kPlaneBytes * k;
    for (int i = 0; i < 4; ++i) planes_[k][i] = ReadF32(plane + 4 * i);
  }
}

void DepthMap::Reset() {
  width_ = height_ = 1;
  planeIndices_.assign(1, 0);
  planes_.assign(kPlaneSlots, {0, 0, 0, 0});
}

DepthMap::Hit DepthMap::Intersect(const double uv[2]) const {
  static const PanoramaProjection kFullPanorama;
  const Vector3d dir = kFullPanorama.ToPoint({uv[0], uv[1], 1});
  if (width_ == 1 && height_ == 1) {
    return {Scale(dir, ConstantDepth::kDistance), Scale(dir, -1)};
  }
  const double w = width_, h = height_;
  // Half a cell is taken off here and added back before the floor: for w = 4 and uv[0] = 0.3, u is
  // 0.175 and floor(0.7 + 0.5) gives column 1.
  const double u = uv[0] - 0.5 / w;
  const double v = uv[1] - 0.5 / h;
  // The column wraps around the panorama (taken non-negative, so u slightly below 0 reads the
  // last column rather than before the grid); the row is clamped. NaN reads cell (0, 0).
  double column = std::fmod(std::floor(u * w + 0.5), w);
  if (column < 0) column += w;
  if (!(column >= 0 && column < w)) column = 0;
  double row = std::floor(v * h + 0.5);
  row = row < 0 ? 0 : row > h - 1 ? h - 1 : row;
  if (!(row >= 0)) row = 0;
  const size_t cell = static_cast<size_t>(column) + static_cast<size_t>(row) * width_;
  const uint8_t k = planeIndices_[cell];
  if (k == 0) return {Scale(dir, kFarDistance), Vector3d::Zero()};
  const std::array<float, 4>& plane = planes_[k];
  Vector3d normal{plane[0], plane[1], plane[2]};
  const double t = Dot(normal, dir);
  if (t > 0) normal = Scale(normal, -1);
  // A point s * dir lies on the plane when s = -d / t; fabs drops the sign. For plane (0, 0, 1,
  // 2.5) and dir (0, 0, -1), t is -1 and the distance 2.5. A zero t with nonzero d gives infinity,
  // which the clamp below turns into 500.
  double distance = std::fabs(plane[3] / t);
  // 0 / 0 (an all-zero plane) settles like sky, as does a plane parallel to the ray.
  if (std::isnan(distance)) distance = kFarDistance;
  distance = distance < kNearDistance ? kNearDistance : distance > kFarDistance ? kFarDistance
                                                                                 : distance;
  return {Scale(dir, distance), normal};
}

double DepthMap::DistanceAt(const double uv[2]) const { return Norm(Intersect(uv).point); }

}  // namespace geo_imagery_viewer_lib_render
