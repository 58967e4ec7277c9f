/*
 * Keeps a table of icons and a table of image requests, and draws each icon as a textured quad
 * around its projected position. Adding, updating and deleting only change the icon table; the
 * fetch starts in the first frame that meets a resource id without a request. Later frames upload
 * the decoded image and draw from its texture, and an icon whose request is not there yet is
 * skipped. Nothing is drawn before OnSurfaceCreated, which makes the shader program and drops the
 * textures so that they are uploaded again.
 */
#include "imagery/viewer/render/icon_renderer_impl.h"

#include <GLES2/gl2.h>

#include <utility>

#include "util/hash/hash.h"

namespace geo_imagery_viewer_lib_render {

namespace {

// The unit quad as a fan: (0, 0), (0, 1), (1, 1), (1, 0).
constexpr float kQuadCorners[8] = {0, 0, 0, 1, 1, 1, 1, 0};

// Icon images are whole images, not tiles of a pyramid.
constexpr TileKey kIconTileKey = {-1, -1, -1};

}  // namespace

namespace api {

// A null context gives a renderer with no image service: icons can be added and edited, but
// nothing is fetched.
std::unique_ptr<IconRenderer> IconRenderer::createRenderer(PlatformContext* context) {
  return std::make_unique<IconRendererImpl>(context != nullptr ? context->GetImageService()
                                                                   : nullptr);
}

}  // namespace api

// The hash and the numeric ids share one key space, textures_. The casts to int64_t and back keep
// all 64 bits, so the id stored in an icon finds the same entry.
uint64_t IconResourceId(const std::string& url) { return zud::Hash64(url.data(), url.size()); }

IconRendererImpl::IconRendererImpl(api::ImageService* imageService)
    : imageService_(imageService) {}

IconRendererImpl::~IconRendererImpl() = default;

api::IconHandle IconRendererImpl::AddIcon(const std::string& url, double latitude,
                                          double longitude, double altitude) {
  api::IconOptions options;
  options.SetLocation(latitude, longitude, altitude);
  options.SetUrl(url);
  // Assigned directly, so unlike the setter used in UpdateIcon this does not mark the resource id
  // as a set field.
  options.resourceId = static_cast<int64_t>(IconResourceId(url));
  return Insert(options);
}

api::IconHandle IconRendererImpl::AddIcon(int64_t resourceId, double latitude, double longitude,
                                          double altitude) {
  api::IconOptions options;
  options.SetLocation(latitude, longitude, altitude);
  options.SetResourceId(resourceId);
  return Insert(options);
}

// The handle is taken under the lock, so two threads cannot get the same one. Numbers only grow,
// hence a later icon sorts after earlier ones in icons_ and is drawn over them.
api::IconHandle IconRendererImpl::Insert(const api::IconOptions& options) {
  zud::MutexLock lock(&mutex_);
  const uint64_t handle = nextHandle_++;
  icons_.emplace(handle, options);
  return {handle};
}

void IconRendererImpl::UpdateIcon(api::IconHandle handle, const api::IconOptions& options) {
  using Options = api::IconOptions;
  zud::MutexLock lock(&mutex_);
  const auto it = icons_.find(handle.value);
  if (it == icons_.end()) return;  // not ours, or deleted since
  Options& icon = it->second;
  const uint8_t set = options.fieldsSet;
  if (set & Options::kLocationSet) {
    icon.SetLocation(options.latitude, options.longitude, options.altitude);
  }
  if (set & Options::kOpacitySet) icon.SetOpacity(options.opacity);
  if (set & Options::kUrlSet) {
    icon.SetUrl(options.url);
    // A new URL means a new id, so the next frame looks up another request. This comes before the
    // resource id check below so that an id given in the same update wins over the hash.
    icon.SetResourceId(static_cast<int64_t>(IconResourceId(options.url)));
  }
  if (set & Options::kResourceIdSet) icon.SetResourceId(options.resourceId);
  if (set & Options::kScaleSet) icon.SetScale(options.scale);
  if (set & Options::kAnchorOffsetSet) {
    icon.SetAnchorOffset(options.anchorOffsetX, options.anchorOffsetY);
  }
}

void IconRendererImpl::DeleteIcon(api::IconHandle handle) {
  zud::MutexLock lock(&mutex_);
  icons_.erase(handle.value);
}

void IconRendererImpl::ClearIcons() {
  zud::MutexLock lock(&mutex_);
  icons_.clear();
}

void IconRendererImpl::ClearCache() {
  zud::MutexLock lock(&mutex_);
  ClearCacheLocked();
}

void IconRendererImpl::ClearCacheLocked() {
  // Only textures go. The entries stay in the table, so RequestFor uploads the kept images without
  // asking the service again.
  for (auto& [id, request] : textures_) DropUploadedTexture(*request);
}

api::IconHandle IconRendererImpl::Pick(const lumo_shared::geom::Camera& camera, float x,
                                       float y) {
  return {0};
}

size_t IconRendererImpl::icon_count() {
  zud::MutexLock lock(&mutex_);
  return icons_.size();
}

size_t IconRendererImpl::request_count() {
  zud::MutexLock lock(&mutex_);
  return textures_.size();
}

bool IconRendererImpl::GetIcon(api::IconHandle handle, api::IconOptions* icon) {
  zud::MutexLock lock(&mutex_);
  const auto it = icons_.find(handle.value);
  if (it == icons_.end()) return false;
  *icon = it->second;
  return true;
}

void IconRendererImpl::OnSurfaceCreated() {
  auto backend = std::make_unique<GlProgramBackend>();
  // The old program is deleted through the old backend, which must still exist.
  program_ = std::make_unique<IconProgram>(backend.get());
  backend_ = std::move(backend);
  // With the buffer gone, the next OnDrawFrame makes one for the new surface.
  quadBuffer_.reset();
  // The lock is needed for textures_ only; the program, backend and buffer are touched just on the
  // GL thread.
  zud::MutexLock lock(&mutex_);
  ClearCacheLocked();
}

// The lookup is by resource id alone. Icons with equal ids share one request, and the URL of the
// icon that came first is the one fetched.
PhotoTileRequest* IconRendererImpl::RequestFor(const api::IconOptions& icon) {
  const uint64_t id = static_cast<uint64_t>(icon.resourceId);
  auto it = textures_.find(id);
  if (it == textures_.end()) {
    it = textures_.emplace(id, std::make_unique<PhotoTileRequest>(icon.url, kIconTileKey, false))
             .first;
    if (imageService_ != nullptr && it->second->MarkHandedOut()) {
      if (!icon.url.empty()) {
        imageService_->PerformImageRequest(it->second.get());
      } else {
        // The service takes an int, so only the low 32 bits of the id are passed: 0x123456789
        // becomes 0x23456789.
        imageService_->PerformImageRequest(it->second.get(),
                                           static_cast<int>(static_cast<uint32_t>(id)));
      }
    }
  }
  PhotoTileRequest* request = it->second.get();
  // This also runs right after the hand-over above, so a service that answers within the call has
  // its image uploaded in the same frame.
  if (request->state == kRequestAnswered && request->texture == nullptr) {
    UploadTexture(*request);
    if (request->state == kRequestNone) {
      // No texture could be made: made and requested again at the next frame. (A request
      // the service has not yet marked scheduled is left alone; destroying it would lose
      // its answer.)
      textures_.erase(it);
      return nullptr;
    }
  }
  return request;
}

void IconRendererImpl::OnDrawFrame(const lumo_shared::geom::Camera& camera) {
  if (program_ == nullptr) return;  // no surface yet
  if (quadBuffer_ == nullptr) {
    quadBuffer_ = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_->id);
    glBufferData(GL_ARRAY_BUFFER, sizeof(kQuadCorners), kQuadCorners, GL_STATIC_DRAW);
  }
  const ViewCamera view(camera);
  program_->Use();
  zud::MutexLock lock(&mutex_);
  // RequestFor may erase from textures_, which does not disturb this loop over icons_.
  for (const auto& [handle, icon] : icons_) {
    PhotoTileRequest* request = RequestFor(icon);
    if (request != nullptr && request->state == kRequestUploaded) DrawIcon(icon, *request, view);
  }
}

