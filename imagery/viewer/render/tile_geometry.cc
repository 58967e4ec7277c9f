/*
 * Builds one triangle strip mesh per image tile, level by level, and classifies boxes against a
 * view frustum. GetLevel hands out a finished level or queues a LevelBuildTask, whose Run calls
 * BuildLevel, which gets each tile's vertices from BuildTileMeshData. The state in levelStates_
 * passes a level between threads, so it becomes kLevelBuilt only after the slots are stored. The
 * constructor may fill level 2 at once from the shared patches.
 */
#include "imagery/viewer/render/tile_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace geo_imagery_viewer_lib_render {

namespace {

// The deepest zoom a grid can have: the pyramid's scale is a 32-bit shift.
constexpr int32_t kMaxZoomLimit = 31;

// The integer part of a count, at least `low`, at most `high`; values
// that are not finite give `low`.
int CountAtLeast(double value, int low, int high) {
  // The range checks come before the cast, because converting a double that does not fit in an int
  // is undefined. A ratio of 1e12 is finite and gives `high`.
  if (!std::isfinite(value) || value < low) return low;
  if (value > high) return high;
  return static_cast<int>(value);
}

// How far the surface moves per step in u against the same step in v, at distance 1. It gives few
// columns to rows near a pole, where a step in u hardly moves.
double StretchRatio(const PanoramaProjection& projection, double u, double v) {
  const Vector3d p{u, v, 1};
  return Norm(projection.Derivative(0, p)) / Norm(projection.Derivative(1, p));
}

}  // namespace

TileMeshData BuildTileMeshData(const GridInfo& grid, const DepthModel& depth,
                               const PanoramaProjection& projection, int resolution,
                               const GridTileKey& key) {
  const Vector2d origin = TileOrigin(grid, key);
  const Vector2d extent = TileExtent(grid, key);
  const Vector2d span = TileFraction(grid, key.zoom);
  const double r1 = resolution - 1.0;
  const int maxRows = std::max(2, resolution);
  const int rows = CountAtLeast(std::ceil(r1 * extent.y) + 1, 2, maxRows);
  // Uses the full tile height, not the cropped one, so that patches above and below a shared edge
  // get the same columns there. In the fixed patches this is ceil(15 * 8/13) + 1 = 11, and a
  // stretch of about 1.87 at v = 8/13 makes it 20.
  const int base = CountAtLeast(std::ceil(r1 * span.y) + 1, 2, maxRows);
  const int top = CountAtLeast(
      StretchRatio(projection, origin.x + extent.x / 2, origin.y) * base, 2, kMaxRowVertices);
  const int bottom =
      CountAtLeast(StretchRatio(projection, origin.x + span.x / 2, origin.y + extent.y) * base, 2,
                   kMaxRowVertices);

  TileMeshData data;
  std::vector<int> firstVertex;
  for (int r = 0; r < rows; ++r) {
    const int cols = CountAtLeast(top + static_cast<double>(bottom - top) * r / (rows - 1), 2,
                                  kMaxRowVertices);
    const double v = origin.y + r * extent.y / (rows - 1);
    firstVertex.push_back(static_cast<int>(data.vertices.size() / 3));
    data.rowSizes.push_back(cols);
    for (int c = 0; c < cols; ++c) {
      const double u = origin.x + c * extent.x / (cols - 1);
      const double uv[2] = {u, v};
      const double w = depth.DistanceAt(uv);
      data.vertices.push_back(static_cast<float>(u));
      data.vertices.push_back(static_cast<float>(v));
      data.vertices.push_back(static_cast<float>(w));
    }
  }
  for (int r = 0; r + 1 < rows; ++r) {
    const int a = data.rowSizes[r];
    const int b = data.rowSizes[r + 1];
    const int n = std::max(a, b);
    // Repeating the last index and the next row's first joins the rows with zero-area triangles.
    // Each row adds an even number of indices, which keeps the winding the same.
    if (r > 0) {
      data.indices.push_back(data.indices.back());
      data.indices.push_back(static_cast<uint16_t>(firstVertex[r]));
    }
    for (int j = 0; j < n; ++j) {
      // Walks both rows in n steps, rounding to the nearest vertex, so the shorter row repeats
      // some. For a = 2 and b = 3, ca runs 0, 1, 1 and cb 0, 1, 2.
      const int ca = static_cast<int>(static_cast<double>(a - 1) / (n - 1) * j + 0.5);
      const int cb = static_cast<int>(static_cast<double>(b - 1) / (n - 1) * j + 0.5);
      data.indices.push_back(static_cast<uint16_t>(firstVertex[r] + ca));
      data.indices.push_back(static_cast<uint16_t>(firstVertex[r + 1] + cb));
    }
  }
  return data;
}

