/*
 * Loads one photo's metadata and tiles and prepares what a frame draws from them. Photo::Update
 * hands out the metadata and root tile requests, uploads the root tile and, once the metadata is
 * answered, builds grid, depth and geometry. For each frame SelectVisibleSlots has to run before
 * UpdateTiles, which gives each slot in the list a tile and a coarser fallback. Requests carry
 * their own state, so repeated calls only move them forward or send a released one again.
 * RoadLabels::Update builds the text requests and matrices of a photo's road labels, using the
 * ground distance that BuildGeometry may have set.
 */
#include "imagery/viewer/render/photo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "imagery/viewer/render/service_urls.h"

namespace geo_imagery_viewer_lib_render {

namespace {

constexpr double kLn2 = 0.6931471805599453;
// Road labels closer than this (radians) to another are dropped.
constexpr double kLabelSeparation = 0.08726646259971647;
constexpr int kLabelLineLength = 14;
constexpr double kLabelDistance = 5.0;
constexpr double kLabelScale = 1.5;
// Below this distance from the photo's centre the camera is inside the outer boxes.
constexpr double kNearCentre = 0.1;

// An empty id, or one of another type, gets an empty URL before the config is read.
std::string MetadataUrl(const api::ServicesConfig* const* config, const api::PhotoId& id) {
  if (id.IsEmpty() || id.idType() != api::PhotoId::kImageKeyIdType) return "";
  return BuildPhotoMetadataUrl(**config, id);
}

bool CropsLastColumn(const api::PhotoId& id) { return id.frontend() != 2; }

// A tile request in state 0 goes to the image service once; it is handed out again only
// after a failed upload has released it (UploadTexture).
void HandOutTile(PhotoTileRequest& request, api::ImageService* images) {
  // The order matters: without a service the request is not marked, so a later call that has one
  // can still send it.
  if (images != nullptr && request.state == kRequestNone && request.MarkHandedOut()) {
    images->PerformImageRequest(&request);
  }
}

// floor(value) as an int32, saturating; NaN gives 0.
int32_t FloorToInt32(double value) {
  // NaN would pass through floor and clamp, and converting it to an integer is undefined.
  if (std::isnan(value)) return 0;
  const double f = std::floor(value);
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::clamp(f, kMin, kMax));
}

// Brings the difference into [0, pi] the short way round: 350 and 10 degrees differ by 340, which
// becomes 20. NaN comes out as NaN.
double AngleDistance(double a, double b) {
  double d = std::fabs(a - b);
  while (d > kTwoPi) d -= kTwoPi;
  if (d >= kPi) d = kTwoPi - d;
  return d;
}

const geo_photo_service::NavigationChannel* ChosenChannel(const PhotoMetadataRequest& request) {
  if (request.metadata == nullptr || request.channelIndex < 0 ||
      request.channelIndex >= request.metadata->navigation_channel_size()) {
    return nullptr;
  }
  return &request.metadata->navigation_channel(request.channelIndex);
}

}  // namespace

// Keeps pointers to the camera and the pose, so both must outlive the context.
FrameContext::FrameContext(const ViewCamera& camera, const PhotoPose& pose)
    : camera(&camera), pose(&pose) {
  // The right-hand matrix applies first. The products are formed in double and narrowed to float
  // at the end, since floats near the earth's radius in metres are half a metre apart.
  photoToClip = Multiply(camera.viewProjection, pose.photoToWorld);
  clipToPhoto = Multiply(pose.worldToPhoto, camera.inverseViewProjection);
  cameraToPhoto = Multiply(pose.worldToPhoto, camera.inverseView);
  photoToCamera = Multiply(camera.view, pose.photoToWorld);
  // Column 3 is the camera's origin in the photo's frame. The camera looks along its negative z
  // axis, hence the sign on column 2.
  eyeInPhoto = Column(cameraToPhoto, 3);
  forwardInPhoto = Scale(Column(cameraToPhoto, 2), -1);
  const PhotoPose level(pose.longitude, pose.latitude, pose.altitude);
  // The z axis of the unrotated pose at the same place is the local vertical; this expresses it in
  // the possibly tilted photo's frame.
  upInPhoto = Column(Multiply(pose.worldToPhoto, level.photoToWorld), 2);
  photoToClipFloats = ToFloats(photoToClip);
  clipToPhotoFloats = ToFloats(clipToPhoto);
}

