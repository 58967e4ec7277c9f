// The renderer's two GL entry points: surface creation and the frame (answers taken up, the
// photos drawn with their cross-fading tiles, the road labels, the redraw task, cache trimming).
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "imagery/viewer/gl/math/grid_info.h"
#include "imagery/viewer/render/renderer_impl.h"

namespace geo_imagery_viewer_lib_render {
namespace {

// The unit label quad: positions and texture coordinates of a four-vertex strip.
constexpr float kLabelQuadPositions[12] = {0, -0.5f, 0, 1, -0.5f, 0, 0, 0.5f, 0, 1, 0.5f, 0};
// The bottom edge (y = -0.5) takes v = 1 and the top edge v = 0, so the first row of the label
// image ends up at the top of the quad.
constexpr float kLabelQuadTexCoords[8] = {0, 1, 1, 1, 0, 0, 1, 0};
// Turns a natural logarithm into a base-2 one: tile levels differ by a factor of 2.
constexpr double kInverseLn2 = 1.4426950408889634;

// Runs through the levels from 0 to maxZoom inclusive. A photo that has no geometry or no grid yet
// is left as it is.
void DropSlotBuffers(Photo& photo) {
  if (photo.geometry == nullptr || photo.grid == nullptr) return;
  for (int level = 0; level <= photo.grid->maxZoom; ++level) {
    // Only levels already built: no build is scheduled from here.
    TileSlots* slots = photo.geometry->GetLevel(level, nullptr);
    if (slots == nullptr) continue;
    for (const auto& slot : *slots) {
      if (slot != nullptr && slot->mesh != nullptr) slot->mesh->DropBuffer();
    }
  }
}

// Takes null because a slot may have no current or no previous tile. State and texture are both
// tested, since a request whose texture was dropped must not be bound.
bool Uploaded(const PhotoTileRequest* request) {
  return request != nullptr && request->state == kRequestUploaded && request->texture != nullptr;
}

}  // namespace

// Rebuilds the GL side for a new context: programs are made with the new backend, and textures and
// buffers of the old context are let go so that later frames make them again. Photos, answers and
// decoded images stay in memory.
void RendererImpl::OnSurfaceCreated() {
  auto newBackend = std::make_unique<GlProgramBackend>();
  glClearColor(0, 0, 0, 1);
  photoProgram = std::make_unique<PhotoSphereProgram>(newBackend.get());
  // RemoveIf serves as a plain walk over the cache here: the predicate returns false, so no
  // request leaves it and just the textures go.
  tileRequestCache.RemoveIf([](const ImageTileKey&, PhotoTileRequest& request) {
    DropUploadedTexture(request);
    return false;
  });
  // The root tile request belongs to the photo itself, so the walk over the tile cache does not
  // reach it.
  for (const auto& [id, photo] : photoCache.photos()) {
    if (photo == nullptr) continue;
    DropUploadedTexture(photo->rootTileRequest);
    DropSlotBuffers(*photo);
  }
  lineProgram = std::make_unique<LineProgram>(
      newBackend.get(), newBackend->HasExtension("GL_OES_standard_derivatives"));
  labelProgram = std::make_unique<LabelProgram>(newBackend.get());
  navArrowBuffer.reset();
  routeArrowVertexBuffer.reset();
  routeArrowIndexBuffer.reset();
  // Both quad buffers must go together: DrawRoadLabels tests the position buffer alone and then
  // fills the two of them.
  labelQuadPositions.reset();
  labelQuadTexCoords.reset();
  // State and texture change together, because DrawRoadLabels skips a label that is marked
  // uploaded but has no texture.
  for (const auto& request : roadLabels->requests) {
    if (request->state == kRequestUploaded) {
      request->texture.reset();
      request->state = kRequestAnswered;
    }
  }
  // The rail set exists with swipe navigation alone, while the route is made in the constructor
  // whatever the mode, hence one null test and not two.
  if (railSet != nullptr) {
    railSet->geometry.stripBuffer.reset();
    railSet->geometry.discBuffer.reset();
  }
  route->stripBuffer.reset();
  route->discBuffer.reset();
  // The old backend goes last, after every program made with it.
  backend = std::move(newBackend);
}

void RendererImpl::TakeSearchAnswers() {
  for (auto it = searchRequests.begin(); it != searchRequests.end();) {
    // Read once into a local: other threads set this state, and the steps below must all act on
    // the same value.
    const int32_t state = it->second->state;
    if (state != kRequestAnswered && state != kRequestFailed) {
      ++it;
      continue;
    }
    // The entry leaves the map before its callback runs: a callback may search again.
    std::unique_ptr<PhotoSearchRequest> request = std::move(it->second);
    // Erasing ends the iterator, so the place is found again by URL. This works because Search
    // stores an entry under the same URL it gives the request. For example, after "b" is taken, a
    // new "c" is still met in this pass, while a new "a" waits for the next frame.
    searchRequests.erase(it);
    std::unique_ptr<geo_photo_service::PhotoMetadata> metadata;
    if (state == kRequestAnswered) metadata = request->TakeMetadata();
    // With metadata the callback passes on to the preparation. A failed search, or an answer that
    // yields no metadata, is reported to it at once as kPhotoFailed.
    if (metadata != nullptr) {
      const api::PhotoId id = api::PhotoId::FromImageKey(metadata->image_key());
      photoCache.PreparePhoto(id, request->callback, &metadata);
    } else if (request->callback != nullptr) {
      request->callback->OnComplete(kPhotoFailed, api::PhotoId(), nullptr);
    }
    // A callback may have added entries; continue from the first one after this URL.
    it = searchRequests.upper_bound(request->GetUrl());
  }
}

void RendererImpl::OnDrawFrame(const lumo_shared::geom::Camera& camera,
                               const api::RenderOptions& options) {
  // Answers and finished preparations are taken up before the early return, so callbacks are
  // served even while the camera has no location or no surface exists yet.
  TakeSearchAnswers();
  photoCache.CompletePending();
  if (!camera.has_location() || backend == nullptr) return;
  const ViewCamera view(camera);
  backend->Viewport(0, 0, view.ViewportWidth(), view.ViewportHeight());
  // The whole state is set anew in each drawn frame because DrawRoadLabels switches off the depth
  // test, depth writes and culling and does not restore them. Depth writes must also be on for the
  // depth clear in DrawSlots to have an effect.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthRangef(0, 1);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);

  // Densities below 1 count as 1. A NaN passes through std::max here and ends as level 0 in
  // ChooseTileLevel.
  const double density = std::max(static_cast<double>(options.displayDensity), 1.0);
  // A goes first so that B blends over it. The two results are kept apart and joined afterwards,
  // so B is drawn even when A is already fading.
  const bool fadingA = DrawPhoto(view, photoA, options.photoAOpacity, density,
                                 options.photoAHiResFetchDisabled);
  const bool fadingB = DrawPhoto(view, photoB, options.photoBOpacity, density,
                                 options.photoBHiResFetchDisabled);
  if (fadingA || fadingB) ScheduleRedraw();

  // The overlays follow one photo, the heavier of the two, and wait until it is ready.
  Photo* photo = GetDominantPhoto(options);
  if (photo != nullptr && photo->IsReady()) {
    const PhotoPose& shown = photo->GetPose();
    // The overlays take position, heading and tilt from the photo, but the last pose value is
    // replaced by 0, so their frame differs from the one the photo is drawn with.
    const PhotoPose pose(shown.longitude, shown.latitude, shown.altitude, shown.heading,
                         shown.tilt, 0);
    const FrameContext frame(view, pose);
    if (options.roadLabelOpacity > 0 && !routeArrowVisible) {
      DrawRoadLabels(*photo, frame, options.roadLabelOpacity);
    }
    bool railsDrawn = false;
    if (swipeNavigation && railSet != nullptr && options.uiSwipeRailOpacity > 0) {
      railsDrawn = DrawRails(view, *photo, frame, options);
    }
    if (options.uiNavArrowOpacity > 0) DrawNeighbourArrows(*photo, frame, options, railsDrawn);
    if (routeArrowVisible) DrawRouteArrow(frame);
  }
  TrimCaches();
}

// Keeps at most one redraw waiting. The scheduler holds a bare pointer to the task, so the task is
// replaced only once it has run; until then further calls return without scheduling.
void RendererImpl::ScheduleRedraw() {
  if (redrawTask->ran) redrawTask = std::make_unique<RedrawTask>();
  if (redrawTask->scheduled) return;
  redrawTask->scheduled = true;
  api::SchedulingService* scheduler =
      platformContext == nullptr ? nullptr : platformContext->GetSchedulingService();
  if (scheduler != nullptr) scheduler->ScheduleTask(redrawTask.get(), 1);
}

int ChooseTileLevel(const ViewCamera& view, const Photo& photo, double density) {
  const double fieldOfView = view.camera.field_of_view();
  const int maxLevel = photo.grid->maxZoom;
  // Written as a negated comparison so that a NaN field of view also gives level 0.
  if (!(fieldOfView > 0) || view.ViewportHeight() <= 0) return 0;
  const PanoramaProjection& projection = photo.geometry->projection();
  // The two points lie on the middle column at the two ends of the image height, so the angle
  // between them is the vertical angle the image covers. The clamp keeps rounding from pushing the
  // cosine outside the range of acos.
  const Vector3d a = Normalize(projection.ToPoint({0.5, 0, 1}));
  const Vector3d b = Normalize(projection.ToPoint({0.5, 1, 1}));
  const double angle = std::acos(std::clamp(Dot(a, b), -1.0, 1.0));
  const double imagePixelsPerRadian = photo.grid->height / angle;
  const double screenPixelsPerRadian = view.ViewportHeight() / (fieldOfView * kPi / 180);
  // A density of 4.375 gives 4.375 / 2.1875 = 2, which doubles the ratio and so costs one level;
  // densities up to 2.1875 change nothing.
  const double ratio =
      std::max(density / kMaxTileDensity, 1.0) * imagePixelsPerRadian / screenPixelsPerRadian;
  // Example: height 8192 over an angle of pi is about 2608 pixels per radian, and 1920 screen
  // pixels over 60 degrees about 1833. The ratio is 1.42, its base-2 logarithm 0.51, so with
  // maxLevel 5 the result is floor(4.49) = 4.
  const double level = std::floor(maxLevel - std::log(ratio) * kInverseLn2);
  // A zero angle or NaN options give no finite level: level 0, never an out-of-range
  // conversion to int.
  if (!std::isfinite(level)) return 0;
  // The inner max keeps the upper bound from falling below 0, as std::clamp needs ordered bounds.
  return static_cast<int>(std::clamp(level, 0.0, static_cast<double>(std::max(maxLevel, 0))));
}

// Brings one photo up to date, picks its tile level and draws it; true means a tile is still
// cross-fading and another frame is needed. A photo with opacity 0 returns before Update, so it is
// not advanced either.
bool RendererImpl::DrawPhoto(const ViewCamera& view, const api::PhotoId& id, float opacity,
                             double density, bool hiResFetchDisabled) {
  if (id.IsEmpty() || !(id == photoA || id == photoB) || opacity == 0) return false;
  if (platformContext == nullptr) return false;
  std::shared_ptr<Photo>* found = photoCache.Find(id);
  if (found == nullptr || *found == nullptr) return false;
  // Held here: a trim cannot take the photo away during the draw.
  const std::shared_ptr<Photo> photo = *found;
  api::NetworkService* network = platformContext->GetNetworkService();
  api::SchedulingService* scheduler = platformContext->GetSchedulingService();
  // Update gets the platform's image service even when high-resolution fetching is disabled; the
  // null service replaces it for the tiles alone.
  photo->Update(network, platformContext->GetImageService(), scheduler);
  if (!photo->IsReady() || photo->geometry == nullptr || photo->grid == nullptr) return false;

  const PhotoPose& pose = photo->GetPose();
  const FrameContext frame1(view, pose);
  // A copy of the camera moved to the photo's own position. Slots are selected and drawn with the
  // real camera (frame1), while tiles are updated as seen from the photo's centre (frame2).
  lumo_shared::geom::Camera centred = view.camera;
  centred.mutable_location()->set_lng_degrees(pose.longitude);
  centred.mutable_location()->set_lat_degrees(pose.latitude);
  centred.mutable_location()->set_altitude(pose.altitude);
  const ViewCamera view2(centred);
  const FrameContext frame2(view2, pose);
  api::ImageService* images =
      hiResFetchDisabled ? &nullImageService : platformContext->GetImageService();

  int level = ChooseTileLevel(view, *photo, density);
  // This call may schedule a build of the wanted level. Until it is there, the finest level
  // already built stands in, found without scheduling others: with 4 wanted and just 3 and 1
  // built, level 3 is used; with none built, level 0.
  if (photo->geometry->GetLevel(level, scheduler) == nullptr) {
    level = 0;
    for (int l = photo->grid->maxZoom; l >= 1; --l) {
      if (photo->geometry->GetLevel(l, nullptr) != nullptr) {
        level = l;
        break;
      }
    }
  }
  photo->SelectVisibleSlots(frame1, level, scheduler);
  photo->UpdateTiles(frame2, level, images);
  // The tiles at hand may be of another zoom than the level asked for. If level 4 was selected but
  // the finest current tile has zoom 2, slots and tiles are chosen again at 2, so the mesh matches
  // what is shown. With no current tile (-1) the first selection stays.
  int shownZoom = -1;
  for (const TileSlot* slot : photo->visibleSlots) {
    if (slot->current != nullptr) shownZoom = std::max(shownZoom, slot->current->zoom);
  }
  if (shownZoom >= 0 && shownZoom != level) {
    photo->SelectVisibleSlots(frame1, shownZoom, scheduler);
    photo->UpdateTiles(frame2, shownZoom, images);
  }

  bool fading = false;
  DrawSlots(*photo, frame1, opacity, &fading);
  return fading;
}

void RendererImpl::DrawSlots(Photo& photo, const FrameContext& frame, float opacity,
                             bool* fading) {
  PhotoSphereProgram& program = *photoProgram;
  program.Use();
  program.k.SetFloat(opacity);
  // Each photo starts with an empty depth buffer, so B is not hidden by depths that A left behind.
  glClear(GL_DEPTH_BUFFER_BIT);
  program.g.SetMatrix4(frame.photoToClipFloats.data());
  const std::array<double, 4> parameters = photo.geometry->projection().Parameters();
  program.e.SetVec4(static_cast<float>(parameters[0]), static_cast<float>(parameters[1]),
                    static_cast<float>(parameters[2]), static_cast<float>(parameters[3]));
  // One time for the whole photo keeps slots that changed together in step.
  const int64_t now = clock_->NowNanoseconds();
  for (TileSlot* slot : photo.visibleSlots) {
    double t = 0;
    bool slotFading = false;
    // Differing requests mark a running fade. Nanoseconds become milliseconds and then a share of
    // 150 ms: 75 ms after the change t is 0.5. A time before the change holds t at 0 and still
    // counts as fading.
    if (slot->previous != slot->current) {
      t = static_cast<double>(now - slot->changeTime) / 1000000.0 / 150.0;
      if (t < 0) {
        t = 0;
        slotFading = true;
      } else if (t >= 1) {
        t = 1;
        // Ends the fade: from here on both texture units get the same tile, and the next frame
        // finds the two requests equal.
        slot->previous = slot->current;
      } else {
        slotFading = true;
      }
    }
    program.j.SetFloat(static_cast<float>(t));
    if (Uploaded(slot->previous)) {
      const PhotoTileRequest& previous = *slot->previous;
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, previous.texture->name());
      program.i.SetInt(0);
      program.d.SetVec4(TileTextureTransform({previous.x, previous.y, previous.zoom},
                                             previous.cropsLastColumn, *photo.grid)
                            .data());
    }
    if (Uploaded(slot->current)) {
      const PhotoTileRequest& current = *slot->current;
      glActiveTexture(GL_TEXTURE1);
      glBindTexture(GL_TEXTURE_2D, current.texture->name());
      program.h.SetInt(1);
      program.c.SetVec4(
          TileTextureTransform({current.x, current.y, current.zoom}, current.cropsLastColumn,
                               *photo.grid)
              .data());
    }
    // A slot without a mesh draws nothing, yet its fade still asks for another frame.
    if (slot->mesh != nullptr) slot->mesh->Draw(program);
    *fading = *fading || slotFading;
  }
}