const std::vector<TileMeshData>& FixedLevel2Patches() {
  static const std::vector<TileMeshData>* const patches = [] {
    GridInfo grid;
    grid.width = 13312;
    grid.height = 6656;
    grid.tileWidth = grid.tileHeight = 512;
    grid.maxZoom = 5;
    const ConstantDepth depth;
    const PanoramaProjection projection(1, 1, 0, 0);
    auto* built = new std::vector<TileMeshData>;
    for (int y = 0; y < 2; ++y) {
      for (int x = 0; x < 4; ++x) {
        built->push_back(BuildTileMeshData(grid, depth, projection, 16, {x, y, 2}));
      }
    }
    return built;
  }();
  return *patches;
}

TileGeometry::TileGeometry(std::unique_ptr<DepthModel> depth,
                           std::unique_ptr<PanoramaProjection> projection, const GridInfo& grid,
                           int resolution)
    : depth_(std::move(depth)),
      projection_(std::move(projection)),
      grid_(grid),
      resolution_(resolution) {
  // Must come before the resize: a maxZoom of -3 would otherwise turn into a huge vector size.
  grid_.maxZoom = std::clamp(grid_.maxZoom, 0, kMaxZoomLimit);
  levels_.resize(grid_.maxZoom + 1);
  levelStates_ = std::vector<std::atomic<uint32_t>>(grid_.maxZoom + 1);
  // Photos without depth data on a cropped or shifted projection share the fixed patches.
  if (grid_.maxZoom >= 2 && depth_->IsInstanceOf(&ConstantDepth::kTypeKey) &&
      !projection_->IsIdentity()) {
    const PanoramaProjection identity(1, 1, 0, 0);
    for (const TileMeshData& patch : FixedLevel2Patches()) {
      auto slot = std::make_unique<TileSlot>();
      slot->mesh = std::make_unique<GlMesh>(
          patch.vertices.data(), static_cast<int>(patch.vertices.size() / 3),
          patch.indices.data(), static_cast<int>(patch.indices.size()), identity);
      levels_[2].push_back(std::move(slot));
    }
    levelStates_[2] = kLevelBuilt;
  }
}

int TileGeometry::ClampLevel(int level) const {
  return std::clamp(level, std::min(2, grid_.maxZoom), grid_.maxZoom);
}

TileSlots* TileGeometry::GetLevel(int level, api::SchedulingService* scheduler) {
  const int l = ClampLevel(level);
  const uint32_t state = levelStates_[l].load();
  if (state == kLevelBuilt) return &levels_[l];
  if (scheduler == nullptr || state == kLevelScheduled) return nullptr;
  // Marked before the task is handed over, so that a build that finishes at once is not
  // overwritten with kLevelScheduled.
  levelStates_[l] = kLevelScheduled;
  scheduler->ScheduleTask(new LevelBuildTask(weak_from_this(), l), 1);
  return nullptr;
}