void IconRendererImpl::DrawIcon(const api::IconOptions& icon, PhotoTileRequest& request,
                                const ViewCamera& view) {
  const api::Image* image = request.DecodedImage();
  const int viewportWidth = view.ViewportWidth();
  const int viewportHeight = view.ViewportHeight();
  // The viewport sizes are divisors below, so zero must not get past this check.
  if (image == nullptr || request.texture == nullptr || viewportWidth <= 0 ||
      viewportHeight <= 0) {
    return;
  }
  const Vector3d world = LngLatAltToWorld(icon.longitude, icon.latitude, icon.altitude);
  // The product is formed in double and narrowed to float only when handed to the shader.
  const Matrix4d m = Multiply(view.viewProjection, Translation(world.x, world.y, world.z));
  // Column 3: the anchor in clip space.
  program_->b.SetVec4(static_cast<float>(m[12]), static_cast<float>(m[13]),
                      static_cast<float>(m[14]), static_cast<float>(m[15]));
  // Clip space spans 2 units across the viewport: an image 4 pixels wide in a 64 pixel viewport
  // gives 2 * 4 / 64 = 0.125 at scale 1. The leading 2.0f keeps the division from being an integer
  // one.
  program_->c.SetVec2(2.0f * image->width() / viewportWidth * icon.scale,
                      2.0f * image->height() / viewportHeight * icon.scale);
  program_->d.SetVec2(icon.anchorOffsetX, icon.anchorOffsetY);
  // The icon's opacity plays no part in drawing.
  program_->g.SetFloat(1.0f);
  program_->a.BindBuffer2(*quadBuffer_);
  glActiveTexture(GL_TEXTURE0);
  glDisable(GL_CULL_FACE);
  // Without the depth test an icon shows even behind nearer geometry. Neither state is restored
  // here, so drawing code that runs later must enable what it needs.
  glDisable(GL_DEPTH_TEST);
  request.texture->Bind();
  program_->f.SetInt(0);
  glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
  glBindTexture(GL_TEXTURE_2D, 0);
}

}  // namespace geo_imagery_viewer_lib_render
