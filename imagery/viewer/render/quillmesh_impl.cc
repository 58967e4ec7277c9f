/*
 * Draws the mesh nodes one frame at a time: a frame hands new nodes to the network service, then
 * has textures decoded, uploaded and drawn as far as a time budget shared by the nodes allows.
 * States carry the work from frame to frame, and a node's meshes are touched only once its state
 * is kDecoded. When a whole node had to wait, a redraw is scheduled so that the work goes on.
 */
#include "imagery/viewer/render/quillmesh_impl.h"

#include <GLES2/gl2.h>

#include <utility>

#include "imagery/viewer/api/android_services.h"
#include "imagery/viewer/gl/math/view_camera.h"

namespace geo_imagery_viewer_lib_render {

namespace api {

std::unique_ptr<Quillmesh> Quillmesh::create(PlatformContext* context) {
  return std::make_unique<QuillmeshImpl>(context, &SystemMonotonicClock());
}

}  // namespace api

QuillmeshImpl::QuillmeshImpl(api::PlatformContext* context, const MonotonicClock* clock)
    : context_(context), clock_(clock), redrawTask_(std::make_unique<RedrawTask>()) {}

QuillmeshImpl::~QuillmeshImpl() = default;

void QuillmeshImpl::PushBackNode(const std::string& url) {
  nodes_.push_back(std::make_unique<QuillmeshNode>(url));
}

void QuillmeshImpl::ClearNodes() { nodes_.clear(); }

void QuillmeshImpl::OnSurfaceCreated() {
  auto backend = std::make_unique<GlProgramBackend>();
  glClearColor(0, 0, 0, 1);
  // The old program is deleted through the old backend, which must still exist.
  program_ = std::make_unique<QuillmeshProgram>(backend.get());
  for (const std::unique_ptr<QuillmeshNode>& node : nodes_) {
    // The meshes of a node still being decoded belong to the network thread.
    if (node->state.load(std::memory_order_acquire) != QuillmeshNode::kDecoded) continue;
    // DrawMesh fills a missing buffer again from the arrays kept in the mesh, and a texture set
    // back to kDecoded passes through Upload again in a later frame.
    for (const std::unique_ptr<QuillmeshMesh>& mesh : node->meshes) {
      mesh->vertexBuffer.reset();
      mesh->texCoordBuffer.reset();
      QuillmeshTextureRequest* texture = mesh->texture.get();
      if (texture != nullptr && texture->state == QuillmeshTextureRequest::kUploaded) {
        texture->texture.reset();
        texture->state = QuillmeshTextureRequest::kDecoded;
      }
    }
  }
  backend_ = std::move(backend);
}

int64_t QuillmeshImpl::ElapsedMs(int64_t startNs) const {
  // The division drops fractions: 2,900,000 ns count as 2 ms, and a step under a millisecond adds
  // nothing to the budget.
  return (clock_->NowNanoseconds() - startNs) / 1000000;
}

void QuillmeshImpl::OnDrawFrame(const lumo_shared::geom::Camera& camera, double nearPlane,
                                double farPlane) {
  if (backend_ == nullptr) return;
  if (api::NetworkService* network = context_->GetNetworkService(); network != nullptr) {
    for (const std::unique_ptr<QuillmeshNode>& node : nodes_) {
      // Handed out once: the state leaves 0 only when the service reports it scheduled.
      if (node->state == QuillmeshNode::kNew && node->MarkHandedOut()) {
        network->PerformRequest(node.get());
      }
    }
  }

  const ViewCamera view(camera, nearPlane, farPlane);
  backend_->Viewport(0, 0, view.ViewportWidth(), view.ViewportHeight());
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CCW);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  program_->Use();

  int64_t budgetMs = 0;
  bool waiting = false;
  for (const std::unique_ptr<QuillmeshNode>& node : nodes_) {
    if (node->state.load(std::memory_order_acquire) != QuillmeshNode::kDecoded) continue;
    api::ImageService* service = context_->GetImageService();
    AndroidImageDecoder* decoder = nullptr;
    // The cast is valid only for this service type. With another service decoder stays null:
    // DrawNode then starts no decoding but still uploads textures already decoded.
    if (service != nullptr && service->IsInstanceOf(&AndroidPlatformImageService::kTypeKey)) {
      decoder = static_cast<AndroidPlatformImageService*>(service);
    }
    const std::vector<float> mvp = ToFloats(Multiply(view.viewProjection, node->matrix));
    program_->d.SetMatrix4(mvp.data());
    // DrawNode stands left of the ||, so a node is drawn even when an earlier one is already
    // waiting.
    waiting = DrawNode(*node, decoder, budgetMs) || waiting;
  }

