// RendererImpl: the renderer behind a Java Renderer. It owns the configuration, the caches of
// photos and photo tiles, the photos shown (A, and B over it), the searches and preparations in
// flight with their callbacks, the route and the route arrow, and the GL objects of the frame.
// GL thread only: no lock of its own; Java threads only set request states through the
// containers, which the frame reads.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_RENDERER_IMPL_H_
#define ZUD_IMAGERY_VIEWER_RENDER_RENDERER_IMPL_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "imagery/viewer/gl/gl_buffer.h"
#include "imagery/viewer/gl/gl_program_backend.h"
#include "imagery/viewer/gl/shader_programs.h"
#include "imagery/viewer/render/area_connectivity_graph.h"
#include "imagery/viewer/render/line_geometry.h"
#include "imagery/viewer/render/monotonic_clock.h"
#include "imagery/viewer/render/photo.h"
#include "imagery/viewer/render/photo_cache.h"
#include "imagery/viewer/render/photo_search_request.h"
#include "imagery/viewer/render/rail_set.h"
#include "imagery/viewer/render/redraw_task.h"
#include "imagery/viewer/render/renderer.h"
#include "imagery/viewer/render/swipe_impl.h"
#include "imagery/viewer/render/tile_request_cache.h"

namespace geo_imagery_viewer_lib_render {

// The code a callback hears when its search or preparation is abandoned.
inline constexpr int kPhotoAbandoned = 4;
// The length of a tile's cross-fade, and the density above which tiles get coarser.
inline constexpr int64_t kTileFadeNanoseconds = 150'000'000;
inline constexpr double kMaxTileDensity = 2.1875;
// What a tap hit, and the tests a click mask selects (16: rails up to 50 m, reported as 8).
inline constexpr int kClickArrow = 1;
inline constexpr int kClickTarget = 2;
inline constexpr int kClickRail = 8;
inline constexpr int kClickFarRail = 16;
// Road labels are drawn at this share of their opacity.
inline constexpr float kRoadLabelAlpha = 0.9f;

class RendererImpl;

// The photo's pose position with its id, and a neighbour link's position with its id.
PhotoTarget PhotoTargetOf(const Photo& photo);
PhotoTarget LinkTargetOf(const NeighborLink& link);

// The tile level matched to the screen for `photo` (ready, with its grid and geometry): one
// level coarser per factor 2 of image pixels per screen pixel, densities above 2.1875 counted
// as 2.1875 plus the further factor; clamped to [0, maxZoom]. 0 without a field of view or a
// viewport height, and whenever the level is not finite (a zero image angle, NaN options).
int ChooseTileLevel(const ViewCamera& view, const Photo& photo, double density);

// The renderer as the swipe gestures see it.
class DominantPhotoSource {
 public:
  explicit DominantPhotoSource(RendererImpl* renderer) : renderer_(renderer) {}
  virtual ~DominantPhotoSource() = default;
  virtual Photo* GetDominantPhoto(const api::RenderOptions& options);

 private:
  RendererImpl* renderer_;
};

// The image service of photos whose high-resolution fetch is disabled: drops every request.
class NullImageService : public api::ImageService {
 public:
  void PerformImageRequest(api::ImageRequest* request) override {}
  void PerformImageRequest(api::ImageRequest* request, int priority) override {}
  void CancelImageRequest(api::ImageRequest* request) override {}
};

class RendererImpl : public api::Renderer {
 public:
  RendererImpl(api::PlatformContext* platform, bool swipeNavigation, int pendingLimit);
  ~RendererImpl() override;

  void OnSurfaceCreated() override;
  void OnDrawFrame(const lumo_shared::geom::Camera& camera,
                   const api::RenderOptions& options) override;
  void SetPhotos(const api::PhotoId& a) override;
  void SetPhotos(const api::PhotoId& a, const api::PhotoId& b) override;
  void PushBackRouteVertex(double x, double y, double z) override;
  void InsertRouteEdge(int32_t from, int32_t to) override;
  void ClearRoute() override;
  void SetRouteArrow(double arrowHeading, double referenceHeading) override;
  void ClearRouteArrow() override { routeArrowVisible = false; }
  void SetServicesConfig(const api::ServicesConfig& config) override;
  void ClearCache() override;
  bool PreparePhoto(const api::PhotoId& id, api::Callback* callback) override;
  void Search(const api::PhotoId& id, api::Callback* callback, double latitude,
              double longitude, double radius) override;
  void AbandonPendingCallbacks() override;
  // The swipe gestures; null without swipe navigation.
  api::Swipe* GetSwipe() override { return swipe.get(); }
  // The first hit of the tests the mask selects, in order: neighbour arrows (1), the photo's
  // target map (2, decoded on first use), rails (8, or 16 for 50 m instead of 10 m). Works on
  // the dominant photo and the rails as the last frame left them; no hit without one.
  api::ClickResult FindClickTarget(const lumo_shared::geom::Camera& camera, int intersectionMask,
                                   const api::RenderOptions& options, float x, float y) override;
  api::PhotoId CreatePhoto(const geo_photo_service::PhotoMetadata& metadata,
                           api::Callback* callback) override;
  // The screen point (normalised device coordinates) of the rail within 5 m of the eye nearest
  // to (0, -0.5), and a second point giving its direction, into out[0..3]; false (out
  // untouched) when none. Needs a rail opacity that is not 0 (a negative one still locates).
  bool LocateRail(const lumo_shared::geom::Camera& camera, const api::RenderOptions& options,
                  double* out) override;