void TileGeometry::BuildLevel(int level) {
  const int l = ClampLevel(level);
  {
    zud::MutexLock hold(&lock_);
    if (!levels_[l].empty()) return;
  }
  const std::array<int32_t, 2> counts = TileCounts(grid_, l);
  TileSlots slots;
  const int64_t tiles = static_cast<int64_t>(counts[0]) * counts[1];
  // A level over the limit stays empty but still becomes kLevelBuilt, so GetLevel returns an empty
  // list and does not schedule it again.
  if (counts[0] > 0 && counts[1] > 0 && tiles <= kMaxLevelTiles) {
    for (int32_t y = 0; y < counts[1]; ++y) {
      for (int32_t x = 0; x < counts[0]; ++x) {
        TileMeshData data = BuildTileMeshData(grid_, *depth_, *projection_, resolution_, {x, y, l});
        auto slot = std::make_unique<TileSlot>();
        slot->mesh = std::make_unique<GlMesh>(std::move(data.vertices), std::move(data.indices),
                                              *projection_);
        slots.push_back(std::move(slot));
      }
    }
  }
  {
    zud::MutexLock hold(&lock_);
    levels_[l] = std::move(slots);
  }
  // Stored last, since GetLevel hands out the slots without the lock once it sees this state.
  levelStates_[l] = kLevelBuilt;
}

void LevelBuildTask::Run() {
  // Keeps the geometry alive for the whole build, even if its other owners let go meanwhile.
  const std::shared_ptr<TileGeometry> geometry = geometry_.lock();
  if (geometry == nullptr) return;
  geometry->BuildLevel(level_);
}

void ExtendBox(Box& box, const Vector3d& p) {
  // Decided before the loop, which changes the box as it goes.
  const bool valid = box[0] <= box[3] && box[1] <= box[4] && box[2] <= box[5];
  for (int axis = 0; axis < 3; ++axis) {
    if (valid) {
      box[axis] = std::min(box[axis], p[axis]);
      box[axis + 3] = std::max(box[axis + 3], p[axis]);
    } else {
      box[axis] = box[axis + 3] = p[axis];
    }
  }
}

// A clip coordinate c is inside when -w <= c <= w, so each row gives two neighbouring planes, -w -
// c <= 0 and c - w <= 0. Dividing by the normal's length makes d a distance and needs a normal
// that is not zero.
FrustumPlaneSet FrustumPlanes(const Matrix4d& m) {
  auto row = [&m](int i) { return Plane{m[i], m[i + 4], m[i + 8], m[i + 12]}; };
  const Plane row3 = row(3);
  FrustumPlaneSet planes;
  for (int i = 0; i < 3; ++i) {
    const Plane ri = row(i);
    for (int side = 0; side < 2; ++side) {
      Plane& plane = planes[2 * i + side];
      const double sign = side == 0 ? -1 : 1;
      for (int k = 0; k < 4; ++k) plane[k] = -row3[k] + sign * ri[k];
      const double length =
          std::sqrt(plane[0] * plane[0] + plane[1] * plane[1] + plane[2] * plane[2]);
      for (double& value : plane) value /= length;
    }
  }
  return planes;
}

// Only two corners matter per plane, those with the smallest and largest n.p + d, picked by the
// signs of the normal. A box near a frustum corner can be outside without lying beyond a single
// plane, and then gives 2.
int BoxOutsideFrustum(const Box& box, const FrustumPlaneSet& planes) {
  bool inside = true;
  for (const Plane& plane : planes) {
    double nearest = plane[3];
    double farthest = plane[3];
    for (int i = 0; i < 3; ++i) {
      const bool negative = plane[i] < 0;
      nearest += plane[i] * (negative ? box[i + 3] : box[i]);
      farthest += plane[i] * (negative ? box[i] : box[i + 3]);
    }
    if (nearest > 0) return 1;
    if (farthest > 0) inside = false;
  }
  return inside ? 0 : 2;
}

}  // namespace geo_imagery_viewer_lib_render