// Sends nothing; Update does. The config is read here for the root tile's URL and again in
// UpdateTiles, so it must outlive the photo.
Photo::Photo(const api::PhotoId& id, const api::ServicesConfig* const* config,
             TileRequestCache* tileCache, bool swipeNavigation)
    : id(id),
      config(config),
      metadataRequest(MetadataUrl(config, id), swipeNavigation),
      rootTileRequest(BuildTileUrl(**config, id, {0, 0, 0}), {0, 0, 0}, CropsLastColumn(id)),
      tileCache(tileCache) {}

Photo::Photo(const api::PhotoId& id, std::unique_ptr<geo_photo_service::PhotoMetadata> metadata,
             const api::ServicesConfig* const* config, TileRequestCache* tileCache,
             bool swipeNavigation)
    : id(id),
      config(config),
      metadataRequest(std::move(metadata), swipeNavigation),
      rootTileRequest(BuildTileUrl(**config, id, {0, 0, 0}), {0, 0, 0}, CropsLastColumn(id)),
      tileCache(tileCache) {}

Photo::~Photo() {
  // Tiles below the root are held by the cache under this id and not by the photo, so they have to
  // be erased here.
  if (tileCache != nullptr) tileCache->ErasePhoto(id);
}

GridInfo GridFromRenderInfo(const geo_photo_service::RenderInfo& info) {
  GridInfo grid;
  grid.width = info.image_size().width();
  grid.height = info.image_size().height();
  grid.tileWidth = info.tile_info().tile_size().width();
  grid.tileHeight = info.tile_info().tile_size().height();
  // One zero dimension replaces both. Negative sizes are not replaced and make the grid unusable
  // below.
  if (grid.tileWidth == 0 || grid.tileHeight == 0) {
    grid.tileWidth = grid.tileHeight = kDefaultTileSize;
  }
  if (grid.width <= 0 || grid.height <= 0 || grid.tileWidth <= 0 || grid.tileHeight <= 0) {
    grid.maxZoom = kGridUnusable;
    return grid;
  }
  // The highest zoom is the number of halvings until the image fits one tile. For 13312 x 6656
  // with tiles of 512 the ratio is 26, its base 2 logarithm about 4.7, and the zoom 5.
  const double ratio = std::max(static_cast<double>(grid.width) / grid.tileWidth,
                                static_cast<double>(grid.height) / grid.tileHeight);
  // An image smaller than one tile has the single zoom 0.
  grid.maxZoom = std::max(0, static_cast<int32_t>(std::ceil(std::log(ratio) / kLn2)));
  return grid;
}

// Needs parsed metadata. On false the geometry stays null, and Update does not try again.
bool Photo::BuildGeometry(api::SchedulingService* scheduler) {
  const geo_photo_service::PhotoMetadata& metadata = *metadataRequest.metadata;
  const geo_photo_service::RenderInfo& info = metadata.render_info();
  if (grid == nullptr) {
    const GridInfo built = GridFromRenderInfo(info);
    if (built.maxZoom == kGridUnusable) return false;
    grid = std::make_unique<GridInfo>(built);
  }
  auto projection = std::make_unique<PanoramaProjection>(1, 1, 0, 0);
  if (info.has_panorama_parameters() && (info.panorama_parameters().has_full_size() ||
                                         info.panorama_parameters().has_crop_offset())) {
    const geo_photo_service::PanoramaParameters& parameters = info.panorama_parameters();
    double fullWidth = grid->width;
    double fullHeight = grid->height;
    if (parameters.has_full_size()) {
      fullWidth = parameters.full_size().width();
      fullHeight = parameters.full_size().height();
    }
    // For an image 4096 wide, cut from a panorama of 8192 at offset 2048, the scale is 0.5 and the
    // offset 0.25. A zero full size yields infinity or NaN here, which the check below rejects.
    const double scaleX = grid->width / fullWidth;
    const double scaleY = grid->height / fullHeight;
    double offsetX = 0;
    double offsetY = 0;
    if (parameters.has_crop_offset()) {
      offsetX = parameters.crop_offset().width() / fullWidth;
      offsetY = parameters.crop_offset().height() / fullHeight;
    }
    // A full size of zero (or one giving no finite scale) describes no panorama.
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY) || !std::isfinite(offsetX) ||
        !std::isfinite(offsetY) || scaleX == 0 || scaleY == 0) {
      return false;
    }
    projection = std::make_unique<PanoramaProjection>(scaleX, scaleY, offsetX, offsetY);
  }
  std::unique_ptr<DepthModel> depth;
  const geo_photo_service::NavigationChannel* channel = ChosenChannel(metadataRequest);
  const double bottom[2] = {0, 1};
  if (channel != nullptr && channel->overlays().has_cursor_overlay_format() &&
      channel->overlays().has_cursor_overlay() &&
      channel->overlays().cursor_overlay_format().format() == 2) {
    depth = std::make_unique<DepthMap>(channel->overlays().cursor_overlay().data());
    // Only a depth map changes the label distance; with constant depth the request keeps the value
    // it had.
    metadataRequest.groundDistance = std::min(depth->DistanceAt(bottom), kMaxLabelGroundDistance);
  } else {
    depth = std::make_unique<ConstantDepth>();
  }
  // Read before the next statement, which moves the depth model into the geometry.
  swipeGroundDistance = std::min(depth->DistanceAt(bottom), kMaxSwipeGroundDistance);
  geometry = std::make_shared<TileGeometry>(std::move(depth), std::move(projection), *grid,
                                            kPhotoMeshResolution);
  geometry->GetLevel(0, scheduler);
  return true;
}

