// QuillmeshImpl: the Quillmesh surface. Nodes are fetched once through the network service
// and decoded on its thread (QuillmeshNode); each frame draws the decoded ones, decoding and
// uploading their textures within a budget of about 16 ms measured on a monotonic clock, and
// hands the redraw task to the scheduling service while work waits. GL thread only; the
// requests' states are atomic because the services answer on their own threads.
#ifndef ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_IMPL_H_
#define ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_IMPL_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "imagery/viewer/gl/gl_program_backend.h"
#include "imagery/viewer/gl/shader_programs.h"
#include "imagery/viewer/render/monotonic_clock.h"
#include "imagery/viewer/render/quillmesh.h"
#include "imagery/viewer/render/quillmesh_node.h"
#include "imagery/viewer/render/redraw_task.h"

namespace geo_imagery_viewer_lib_render {

class AndroidImageDecoder;

// Texture decodes and uploads stop for the frame once this many milliseconds have gone.
inline constexpr int64_t kQuillmeshFrameBudgetMs = 16;

class QuillmeshImpl : public api::Quillmesh {
 public:
  // `context` and `clock` are not owned and must outlive the surface.
  QuillmeshImpl(api::PlatformContext* context, const MonotonicClock* clock);
  ~QuillmeshImpl() override;

  void OnSurfaceCreated() override;
  void OnDrawFrame(const lumo_shared::geom::Camera& camera, double nearPlane,
                   double farPlane) override;
  void PushBackNode(const std::string& url) override;
  void ClearNodes() override;

  const std::vector<std::unique_ptr<QuillmeshNode>>& nodes() const { return nodes_; }
  const RedrawTask& redraw_task() const { return *redrawTask_; }

 private:
  // Decodes, uploads and draws the meshes of one decoded node; true when every mesh (none
  // included) had to wait for a later frame.
  bool DrawNode(QuillmeshNode& node, AndroidImageDecoder* decoder, int64_t& budgetMs);
  void DrawMesh(QuillmeshMesh& mesh);
  // Uploads a decoded texture: kept in state 4, or, when no texture could be made, the image
  // dropped, the request detached and back in state 0, decoded again at once when possible.
  void Upload(QuillmeshTextureRequest& texture, AndroidImageDecoder* decoder);
  int64_t ElapsedMs(int64_t startNs) const;

  api::PlatformContext* context_;
  const MonotonicClock* clock_;
  std::unique_ptr<GlProgramBackend> backend_;
  std::unique_ptr<QuillmeshProgram> program_;
  std::vector<std::unique_ptr<QuillmeshNode>> nodes_;
  std::unique_ptr<RedrawTask> redrawTask_;
};

}  // namespace geo_imagery_viewer_lib_render

#endif  // ZUD_IMAGERY_VIEWER_RENDER_QUILLMESH_IMPL_H_
