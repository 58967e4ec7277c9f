// Photo: the viewer's model of one street-level photo (its metadata fetch, pose, root tile,
// tile grid and sphere geometry) and its tile selection for a frame; FrameContext, the
// matrices between a camera and a photo; RoadLabels, the road names drawn around the shown
// photo. GL thread only; Java threads change only request states, through the containers.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_PHOTO_H_
#define ZUD_IMAGERY_VIEWER_RENDER_PHOTO_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imagery/viewer/api/gl_texture.h"
#include "imagery/viewer/api/photo_id.h"
#include "imagery/viewer/api/platform_services.h"
#include "imagery/viewer/api/requests.h"
#include "imagery/viewer/api/services_config.h"
#include "imagery/viewer/gl/math/grid_info.h"
#include "imagery/viewer/gl/math/photo_pose.h"
#include "imagery/viewer/gl/math/view_camera.h"
#include "imagery/viewer/render/monotonic_clock.h"
#include "imagery/viewer/render/photo_metadata_request.h"
#include "imagery/viewer/render/photo_tile_request.h"
#include "imagery/viewer/render/target_map.h"
#include "imagery/viewer/render/tile_geometry.h"
#include "imagery/viewer/render/tile_request_cache.h"

namespace geo_imagery_viewer_lib_render {

// The per-frame matrices between a camera and a photo.
struct FrameContext {
  FrameContext(const ViewCamera& camera, const PhotoPose& pose);

  const ViewCamera* camera;
  const PhotoPose* pose;
  Vector3d eyeInPhoto;
  Vector3d forwardInPhoto;
  Vector3d upInPhoto;
  Matrix4d photoToCamera;
  Matrix4d cameraToPhoto;
  Matrix4d photoToClip;
  Matrix4d clipToPhoto;
  std::vector<float> photoToClipFloats;
  std::vector<float> clipToPhotoFloats;
};

// Grids whose image or tile sizes are zero or below, or whose projection is not finite.
inline constexpr int32_t kGridUnusable = -1;
// The tile size assumed when the metadata gives none.
inline constexpr int32_t kDefaultTileSize = 512;
// Caps of the ground distances taken from a depth map.
inline constexpr double kMaxLabelGroundDistance = 4.0;
inline constexpr double kMaxSwipeGroundDistance = 8.0;

class Photo {
 public:
  // A photo whose metadata is still to be fetched.
  Photo(const api::PhotoId& id, const api::ServicesConfig* const* config,
        TileRequestCache* tileCache, bool swipeNavigation);
  // A photo over metadata the caller has (state 3, or 2 without an accepted channel).
  Photo(const api::PhotoId& id, std::unique_ptr<geo_photo_service::PhotoMetadata> metadata,
        const api::ServicesConfig* const* config, TileRequestCache* tileCache,
        bool swipeNavigation);
  Photo(const Photo&) = delete;
  Photo& operator=(const Photo&) = delete;
  // Removes the photo's entries from the tile cache first.
  virtual ~Photo();

  // Advances the metadata and root tile requests; once the metadata is there, builds the
  // grid, projection, depth model and geometry (and schedules the level-2 build). Any of the
  // services may be null.
  void Update(api::NetworkService* network, api::ImageService* images,
              api::SchedulingService* scheduler);

  const PhotoPose& GetPose() const;
  bool HasLocation() const;
  bool IsReady() const;
  // The metadata failed or was refused, the root tile failed, or the grid is unusable.
  bool HasFailed() const;
  int32_t LoadState() const { return metadataRequest.state.load(); }

  // Tile selection of one frame.
  PhotoTileRequest* FindTileRequest(TileKey key);
  void SelectVisibleSlots(const FrameContext& frame, int level, api::SchedulingService* scheduler);
  void UpdateTiles(const FrameContext& frame, int level, api::ImageService* images);

  // The clock of the slots' change times (the system clock unless replaced).
  void SetClock(const MonotonicClock* clock) { clock_ = clock; }

  const api::PhotoId id;
  const api::ServicesConfig* const* config;
  PhotoMetadataRequest metadataRequest;
  PhotoPose provisionalPose;
  PhotoTileRequest rootTileRequest;
  TileRequestCache* tileCache;
  std::vector<TileSlot*> visibleSlots;
  std::unique_ptr<GridInfo> grid;
  std::unique_ptr<TargetMap> targetOverlay;
  std::shared_ptr<TileGeometry> geometry;
  double swipeGroundDistance = 0;

 private:
  // Builds grid, projection, depth and geometry from the metadata; false when unusable.
  bool BuildGeometry(api::SchedulingService* scheduler);

  const MonotonicClock* clock_ = &SystemMonotonicClock();
  bool gridUnusable_ = false;
};

// The grid of a photo's RenderInfo; maxZoom kGridUnusable when a size is zero or below.
GridInfo GridFromRenderInfo(const geo_photo_service::RenderInfo& info);

// A road name rendered by the text service and uploaded by the frame.
class RoadLabelRequest : public api::TextRequest {
 public:
  static constexpr float kFontSize = 30.0f;

  RoadLabelRequest(const std::string& text, int32_t numLines)
      : api::TextRequest(text, numLines, 0, kFontSize) {}
  ~RoadLabelRequest() override;

  // Takes the request out of its container and drops its image: state 0 (a label whose
  // texture could not be made; it is not asked for again until the labels are rebuilt).
  void Retry();

  std::unique_ptr<GlTexture> texture;
  std::atomic<int32_t> state{kRequestNone};

 protected:
  // Answers to a label already rendered or failed are ignored.
  void OnRequestScheduled() override { MoveIfPending(state, kRequestScheduled); }
  void OnFailure(int code) override { MoveIfPending(state, kRequestFailed); }
  void OnRenderComplete() override { MoveIfPending(state, kRequestAnswered); }
};

// The labels of the chosen channel's route annotations: (angle in degrees, text), dropping
// every candidate closer than 5 degrees to another.
std::vector<std::pair<double, std::string>> ExtractRoadLabels(
    const geo_photo_service::PhotoMetadata& metadata, int32_t channelIndex);
// Replaces white space (tested per byte) with line breaks after every run of more than 14
// bytes; the number of lines.
int32_t BreakLabelLines(std::string& text);

struct RoadLabels {
  // Keeps the labels of `photo`; rebuilt (and requested from the text service, when given)
  // only when the photo changes.
  void Update(Photo& photo, api::TextService* textService);

  api::PhotoId photoId;
  std::vector<std::unique_ptr<RoadLabelRequest>> requests;
  std::vector<Matrix4d> matrices;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_PHOTO_H_