void Photo::Update(api::NetworkService* network, api::ImageService* images,
                   api::SchedulingService* scheduler) {
  if (network != nullptr && metadataRequest.state == kRequestNone &&
      metadataRequest.MarkHandedOut()) {
    network->PerformRequest(&metadataRequest);
  }
  HandOutTile(rootTileRequest, images);
  if (rootTileRequest.state == kRequestAnswered) {
    UploadTexture(rootTileRequest);
    // A failed upload puts the tile back in its first state; this sends it again within the same
    // update.
    HandOutTile(rootTileRequest, images);
  }
  if (metadataRequest.state == kRequestAnswered && geometry == nullptr && !gridUnusable_) {
    // The failure is remembered, so a bad answer is not rebuilt at each update and HasFailed can
    // report it.
    gridUnusable_ = !BuildGeometry(scheduler);
  }
}

const PhotoPose& Photo::GetPose() const {
  return metadataRequest.state == kRequestAnswered ? metadataRequest.pose : provisionalPose;
}

bool Photo::HasLocation() const {
  // An altitude at or below minus the earth's radius, or NaN, counts as no location.
  return metadataRequest.state == kRequestAnswered && GetPose().altitude > -kEarthRadiusMeters;
}

bool Photo::IsReady() const {
  return HasLocation() && geometry != nullptr && geometry->GetLevel(0, nullptr) != nullptr &&
         rootTileRequest.state == kRequestUploaded;
}

// Not the opposite of IsReady: both are false while loading.
bool Photo::HasFailed() const {
  return metadataRequest.state == kRequestFailed || rootTileRequest.state == kRequestFailed ||
         gridUnusable_;
}

PhotoTileRequest* Photo::FindTileRequest(TileKey key) {
  if (key.x == 0 && key.y == 0 && key.zoom == 0) return &rootTileRequest;
  if (tileCache == nullptr) return nullptr;
  return tileCache->Find({id, key.x, key.y, key.zoom});
}

void Photo::SelectVisibleSlots(const FrameContext& frame, int level,
                               api::SchedulingService* scheduler) {
  // Cleared before the early returns, so a photo without geometry leaves no slots of an earlier
  // frame.
  visibleSlots.clear();
  if (geometry == nullptr) return;
  TileSlots* slots = geometry->GetLevel(level, scheduler);
  if (slots == nullptr) return;
  const double d = Norm(frame.eyeInPhoto);
  const FrustumPlaneSet planes = FrustumPlanes(frame.photoToClip);
  for (const std::unique_ptr<TileSlot>& slot : *slots) {
    if (slot->mesh == nullptr) continue;
    const Box& box = d < kNearCentre ? slot->mesh->InnerBox() : slot->mesh->OuterBox();
    // Levels 0 and 1 keep each slot that has a mesh; culling starts at level 2.
    if (level > 1 && BoxOutsideFrustum(box, planes) == 1) continue;
    visibleSlots.push_back(slot.get());
  }
}