  // B when it is set and strictly heavier than A (weights photoBOpacity and
  // (1 - weightB) photoAOpacity), else A; null when that photo is not in the cache.
  Photo* GetDominantPhoto(const api::RenderOptions& options);
  // The tile requests back to their capacity, the ready photos back to the limit.
  void TrimCaches();

  // The clock of the cross-fades (the system clock unless replaced); also handed to every
  // photo made from now on.
  void SetClock(const MonotonicClock* clock);

  const api::PhotoId& photo_a() const { return photoA; }
  const api::PhotoId& photo_b() const { return photoB; }
  float route_arrow_turn() const { return routeArrowTurn; }
  float route_arrow_heading() const { return routeArrowHeading; }
  bool route_arrow_visible() const { return routeArrowVisible; }
  const LineGeometry& route_geometry() const { return *route; }
  const std::map<std::string, std::unique_ptr<PhotoSearchRequest>>& search_requests() const {
    return searchRequests;
  }
  PhotoCache& photo_cache() { return photoCache; }
  TileRequestCache& tile_request_cache() { return tileRequestCache; }
  const RedrawTask& redraw_task() const { return *redrawTask; }
  AreaConnectivityGraph* area_connectivity() { return areaConnectivity.get(); }
  RailSet* rail_set() { return railSet.get(); }
  PhotoSphereProgram* photo_program() { return photoProgram.get(); }
  const RoadLabels& road_labels() const { return *roadLabels; }

 private:
  // Click and rail queries (renderer_click.cc).
  bool RailsShownFor(const Photo& photo, float railOpacity) const;
  static std::unique_ptr<TargetMap> DecodeTargetOverlay(const Photo& photo);

  // Frame steps (renderer_frame.cc).
  void TakeSearchAnswers();
  bool DrawPhoto(const ViewCamera& view, const api::PhotoId& id, float opacity, double density,
                 bool hiResFetchDisabled);
  void DrawSlots(Photo& photo, const FrameContext& frame, float opacity, bool* fading);
  void ScheduleRedraw();
  void DrawRoadLabels(Photo& photo, const FrameContext& frame, float opacity);
  // Overlays (renderer_overlays.cc). DrawRails updates the graph, sets the rail set's anchor
  // and draws; true when rails were drawn.
  bool DrawRails(const ViewCamera& view, Photo& photo, const FrameContext& frame,
                 const api::RenderOptions& options);
  void DrawNeighbourArrows(Photo& photo, const FrameContext& frame,
                           const api::RenderOptions& options, bool railsDrawn);
  void DrawRouteArrow(const FrameContext& frame);

  // Declaration order is the order of the members the renderer's state is made of; the
  // destructor releases them in its own fixed order.
  api::PlatformContext* platformContext;
  std::unique_ptr<GlProgramBackend> backend;
  std::unique_ptr<api::ServicesConfig> servicesConfig;
  const api::ServicesConfig* configHolder;
  TileRequestCache tileRequestCache;
  PhotoCache photoCache;
  api::PhotoId photoA;
  api::PhotoId photoB;
  std::unique_ptr<PhotoSphereProgram> photoProgram;
  std::unique_ptr<LineProgram> lineProgram;
  std::unique_ptr<LabelProgram> labelProgram;
  std::unique_ptr<GlBuffer> navArrowBuffer;
  std::unique_ptr<GlBuffer> routeArrowVertexBuffer;
  std::unique_ptr<GlBuffer> routeArrowIndexBuffer;
  std::vector<float> routeArrowVertices;
  std::vector<uint8_t> routeArrowIndices;
  float routeArrowTurn = 0;
  float routeArrowHeading = 0;
  std::unique_ptr<RoadLabels> roadLabels;
  std::unique_ptr<GlBuffer> labelQuadPositions;
  std::unique_ptr<GlBuffer> labelQuadTexCoords;
  std::unique_ptr<AreaConnectivityGraph> areaConnectivity;
  std::unique_ptr<DominantPhotoSource> dominantPhotoSource;
  std::unique_ptr<SwipeImpl> swipe;
  std::map<std::string, std::unique_ptr<PhotoSearchRequest>> searchRequests;
  std::unique_ptr<RailSet> railSet;
  std::unique_ptr<LineGeometry> route;
  bool swipeNavigation;
  bool routeArrowVisible = false;
  std::unique_ptr<RedrawTask> redrawTask;
  NullImageService nullImageService;
  const MonotonicClock* clock_ = &SystemMonotonicClock();
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_RENDERER_IMPL_H_
