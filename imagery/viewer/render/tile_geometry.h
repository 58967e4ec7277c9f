// TileGeometry: the photo sphere of one photo, cut into one patch (TileSlot) per image tile of
// each zoom level. Levels are built by tasks of the Java scheduling service; the GL thread
// reads a level's slots only after it has seen the level's state 2. Also the frustum tests
// that the tile selection uses.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_TILE_GEOMETRY_H_
#define ZUD_IMAGERY_VIEWER_RENDER_TILE_GEOMETRY_H_

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/port/mutex.h"
#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/api/task.h"
#include "imagery/viewer/gl/gl_mesh.h"
#include "imagery/viewer/gl/math/grid_info.h"
#include "imagery/viewer/gl/math/panorama_projection.h"
#include "imagery/viewer/render/depth_model.h"

namespace geo_imagery_viewer_lib_render {

class PhotoTileRequest;

// Level states.
inline constexpr uint32_t kLevelNotBuilt = 0;
inline constexpr uint32_t kLevelScheduled = 1;
inline constexpr uint32_t kLevelBuilt = 2;

// The mesh resolution photos use.
inline constexpr int kPhotoMeshResolution = 64;

// One patch of a level. The requests belong to the tile cache or the photo.
struct TileSlot {
  PhotoTileRequest* current = nullptr;
  PhotoTileRequest* previous = nullptr;
  std::unique_ptr<GlMesh> mesh;
  int64_t changeTime = 0;
};

using TileSlots = std::vector<std::unique_ptr<TileSlot>>;

// The vertices (u, v, w triples), strip indices and vertices per row of one tile's patch.
struct TileMeshData {
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
  std::vector<int> rowSizes;
};

// The most vertices of one patch row: with at most 64 rows the indices stay 16-bit.
inline constexpr int kMaxRowVertices = 1023;
// The most tiles of one level that are built; a level with more stays empty.
inline constexpr int64_t kMaxLevelTiles = 1 << 16;

// The patch of tile `key`. Row and column counts that are not finite or not positive (a
// degenerate projection) are raised to 2; columns are capped at kMaxRowVertices.
TileMeshData BuildTileMeshData(const GridInfo& grid, const DepthModel& depth,
                               const PanoramaProjection& projection, int resolution,
                               const GridTileKey& key);

// The eight shared level-2 patches of a full 13312 x 6656 panorama in 512-pixel tiles at
// resolution 16 with constant depth: row 0 columns 0 to 3, then row 1. Built once.
const std::vector<TileMeshData>& FixedLevel2Patches();

class TileGeometry : public std::enable_shared_from_this<TileGeometry> {
 public:
  // Hold the geometry in a shared pointer: build tasks refer to it weakly.
  TileGeometry(std::unique_ptr<DepthModel> depth, std::unique_ptr<PanoramaProjection> projection,
               const GridInfo& grid, int resolution);
  TileGeometry(const TileGeometry&) = delete;
  TileGeometry& operator=(const TileGeometry&) = delete;

  // GL thread. The slots of `level`, clamped to [min(2, maxZoom), maxZoom], when built; else
  // null, after scheduling one build (none without a scheduler or while one is scheduled).
  TileSlots* GetLevel(int level, api::SchedulingService* scheduler);

  // Builds `level` unless it already has slots; any thread.
  void BuildLevel(int level);

  int ClampLevel(int level) const;
  uint32_t LevelState(int level) const { return levelStates_[ClampLevel(level)].load(); }

  const DepthModel& depth() const { return *depth_; }
  const PanoramaProjection& projection() const { return *projection_; }
  const GridInfo& grid() const { return grid_; }
  int resolution() const { return resolution_; }

 private:
  std::unique_ptr<DepthModel> depth_;
  std::unique_ptr<PanoramaProjection> projection_;
  GridInfo grid_;
  int resolution_;
  std::vector<TileSlots> levels_;  // guarded by lock_ while a task may write
  std::vector<std::atomic<uint32_t>> levelStates_;
  zud::Mutex lock_;
};

// The one-shot task building one level; does nothing once its geometry is gone.
class LevelBuildTask : public api::Task {
 public:
  LevelBuildTask(std::weak_ptr<TileGeometry> geometry, int level)
      : geometry_(std::move(geometry)), level_(level) {}
  ~LevelBuildTask() override { DetachFromContainer(); }
  void Run() override;

 private:
  std::weak_ptr<TileGeometry> geometry_;
  int level_;
};

// A box: minimum (x, y, z), then maximum (x, y, z). Empty when some minimum exceeds its
// maximum.
using Box = GlMesh::Box;
// (nx, ny, nz, d); a point p is inside when n.p + d <= 0.
using Plane = std::array<double, 4>;
using FrustumPlaneSet = std::array<Plane, 6>;

inline constexpr Box kEmptyBox = {1, 1, 1, -1, -1, -1};

void ExtendBox(Box& box, const Vector3d& p);
// The six planes of the clip volume of `m` (column-major), normals pointing out of it.
FrustumPlaneSet FrustumPlanes(const Matrix4d& m);
// 0 inside, 1 wholly outside some plane, 2 crossing.
int BoxOutsideFrustum(const Box& box, const FrustumPlaneSet& planes);

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_TILE_GEOMETRY_H_
