/*
 * Builds and tears down the renderer and carries out the calls that change its state between
 * frames. A search waits in searchRequests until a frame takes up its answer and turns it into a
 * preparation in the photo cache; SetPhotos then accepts photos found in that cache, and
 * GetDominantPhoto picks between the two shown. The services configuration is one object changed
 * in place, because the photo cache and the connectivity graph reach it through configHolder.
 * Objects that point to one another are made and released in a fixed order.
 */
#include "imagery/viewer/render/renderer_impl.h"

#include <utility>

#include "imagery/viewer/render/service_urls.h"

namespace geo_imagery_viewer_lib_render {

// The caller owns the renderer returned. The configuration is copied into the renderer's own
// object, so the argument need not outlive the call.
api::Renderer* api::Renderer::createRenderer(const ServicesConfig& config,
                                             PlatformContext* platform, bool swipeNavigation,
                                             int pendingLimit) {
  auto* renderer = new RendererImpl(platform, swipeNavigation, pendingLimit);
  static_cast<api::Renderer*>(renderer)->SetServicesConfig(config);
  return renderer;
}

PhotoTarget PhotoTargetOf(const Photo& photo) {
  const PhotoPose& pose = photo.GetPose();
  PhotoTarget target;
  target.longitude = pose.longitude;
  target.latitude = pose.latitude;
  target.altitude = pose.altitude;
  target.id = photo.id;
  return target;
}

PhotoTarget LinkTargetOf(const NeighborLink& link) {
  PhotoTarget target;
  target.longitude = link.position.x;
  target.latitude = link.position.y;
  target.altitude = link.position.z;
  target.id = link.id;
  return target;
}

Photo* DominantPhotoSource::GetDominantPhoto(const api::RenderOptions& options) {
  return renderer_->GetDominantPhoto(options);
}

// Members are initialised in the order of their declaration: the configuration before
// configHolder, and the tile cache before the photo cache that gets its address. That order in the
// header must stay.
RendererImpl::RendererImpl(api::PlatformContext* platform, bool swipeNavigation,
                           int pendingLimit)
    : platformContext(platform),
      servicesConfig(std::make_unique<api::ServicesConfig>()),
      configHolder(servicesConfig.get()),
      tileRequestCache(TileRequestCache::kDefaultCapacity),
      photoCache(platform, &configHolder, &tileRequestCache, swipeNavigation, pendingLimit),
      roadLabels(std::make_unique<RoadLabels>()),
      dominantPhotoSource(std::make_unique<DominantPhotoSource>(this)),
      swipeNavigation(swipeNavigation),
      redrawTask(std::make_unique<RedrawTask>()) {
  if (swipeNavigation) {
    // The graph comes first, as the rail set and the swipe object are both given a pointer to it.
    // Without swipe navigation the three stay null, and code that uses them has to test for that.
    areaConnectivity = std::make_unique<AreaConnectivityGraph>(&configHolder);
    railSet = std::make_unique<RailSet>(areaConnectivity.get());
    swipe = std::make_unique<SwipeImpl>(platform, dominantPhotoSource.get(),
                                        areaConnectivity.get());
  }
  route = std::make_unique<LineGeometry>();
}

// Releases users before what they point to: the rail set and swipe before the graph, swipe also
// before the photo source, programs and buffers before the backend. Waiting callbacks get no
// OnComplete call from here; AbandonPendingCallbacks is the call that answers them.
RendererImpl::~RendererImpl() {
  // With a capacity of 0 the trim empties the cache; the photo cache is emptied the same way
  // further down.
  tileRequestCache.set_capacity(0);
  tileRequestCache.Trim();
  redrawTask.reset();
  route.reset();
  railSet.reset();
  // Searches go without their callbacks.
  searchRequests.clear();
  swipe.reset();
  dominantPhotoSource.reset();
  areaConnectivity.reset();
  labelQuadPositions.reset();
  labelQuadTexCoords.reset();
  roadLabels.reset();
  routeArrowIndices.clear();
  routeArrowVertices.clear();
  routeArrowIndexBuffer.reset();
  routeArrowVertexBuffer.reset();
  navArrowBuffer.reset();
  labelProgram.reset();
  lineProgram.reset();
  photoProgram.reset();
  photoB = api::PhotoId();
  photoA = api::PhotoId();
  photoCache.set_capacity(0);
  photoCache.Trim();
  photoCache.pending().clear();
  // The caches and the configuration go with the members; the programs are gone by now, so
  // the backend, destroyed last of all, outlives every program made with it.
}

// Just the pointer is kept, so the clock must outlive the renderer.
void RendererImpl::SetClock(const MonotonicClock* clock) {
  clock_ = clock;
  photoCache.SetClock(clock);
  if (swipe != nullptr) swipe->SetClock(clock);
}

void RendererImpl::SetPhotos(const api::PhotoId& a) {
  static_cast<api::Renderer*>(this)->SetPhotos(a, api::PhotoId());
}

void RendererImpl::SetPhotos(const api::PhotoId& a, const api::PhotoId& b) {
  api::ImageService* images =
      platformContext == nullptr ? nullptr : platformContext->GetImageService();
  // Tidies the tiles of photos that are no longer shown: failed requests leave the cache,
  // unfinished ones are cancelled and withdrawn but stay in it, and uploaded ones are kept for a
  // later return to the photo.
  tileRequestCache.RemoveIf([&](const ImageTileKey& key, PhotoTileRequest& request) {
    if (key.id == a || key.id == b) return false;
    const int32_t state = request.state;
    if (state == kRequestFailed) return true;
    if (state != kRequestUploaded && images != nullptr) {
      images->CancelImageRequest(&request);
      request.Withdraw();
    }
    return false;
  });
  // Both places are emptied first and filled again only with photos found in the cache. If a is
  // cached and b is not, A shows a and B stays empty until SetPhotos is called again.
  photoA = api::PhotoId();
  photoB = api::PhotoId();
  if (std::shared_ptr<Photo>* found = photoCache.Find(a); found != nullptr && *found != nullptr) {
    photoA = a;
  }
  if (std::shared_ptr<Photo>* found = photoCache.Find(b); found != nullptr && *found != nullptr) {
    photoB = b;
  }
}

void RendererImpl::PushBackRouteVertex(double x, double y, double z) {
  route->vertices.push_back({x, y, z});
}

void RendererImpl::InsertRouteEdge(int32_t from, int32_t to) {
  route->edges.emplace_back(from, to);
}

void RendererImpl::ClearRoute() { route->ClearLines(); }

void RendererImpl::SetRouteArrow(double arrowHeading, double referenceHeading) {
  // Degrees become radians: an arrow at 90 with a reference of 30 gives a turn of 60 degrees,
  // about 1.047. The difference is not wrapped, so 10 against 350 gives -340 degrees.
  routeArrowTurn = static_cast<float>((arrowHeading - referenceHeading) * kPi / 180);
  routeArrowHeading = static_cast<float>(arrowHeading * kPi / 180);
  routeArrowVertexBuffer.reset();
  routeArrowIndexBuffer.reset();
  routeArrowVisible = true;
}

void RendererImpl::SetServicesConfig(const api::ServicesConfig& config) {
  // Copied field by field into the existing object, since configHolder keeps its address; a new
  // object would leave that pointer behind. A setting added to ServicesConfig has to be added here
  // too.
  api::ServicesConfig& own = *servicesConfig;
  own.SetProductId(config.productId());
  own.SetLanguage(config.language());
  own.SetCountry(config.country());
  own.SetGeoPhotoMetadataUrl(config.geoPhotoMetadataUrl());
  own.SetGeoPhotoSingleImageUrl(config.geoPhotoSingleImageUrl());
  own.SetGeoPhotoAreaConnectivityUrl(config.geoPhotoAreaConnectivityUrl());
  own.SetQuenbyUrl(config.quenbyUrl());
  own.SetMorrelUrl(config.morrelUrl());
}

void RendererImpl::ClearCache() {
  // The ids are collected first because Remove changes the map this loop walks. Shown photos stay;
  // empty entries go as well.
  std::vector<api::PhotoId> dropped;
  for (const auto& [id, photo] : photoCache.photos()) {
    if (photo != nullptr && (photo->id == photoA || photo->id == photoB)) continue;
    dropped.push_back(id);
  }
  for (const api::PhotoId& id : dropped) photoCache.Remove(id);
}

bool RendererImpl::PreparePhoto(const api::PhotoId& id, api::Callback* callback) {
  return photoCache.PreparePhoto(id, callback, nullptr);
}

void RendererImpl::Search(const api::PhotoId& id, api::Callback* callback, double latitude,
                          double longitude, double radius) {
  const std::string url =
      BuildSingleImageSearchUrl(*servicesConfig, id, latitude, longitude, radius);
  // While a search with the same URL is waiting, a second one starts nothing and its callback is
  // not kept.
  if (searchRequests.count(url) != 0) return;
  auto request = std::make_unique<PhotoSearchRequest>(url, callback);
  // The map takes ownership before the network gets the bare pointer, so the request has an owner
  // for as long as its entry stays.
  PhotoSearchRequest* const made = request.get();
  searchRequests.emplace(url, std::move(request));
  api::NetworkService* network =
      platformContext == nullptr ? nullptr : platformContext->GetNetworkService();
  if (network != nullptr && made->MarkHandedOut()) network->PerformRequest(made);
}

void RendererImpl::AbandonPendingCallbacks() {
  // The maps are emptied before any callback runs, so a callback may call back into the
  // renderer; what it starts is not abandoned by this call.
  std::map<std::string, std::unique_ptr<PhotoSearchRequest>> searches;
  searches.swap(searchRequests);
  for (auto& [url, request] : searches) {
    if (request->callback != nullptr) {
      request->callback->OnComplete(kPhotoAbandoned, api::PhotoId(), nullptr);
    }
    // The request is released straight after its own callback, before the next one runs.
    request.reset();
  }
  std::map<api::PhotoId, PendingPreparation> pending;
  pending.swap(photoCache.pending());
  for (auto& [id, preparation] : pending) {
    if (preparation.callback != nullptr) {
      preparation.callback->OnComplete(kPhotoAbandoned, api::PhotoId(), nullptr);
    }
    preparation.photo.reset();
  }
}

api::PhotoId RendererImpl::CreatePhoto(const geo_photo_service::PhotoMetadata& metadata,
                                       api::Callback* callback) {
  const api::PhotoId id = api::PhotoId::FromImageKey(metadata.image_key());
  // Metadata without a usable image key fails at once: the callback hears kPhotoFailed before this
  // call returns, and the result is an empty id.
  if (id.IsEmpty()) {
    if (callback != nullptr) callback->OnComplete(kPhotoFailed, id, nullptr);
    return api::PhotoId();
  }
  // PreparePhoto works on a metadata object held by unique_ptr, so the caller's message is copied
  // and stays untouched.
  auto copy = std::make_unique<geo_photo_service::PhotoMetadata>();
  copy->MergeFrom(metadata);
  return photoCache.PreparePhoto(id, callback, &copy) ? id : api::PhotoId();
}

Photo* RendererImpl::GetDominantPhoto(const api::RenderOptions& options) {
  // B covers A, so A counts with the share B lets through. With A at 1 and B at 0.6 the weights
  // are 0.4 and 0.6 and B wins; with B at 0.5 they tie and A is chosen.
  const float weightB = photoB.IsEmpty() ? 0.0f : options.photoBOpacity;
  const float weightA = photoA.IsEmpty() ? 0.0f : (1 - weightB) * options.photoAOpacity;
  const api::PhotoId& chosen = weightB > weightA ? photoB : photoA;
  std::shared_ptr<Photo>* found = photoCache.Find(chosen);
  // The cache keeps ownership, so the bare pointer must not be held once the photo may have been
  // trimmed or removed.
  return found == nullptr ? nullptr : found->get();
}

void RendererImpl::TrimCaches() {
  tileRequestCache.Trim();
  photoCache.Trim();
}

}  // namespace geo_imagery_viewer_lib_render