  if (waiting) {
    // The scheduler gets a plain pointer, so a task still pending must stay alive; only one that
    // has run is replaced.
    if (redrawTask_->ran) redrawTask_ = std::make_unique<RedrawTask>();
    api::SchedulingService* scheduler = context_->GetSchedulingService();
    if (!redrawTask_->scheduled && scheduler != nullptr) {
      redrawTask_->scheduled = true;
      scheduler->ScheduleTask(redrawTask_.get(), 1);
    }
  }
  program_->b.SetArrayEnabled(false);
  program_->c.SetArrayEnabled(false);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

bool QuillmeshImpl::DrawNode(QuillmeshNode& node, AndroidImageDecoder* decoder,
                             int64_t& budgetMs) {
  using Texture = QuillmeshTextureRequest;
  // Stays true only if no mesh gets past the budget checks; one that does, even a mesh without a
  // texture, makes it false.
  bool allDeferred = true;
  for (const std::unique_ptr<QuillmeshMesh>& mesh : node.meshes) {
    Texture* texture = mesh->texture.get();
    if (texture == nullptr) {
      allDeferred = false;
      continue;
    }
    // Only a texture not yet handed out is deferred by the budget.
    if (decoder != nullptr && texture->state == Texture::kNew && !texture->handed_out()) {
      // The budget is checked before a step, not during it: with one millisecond left, a 5 ms step
      // still runs to its end and the steps after it are deferred.
      if (budgetMs > kQuillmeshFrameBudgetMs) continue;  // deferred
      const int64_t start = clock_->NowNanoseconds();
      if (texture->MarkHandedOut()) decoder->PerformDecodeRequest(texture, texture->encodedBytes);
      budgetMs += ElapsedMs(start);
    }
    if (texture->state == Texture::kDecoded) {
      if (budgetMs > kQuillmeshFrameBudgetMs) continue;  // deferred
      const int64_t start = clock_->NowNanoseconds();
      Upload(*texture, decoder);
      budgetMs += ElapsedMs(start);
    }
    allDeferred = false;
    if (texture->state == Texture::kUploaded) DrawMesh(*mesh);
  }
  return allDeferred;
}

void QuillmeshImpl::Upload(QuillmeshTextureRequest& texture, AndroidImageDecoder* decoder) {
  api::Image* image = texture.DecodedImage();
  texture.texture = image != nullptr ? image->CreateTexture() : nullptr;
  if (texture.texture != nullptr) {
    texture.state = QuillmeshTextureRequest::kUploaded;
    return;
  }
  // The decode starts over from encodedBytes, which must therefore be kept after the first
  // attempt. The caller's timing covers this work too.
  texture.Retry();
  if (decoder != nullptr && texture.MarkHandedOut()) {
    decoder->PerformDecodeRequest(&texture, texture.encodedBytes);
  }
}

void QuillmeshImpl::DrawMesh(QuillmeshMesh& mesh) {
  program_->e.SetVec4(mesh.uvOffset[0], mesh.uvOffset[1], mesh.uvScale[0], mesh.uvScale[1]);
  const int n = mesh.vertexCount();
  if (mesh.vertexBuffer == nullptr) {
    mesh.vertexBuffer = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
    mesh.vertexBuffer->Fill3f(mesh.vertices.data(), n);
  }
  program_->b.BindBuffer3(*mesh.vertexBuffer);
  if (mesh.texCoordBuffer == nullptr) {
    mesh.texCoordBuffer = std::make_unique<GlBuffer>(GL_ARRAY_BUFFER);
    glBindBuffer(GL_ARRAY_BUFFER, mesh.texCoordBuffer->id);
    // Eight bytes a vertex, for two four-byte coordinates: 100 vertices take 800 bytes, and
    // textureCoordinates must hold at least that much.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n) * 8, mesh.textureCoordinates.data(),
                 GL_STATIC_DRAW);
  }
  program_->c.BindBuffer2(*mesh.texCoordBuffer);
  glActiveTexture(GL_TEXTURE0);
  mesh.texture->texture->Bind();
  program_->f.SetInt(0);
  // The indices are read from the mesh's own memory, so no buffer may be bound to
  // GL_ELEMENT_ARRAY_BUFFER here; GL would take the pointer for an offset into it.
  glDrawElements(GL_TRIANGLE_STRIP, static_cast<GLsizei>(mesh.indices.size()), GL_UNSIGNED_SHORT,
                 mesh.indices.data());
}

}  // namespace geo_imagery_viewer_lib_render