void Photo::UpdateTiles(const FrameContext& frame, int level, api::ImageService* images) {
  if (grid == nullptr) return;
  const FrustumPlaneSet planes = FrustumPlanes(frame.photoToClip);
  // Half an image pixel as a fraction of the grid. It keeps a corner that rounding puts just below
  // a tile border from falling into the neighbouring tile.
  const double hu = 0.5 / grid->width;
  const double hv = 0.5 / grid->height;
  for (TileSlot* slot : visibleSlots) {
    if (slot->mesh == nullptr) continue;
    const Box& box = slot->mesh->GridBox();
    TileKey key;
    // Levels beyond the pyramid name no tiles.
    for (int32_t z = std::clamp(level, 0, grid->maxZoom);; --z) {
      // Steps to coarser zooms until the tile at the slot's lower corner also covers its upper
      // one. A slot from u 0.2 to 0.3 does not fit tile 0 of span 0.25, but does fit tile 0 of
      // span 0.5 one zoom up.
      const Vector2d span = TileFraction(*grid, z);
      key = {FloorToInt32((box[0] + hu) / span.x), FloorToInt32((box[1] + hv) / span.y), z};
      const GridTileKey gridKey{key.x, key.y, key.zoom};
      const Vector2d origin = TileOrigin(*grid, gridKey);
      const Vector2d extent = TileExtent(*grid, gridKey);
      const double cornerU = origin.x + extent.x + hu;
      const double cornerV = origin.y + extent.y + hv;
      // Zoom 0 is accepted whether or not it covers the slot. The negated comparisons also end the
      // loop on NaN.
      if (z < 1 || (!(box[3] > cornerU) && !(box[4] > cornerV))) break;
    }
    // A slot out of view takes the root tile, so no finer tile is requested for it.
    if (BoxOutsideFrustum(slot->mesh->InnerBox(), planes) == 1) key = {0, 0, 0};

    PhotoTileRequest* fallback = nullptr;
    // Looks for the nearest uploaded ancestor, halving x and y per zoom: {5, 3, 3}, {2, 1, 2}, {1,
    // 0, 1}, then the root.
    for (TileKey k = key; k.zoom >= 1;) {
      k = {k.x / 2, k.y / 2, k.zoom - 1};
      PhotoTileRequest* found = FindTileRequest(k);
      if (found != nullptr && found->state == kRequestUploaded) {
        fallback = found;
        break;
      }
    }
    if (fallback == nullptr) fallback = &rootTileRequest;

    PhotoTileRequest* request = FindTileRequest(key);
    if (request == nullptr && tileCache != nullptr) {
      request = tileCache->Insert(
          {id, key.x, key.y, key.zoom},
          std::make_unique<PhotoTileRequest>(BuildTileUrl(**config, id, key), key,
                                             CropsLastColumn(id)));
    }
    // Without a cache only the root tile has a request; other slots keep what they show.
    if (request == nullptr) continue;
    HandOutTile(*request, images);
    if (request->state == kRequestAnswered) {
      UploadTexture(*request);
      HandOutTile(*request, images);
    }
    PhotoTileRequest* shown = request->state == kRequestUploaded ? request : fallback;
    // Both tiles must be uploaded before the slot changes, so it does not point at a tile without
    // a texture.
    if (shown->state == kRequestUploaded && fallback->state == kRequestUploaded) {
      // Compared before current is overwritten: the time restarts only when the shown tile
      // changes, not at each frame.
      if (shown != slot->current) slot->changeTime = clock_->NowNanoseconds();
      slot->current = shown;
      slot->previous = fallback;
    }
  }
  // Puts slots that show the same tile next to each other. std::less gives a total order on
  // unrelated pointers, which the plain operator does not promise.
  std::sort(visibleSlots.begin(), visibleSlots.end(), [](const TileSlot* a, const TileSlot* b) {
    const std::less<const void*> before;
    if (a->current != b->current) return before(a->current, b->current);
    return before(a->mesh.get(), b->mesh.get());
  });
}

RoadLabelRequest::~RoadLabelRequest() {
  DetachFromContainer();
  texture.reset();
}

void RoadLabelRequest::Retry() {
  ReleaseForRetry();
  DropDecodedImage();
  texture.reset();
  // Set last, once the old image and texture are gone.
  state = kRequestNone;
}