void RendererImpl::DrawRoadLabels(Photo& photo, const FrameContext& frame, float opacity) {
  api::TextService* text = platformContext == nullptr ? nullptr : platformContext->GetTextService();
  roadLabels->Update(photo, text);
  LabelProgram& program = *labelProgram;
  program.Use();
  if (roadLabels->requests.empty()) return;
  // Made on first use, and again after OnSurfaceCreated has dropped the buffers.
  if (labelQuadPositions == nullptr) {
    labelQuadPositions = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
    labelQuadPositions->Fill3f(kLabelQuadPositions, 4);
    labelQuadTexCoords = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, labelQuadTexCoords->id);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kLabelQuadTexCoords), kLabelQuadTexCoords,
                 GL_STATIC_DRAW);
  }
  const float alpha = opacity * kRoadLabelAlpha;
  // Labels lie over the photo whatever its depth, leave no depth of their own and can be seen from
  // both sides.
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  program.a.BindBuffer3(*labelQuadPositions);
  program.b.BindBuffer2(*labelQuadTexCoords);
  program.f.SetVec4(1, 1, 1, alpha);
  program.g.SetVec4(0, 0, 0, alpha);
  // Request k belongs to matrix k; the loop ends with the shorter list.
  for (size_t k = 0; k < roadLabels->requests.size() && k < roadLabels->matrices.size(); ++k) {
    RoadLabelRequest& request = *roadLabels->requests[k];
    // A label whose image makes no texture stays without one until the labels are rebuilt.
    UploadDecodedTexture(request);
    if (request.state != kRequestUploaded || request.texture == nullptr) continue;
    const api::Image* image = request.DecodedImage();
    // The height is a divisor below, so an image without one is skipped.
    if (image == nullptr || image->height() <= 0) continue;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, request.texture->name());
    program.e.SetInt(0);
    Matrix4d m = Multiply(frame.photoToClip, roadLabels->matrices[k]);
    const double lines = request.GetNumLines();
    // The unit quad grows to one unit of height per text line and keeps the image's proportions:
    // two lines in a 200 by 50 image give 8 by 2. Because lines is a double, the division does not
    // truncate.
    ScaleColumns(m, lines * image->width() / image->height(), lines, 1);
    program.c.SetMatrix4(ToFloats(m).data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  // Enabled attribute arrays belong to the GL context and not to the program, so they would carry
  // over into the draws of other programs.
  program.a.SetArrayEnabled(false);
  program.b.SetArrayEnabled(false);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace geo_imagery_viewer_lib_render