std::vector<std::pair<double, std::string>> ExtractRoadLabels(
    const geo_photo_service::PhotoMetadata& metadata, int32_t channelIndex) {
  std::vector<std::pair<double, std::string>> candidates;
  if (channelIndex < 0 || channelIndex >= metadata.navigation_channel_size()) return candidates;
  const geo_photo_service::NavigationChannel& channel = metadata.navigation_channel(channelIndex);
  for (int i = 0; i < channel.route_annotations_size(); ++i) {
    const geo_photo_service::RouteAnnotation& annotation = channel.route_annotations(i);
    if (annotation.field_1_size() == 0) continue;
    const std::string& text = annotation.field_1(0).name().text();
    // Each angle of an annotation becomes its own candidate with the same text, the first name
    // listed.
    for (int k = 0; k < annotation.field_2_size(); ++k) {
      candidates.emplace_back(annotation.field_2(k), text);
    }
  }
  std::vector<std::pair<double, std::string>> kept;
  // Compares with all candidates, not just those kept, so both labels of a close pair go. Of 10,
  // 12 and 40 degrees only 40 stays.
  for (size_t i = 0; i < candidates.size(); ++i) {
    bool alone = true;
    for (size_t j = 0; j < candidates.size() && alone; ++j) {
      if (j == i) continue;
      const double d = AngleDistance(candidates[i].first * kDegreesToRadians,
                                     candidates[j].first * kDegreesToRadians);
      // A NaN distance is no separation either.
      if (!(d >= kLabelSeparation)) alone = false;
    }
    if (alone) kept.push_back(candidates[i]);
  }
  return kept;
}

int32_t BreakLabelLines(std::string& text) {
  int32_t lines = 1;
  size_t last = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Breaks at the first space more than 14 bytes after the last break: "North Waterfront Park
    // Road" breaks at byte 16, giving two lines. Longer words stay whole. The cast is needed
    // because isspace is undefined for negative char values.
    if (i - last > kLabelLineLength && std::isspace(static_cast<unsigned char>(text[i]))) {
      text[i] = '\n';
      ++lines;
      last = i;
    }
  }
  return lines;
}

void RoadLabels::Update(Photo& photo, api::TextService* textService) {
  if (photo.id == photoId) return;
  photoId = photo.id;
  requests.clear();
  matrices.clear();
  PhotoMetadataRequest& metadata = photo.metadataRequest;
  if (photo.LoadState() != kRequestAnswered || metadata.metadata == nullptr) return;
  // The labels are stored with the metadata, so coming back to the photo does not extract them
  // again.
  if (!metadata.labelsExtracted) {
    metadata.labels = ExtractRoadLabels(*metadata.metadata, metadata.channelIndex);
    metadata.labelsExtracted = true;
  }
  std::vector<std::unique_ptr<RoadLabelRequest>> newRequests;
  std::vector<Matrix4d> newMatrices;
  for (const auto& [angle, label] : metadata.labels) {
    std::string text = label;
    const int32_t lines = BreakLabelLines(text);
    auto request = std::make_unique<RoadLabelRequest>(text, lines);
    if (textService != nullptr && request->MarkHandedOut()) {
      textService->PerformTextRequest(request.get());
    }
    // Moving the unique_ptr leaves the request at its address, so the pointer given to the text
    // service stays valid.
    newRequests.push_back(std::move(request));
    // The angle relative to the photo's heading, with y ahead and x to the right. Label 120 under
    // heading 90 gives 30 degrees and the point (2.5, 4.33), lowered by the ground distance.
    const double a = (angle - photo.GetPose().heading) * kDegreesToRadians;
    const Vector3d p{kLabelDistance * std::sin(a), kLabelDistance * std::cos(a),
                     -metadata.groundDistance};
    Matrix4d m = Translation(p.x, p.y, p.z);
    ScaleColumns(m, kLabelScale, kLabelScale, kLabelScale);
    // Turns the label by the direction of its own point, 60 degrees in that example.
    RotateZ(m, std::atan2(p.y, p.x));
    newMatrices.push_back(m);
  }
  // Both lists are replaced together, so entry i of one belongs to entry i of the other.
  requests = std::move(newRequests);
  matrices = std::move(newMatrices);
}

}  // namespace geo_imagery_viewer_lib_render
